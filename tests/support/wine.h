#pragma once
// Tests that meet a known gap of Wine skip with a reason; this tells whether they run under Wine.

namespace test {

bool RunningUnderWine();

}  // namespace test
