#pragma once
// The authentication schemes that a server's 401 (WWW-Authenticate) or a proxy's 407 (Proxy-Authenticate)
// offers, and which scheme the client answers a proxy with.
#include <string>
#include <vector>

namespace net {

enum class AuthScheme { None, Basic, Ntlm, Negotiate };

// "NTLM" or "Negotiate" as the header and the security package name them; "Basic"; "" for None.
const char* SchemeName(AuthScheme scheme);
// Whether one of these challenge headers offers the scheme (a whole word at the start of a challenge).
bool Offers(const std::vector<std::string>& challenges, AuthScheme scheme);
// The logon of the Windows user (Negotiate before NTLM) when the proxy offers one: it needs no stored
// password and sends none. Else Basic, only with a user name to offer. Else None.
AuthScheme ChooseAuthScheme(const std::vector<std::string>& challenges, bool haveUserName);
// The base64 text that follows the scheme's name in a challenge ("NTLM TlRMTVNTUAAC..."); "" when the
// challenge carries none.
std::string ChallengeToken(const std::vector<std::string>& challenges, AuthScheme scheme);

}  // namespace net
