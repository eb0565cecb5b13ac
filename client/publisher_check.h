#pragma once
// The check that a downloaded package program is signed by the publisher that the client's Publisher
// setting names, as the system verifies the signature.
#include <string>

namespace client {

// Empty when the program at path carries an intact signature of that publisher chaining to a trusted
// root; otherwise the reason, in Czech.
std::string PublisherMismatch(const std::string& publisher, const std::string& path);

}  // namespace client
