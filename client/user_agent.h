#pragma once
// What every request of the client says of it: "ZorvoWebUpdate/<version> (<module>; <installed build>)".
// The server's access log then tells the suite's maker which builds run where (pkgtool --fleet-report);
// nothing else about the machine or its user is sent.
#include <string>

namespace client {

// The values come from the command line and the version resource: each is cut to 40 characters of
// printable ASCII, and characters that would break the header or its parts ("()", ";", "\", quotes,
// blanks, control and non-ASCII characters) become "_"; an empty version is "0".
std::string ClientUserAgent(const std::string& version, const std::string& moduleCode, const std::string& build);

}  // namespace client
