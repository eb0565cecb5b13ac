/*
 * Builds the client's User-Agent text from three values, each passed through Part.
 */
#include "client/user_agent.h"

#include <cstring>

namespace client {
namespace {

std::string Part(const std::string& value) {
  std::string out = value.substr(0, 40);
  for (char& c : out)
    if (c <= ' ' || c > '~' || std::strchr("();\\\"", c)) c = '_';
  return out;
}

}  // namespace

std::string ClientUserAgent(const std::string& version, const std::string& moduleCode, const std::string& build) {
  const std::string shownVersion = Part(version);
  return "ZorvoWebUpdate/" + (shownVersion.empty() ? std::string("0") : shownVersion) + " (" + Part(moduleCode) +
         "; " + Part(build) + ")";
}

}  // namespace client
