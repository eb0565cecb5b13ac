#pragma once
// What a proxy's 407 offers (its Proxy-Authenticate headers) and which scheme the client answers with.
#include <string>
#include <vector>

namespace net {

enum class ProxyScheme { None, Basic, Ntlm, Negotiate };

// "NTLM" or "Negotiate" as the header and the security package name them; "Basic"; "" for None.
const char* SchemeName(ProxyScheme scheme);
bool Offers(const std::vector<std::string>& challenges, ProxyScheme scheme);
// The logon of the Windows user (Negotiate before NTLM) when the proxy offers one: it needs no stored
// password and sends none. Else Basic, only with a user name to offer. Else None.
ProxyScheme ChooseProxyScheme(const std::vector<std::string>& challenges, bool haveUserName);
// The base64 text that follows the scheme's name in a challenge ("NTLM TlRMTVNTUAAC..."); "" when the
// challenge carries none.
std::string ChallengeToken(const std::vector<std::string>& challenges, ProxyScheme scheme);

}  // namespace net
