/*
 * Resolves host and port for both socket shims: each getaddrinfo result is copied into an Endpoint
 * with its numeric address text, and the list is freed before returning.
 */
#include "net/socket_addresses.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <cstring>

namespace net {

int LookUpEndpoints(const std::string& host, int port, std::vector<Endpoint>& endpoints) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0) return rc;
  for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
    // An address longer than Endpoint::address is skipped, not cut, so fewer endpoints than
    // results can be appended.
    if (ai->ai_addrlen > sizeof(Endpoint::address)) continue;
    Endpoint e;
    std::memcpy(e.address, ai->ai_addr, ai->ai_addrlen);
    e.length = static_cast<int>(ai->ai_addrlen);
    char text[NI_MAXHOST] = "";
    getnameinfo(ai->ai_addr, static_cast<socklen_t>(ai->ai_addrlen), text, sizeof text, nullptr, 0, NI_NUMERICHOST);
    e.text = text;
    endpoints.push_back(std::move(e));
  }
  freeaddrinfo(list);
  return 0;
}

}  // namespace net
