#pragma once
// Tests that meet a known gap of Wine skip with a reason; this tells whether they run under Wine. The
// end-to-end tests name the build tree's files as Wine's drive Z: shows them.
#include <string>

namespace test {

bool RunningUnderWine();

// The path of a Linux file as Wine's drive Z: shows it.
std::string WinePath(std::string linuxPath);

// Start-up under Wine is slow on emulated machines; these are upper bounds, not expectations.
constexpr unsigned kStartMs = 180000;
constexpr unsigned kStepMs = 60000;

}  // namespace test
