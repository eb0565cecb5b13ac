#pragma once
// One connection of the HTTP client: the socket, and for https:// the TLS session over it. Send and
// Receive go through TLS once it is started.
#include <memory>

#include "net/socket.h"
#include "net/tls.h"

namespace net {

struct Connection {
  // Bytes, TlsSession::kWantRead (wait until readable), TlsSession::kWantWrite (wait until writable) or
  // TlsSession::kFailed with `error` set (problem Connection for a socket failure).
  long Send(const char* data, size_t size, TlsError& error);
  // As Send; 0 at the end of the stream.
  long Receive(char* buffer, size_t size, TlsError& error);
  void Close();

  Socket socket;
  std::unique_ptr<TlsSession> tls;
};

}  // namespace net
