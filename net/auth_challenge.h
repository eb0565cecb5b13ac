#pragma once
// The authentication schemes a server or proxy offers in its WWW-Authenticate / Proxy-Authenticate headers.
#include <string>
#include <vector>

namespace net {

// Whether one of these challenge headers offers Basic authentication.
bool OffersBasic(const std::vector<std::string>& challenges);

}  // namespace net
