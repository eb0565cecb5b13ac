/*
 * Implements the socket shim with BSD calls: a non-blocking connect finished through poll and
 * SO_ERROR, and send and recv that turn would-block and interrupted calls into kWouldBlock. A
 * caller runs StartConnect, waits with WaitWritable, then asks ConnectResult before Send or
 * Receive. Socket failures are sorted into kinds by SetError; resolution failures carry
 * getaddrinfo's code and text with kind Resolve.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/socket.h"
#include "net/socket_addresses.h"

namespace net {
namespace {

// EPIPE counts as Reset because Send suppresses SIGPIPE, so a write to a closed peer surfaces as
// this error.
void SetError(SocketError& error, int code) {
  error.code = code;
  error.text = std::strerror(code);
  switch (code) {
    case ECONNREFUSED: error.kind = SocketErrorKind::Refused; break;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE: error.kind = SocketErrorKind::Reset; break;
    case ETIMEDOUT: error.kind = SocketErrorKind::TimedOut; break;
    case ENETUNREACH:
    case EHOSTUNREACH: error.kind = SocketErrorKind::Unreachable; break;
    default: error.kind = SocketErrorKind::Other; break;
  }
}

WaitResult Wait(intptr_t handle, short events, int milliseconds, SocketError& error) {
  pollfd fd{static_cast<int>(handle), events, 0};
  int n = poll(&fd, 1, milliseconds);
  if (n < 0) {
    // An interrupted poll is reported as TimedOut, so the caller just waits again in its next
    // slice instead of failing.
    if (errno == EINTR) return WaitResult::TimedOut;
    SetError(error, errno);
    return WaitResult::Failed;
  }
  return n == 0 ? WaitResult::TimedOut : WaitResult::Ready;  // errors show up in the next call
}

}  // namespace

bool ResolveHost(const std::string& host, int port, std::vector<Endpoint>& endpoints, SocketError& error) {
  int rc = LookUpEndpoints(host, port, endpoints);
  if (rc != 0) {
    error.kind = SocketErrorKind::Resolve;
    error.code = rc;
    error.text = gai_strerror(rc);
    return false;
  }
  return true;
}

bool Socket::StartConnect(const Endpoint& endpoint, SocketError& error) {
  // Any earlier handle is closed first, so one Socket can try endpoint after endpoint.
  Close();
  auto* address = reinterpret_cast<const sockaddr*>(endpoint.address);
  int fd = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetError(error, errno);
    return false;
  }
  handle_ = fd;
  // Non-blocking is set before connect so that connect returns at once with EINPROGRESS; the
  // outcome is then read in ConnectResult.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (connect(fd, address, static_cast<socklen_t>(endpoint.length)) != 0 && errno != EINPROGRESS) {
    SetError(error, errno);
    Close();
    return false;
  }
  return true;
}

bool Socket::ConnectResult(SocketError& error) {
  int code = 0;
  socklen_t size = sizeof code;
  // SO_ERROR holds the pending connect error; if getsockopt itself fails, its errno is reported
  // instead.
  if (getsockopt(static_cast<int>(handle_), SOL_SOCKET, SO_ERROR, &code, &size) != 0) code = errno;
  if (code == 0) return true;
  SetError(error, code);
  return false;
}

WaitResult Socket::WaitWritable(int milliseconds, SocketError& error) {
  return Wait(handle_, POLLOUT, milliseconds, error);
}

WaitResult Socket::WaitReadable(int milliseconds, SocketError& error) {
  return Wait(handle_, POLLIN, milliseconds, error);
}

long Socket::Send(const char* data, size_t size, SocketError& error) {
  ssize_t n = send(static_cast<int>(handle_), data, size, MSG_NOSIGNAL);
  if (n >= 0) return static_cast<long>(n);
  // EINTR is grouped with would-block so the caller retries after its next wait rather than
  // treating it as a failure.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kWouldBlock;
  SetError(error, errno);
  return -1;
}

long Socket::Receive(char* buffer, size_t size, SocketError& error) {
  ssize_t n = recv(static_cast<int>(handle_), buffer, size, 0);
  if (n >= 0) return static_cast<long>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return kWouldBlock;
  SetError(error, errno);
  return -1;
}

void Socket::Close() {
  if (handle_ != kInvalid) close(static_cast<int>(handle_));
  handle_ = kInvalid;
}

}  // namespace net
