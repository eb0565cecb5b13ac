#pragma once
// What the WinSock2 and BSD socket shims share beyond their own calls: name resolution into endpoints.
#include <string>
#include <vector>

#include "net/socket.h"

namespace net {

// Appends the TCP addresses of host:port in getaddrinfo's order, with their numeric texts; an address
// too long for an Endpoint is left out. Returns getaddrinfo's code, 0 on success.
int LookUpEndpoints(const std::string& host, int port, std::vector<Endpoint>& endpoints);

}  // namespace net
