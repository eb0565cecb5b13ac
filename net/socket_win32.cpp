/*
 * Implements the socket shim with WinSock2: WinSock is started on the first resolution, connects
 * run non-blocking and are finished through select and SO_ERROR, and send and recv map
 * WSAEWOULDBLOCK to kWouldBlock. Errors carry the WSA code, the system's message for it, and a
 * kind chosen by SetError. The calls go in the same order as on the BSD side: StartConnect,
 * WaitWritable, ConnectResult, then Send and Receive.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "net/socket.h"
#include "net/socket_addresses.h"

namespace net {
namespace {

// The lambda runs once per process through the static's initialisation, so WSAStartup is called at
// most once and its first outcome is returned on every later call.
bool StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

std::string SystemText(int code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  // The wide message is converted to UTF-8 in two passes, first for the size and then into the
  // string; trailing line breaks and spaces are then dropped.
  if (n > 0 && buffer) {
    int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), &text[0], size, nullptr, nullptr);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
  }
  if (buffer) LocalFree(buffer);
  // The text is never empty: a code with no system message, say 12345, becomes "Socket error
  // 12345.".
  if (text.empty()) text = "Socket error " + std::to_string(code) + ".";
  return text;
}

void SetError(SocketError& error, int code) {
  error.code = code;
  error.text = SystemText(code);
  switch (code) {
    case WSAECONNREFUSED: error.kind = SocketErrorKind::Refused; break;
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAESHUTDOWN: error.kind = SocketErrorKind::Reset; break;
    case WSAETIMEDOUT: error.kind = SocketErrorKind::TimedOut; break;
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH: error.kind = SocketErrorKind::Unreachable; break;
    default: error.kind = SocketErrorKind::Other; break;
  }
}

SOCKET Handle(intptr_t handle) { return static_cast<SOCKET>(handle); }

}  // namespace

bool ResolveHost(const std::string& host, int port, std::vector<Endpoint>& endpoints, SocketError& error) {
  // Resolution is the first call that needs WinSock, so the start happens here; a failed start is
  // reported as WSASYSNOTREADY.
  if (!StartWinsock()) {
    SetError(error, WSASYSNOTREADY);
    return false;
  }
  int rc = LookUpEndpoints(host, port, endpoints);
  if (rc != 0) {
    // getaddrinfo on Windows returns WSA codes, so SetError can supply the system text; the kind
    // is then overridden to Resolve.
    SetError(error, rc);
    error.kind = SocketErrorKind::Resolve;
    return false;
  }
  return true;
}

bool Socket::StartConnect(const Endpoint& endpoint, SocketError& error) {
  Close();
  auto* address = reinterpret_cast<const sockaddr*>(endpoint.address);
  SOCKET s = socket(address->sa_family, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    SetError(error, WSAGetLastError());
    return false;
  }
  handle_ = static_cast<intptr_t>(s);
  u_long nonBlocking = 1;
  // FIONBIO makes the socket non-blocking before connect, which then reports WSAEWOULDBLOCK while
  // the connection is under way.
  ioctlsocket(s, FIONBIO, &nonBlocking);
  if (connect(s, address, endpoint.length) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
    SetError(error, WSAGetLastError());
    Close();
    return false;
  }
  return true;
}

bool Socket::ConnectResult(SocketError& error) {
  int code = 0;
  int size = sizeof code;
  if (getsockopt(Handle(handle_), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&code), &size) != 0)
    code = WSAGetLastError();
  if (code == 0) return true;
  SetError(error, code);
  return false;
}

WaitResult Socket::WaitWritable(int milliseconds, SocketError& error) {
  // A failed non-blocking connect is reported in the exception set, not the write set.
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(Handle(handle_), &writable);
  FD_SET(Handle(handle_), &failed);
  // The limit is split into seconds and microseconds: 2500 ms becomes 2 s and 500000 microseconds.
  timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
  // WinSock ignores the first argument of select; Ready here can also mean the connect failed,
  // which ConnectResult then reads from SO_ERROR.
  int n = select(0, nullptr, &writable, &failed, &limit);
  if (n == SOCKET_ERROR) {
    SetError(error, WSAGetLastError());
    return WaitResult::Failed;
  }
  return n == 0 ? WaitResult::TimedOut : WaitResult::Ready;
}

WaitResult Socket::WaitReadable(int milliseconds, SocketError& error) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(Handle(handle_), &readable);
  timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
  int n = select(0, &readable, nullptr, nullptr, &limit);
  if (n == SOCKET_ERROR) {
    SetError(error, WSAGetLastError());
    return WaitResult::Failed;
  }
  return n == 0 ? WaitResult::TimedOut : WaitResult::Ready;
}

long Socket::Send(const char* data, size_t size, SocketError& error) {
  int n = send(Handle(handle_), data, static_cast<int>(size), 0);
  if (n != SOCKET_ERROR) return n;
  if (WSAGetLastError() == WSAEWOULDBLOCK) return kWouldBlock;
  SetError(error, WSAGetLastError());
  return -1;
}

long Socket::Receive(char* buffer, size_t size, SocketError& error) {
  int n = recv(Handle(handle_), buffer, static_cast<int>(size), 0);
  if (n != SOCKET_ERROR) return n;
  if (WSAGetLastError() == WSAEWOULDBLOCK) return kWouldBlock;
  SetError(error, WSAGetLastError());
  return -1;
}

void Socket::Close() {
  if (handle_ != kInvalid) closesocket(Handle(handle_));
  handle_ = kInvalid;
}

}  // namespace net
