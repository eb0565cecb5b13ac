/*
 * Sends and receives through the TLS session when one exists, otherwise on the plain socket. A
 * socket failure is turned into the Connection problem.
 */
#include "net/connection.h"

namespace net {
namespace {

// A socket result of -1 is marked in error.problem, and n passes on unchanged.
long PlainResult(long n, TlsError& error) {
  if (n == -1) error.problem = TlsProblem::Connection;
  return n;
}

}  // namespace

long Connection::Send(const char* data, size_t size, TlsError& error) {
  if (tls) return tls->Send(data, size, error);
  long n = PlainResult(socket.Send(data, size, error.socketError), error);
  return n == Socket::kWouldBlock ? TlsSession::kWantWrite : n;  // a full send buffer: wait until writable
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
