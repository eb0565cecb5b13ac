#include "net/connection.h"

namespace net {
namespace {

long PlainResult(long n, TlsError& error) {
  if (n == -1) error.problem = TlsProblem::Connection;
  return n;
}

}  // namespace

long Connection::Send(const char* data, size_t size, TlsError& error) {
  if (tls) return tls->Send(data, size, error);
  return PlainResult(socket.Send(data, size, error.socketError), error);
}

long Connection::Receive(char* buffer, size_t size, TlsError& error) {
  if (tls) return tls->Receive(buffer, size, error);
  return PlainResult(socket.Receive(buffer, size, error.socketError), error);
}

void Connection::Close() {
  tls.reset();
  socket.Close();
}

}  // namespace net
