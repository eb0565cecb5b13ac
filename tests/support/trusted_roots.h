#pragma once
// Makes the tests' own certificate authority trusted where the TLS layer of the build looks for roots:
// under Windows (Wine) the machine's root store; natively the TLS layer is given the PEM file instead.
#include <string>

namespace test {

// Adds the DER certificate at the Linux path to the machine's root store; false with the reason in
// whyNot when that fails. Does nothing natively.
bool TrustTestAuthority(const std::string& derPath, std::string& whyNot);

}  // namespace test
