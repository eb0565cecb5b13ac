#pragma once
// Where a file lies on the update server: the root URL, the module's folder under it, the file's name.
#include <string>

namespace client {

// The URL of fileName as it is requested, in the ANSI bytes of the server's file names (net
// percent-encodes those above 127).
std::string ServerFileUrl(const std::string& rootUrl, const std::string& moduleCode, const std::string& fileName);

}  // namespace client
