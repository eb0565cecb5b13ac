#include "net/auth_challenge.h"

#include "platform/text.h"

namespace net {
namespace {

// The parts of a header value between commas outside quotes: one header may offer several schemes
// ("Negotiate, NTLM"), and a Basic realm may hold a comma.
std::vector<std::string> Parts(const std::string& value) {
  std::vector<std::string> parts;
  std::string current;
  bool quoted = false;
  for (char c : value) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      parts.push_back(platform::Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  parts.push_back(platform::Trim(current));
  return parts;
}

// The rest after the scheme's name when the part begins with it as a whole word; false otherwise.
bool AfterScheme(const std::string& part, const std::string& name, std::string& rest) {
  if (part.size() < name.size() || !platform::SameTextAscii(part.substr(0, name.size()), name)) return false;
  if (part.size() > name.size() && part[name.size()] != ' ' && part[name.size()] != '\t') return false;
  rest = platform::Trim(part.substr(name.size()));
  return true;
}

}  // namespace

const char* SchemeName(AuthScheme scheme) {
  switch (scheme) {
    case AuthScheme::Basic: return "Basic";
    case AuthScheme::Ntlm: return "NTLM";
    case AuthScheme::Negotiate: return "Negotiate";
    default: return "";
  }
}

bool Offers(const std::vector<std::string>& challenges, AuthScheme scheme) {
  std::string rest;
  for (const std::string& value : challenges)
    for (const std::string& part : Parts(value))
      if (scheme != AuthScheme::None && AfterScheme(part, SchemeName(scheme), rest)) return true;
  return false;
}

AuthScheme ChooseAuthScheme(const std::vector<std::string>& challenges, bool haveUserName) {
  for (AuthScheme logon : {AuthScheme::Negotiate, AuthScheme::Ntlm})
    if (Offers(challenges, logon)) return logon;
  return haveUserName && Offers(challenges, AuthScheme::Basic) ? AuthScheme::Basic : AuthScheme::None;
}

std::string ChallengeToken(const std::vector<std::string>& challenges, AuthScheme scheme) {
  std::string rest;
  for (const std::string& value : challenges)
    for (const std::string& part : Parts(value))
      if (AfterScheme(part, SchemeName(scheme), rest) && !rest.empty() && rest.find('=') != 0 &&
          rest.find(' ') == std::string::npos)
        return rest;
  return "";
}

}  // namespace net
