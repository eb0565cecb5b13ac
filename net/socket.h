#pragma once
// The one small shim over WinSock2 and BSD sockets: name resolution, a non-blocking TCP socket and
// waits with a time limit. The HTTP client builds everything else on these calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net {

enum class SocketErrorKind { None, Resolve, Refused, Reset, TimedOut, Unreachable, Other };

struct SocketError {
  SocketErrorKind kind = SocketErrorKind::None;
  int code = 0;        // errno or WSA error number
  std::string text;    // the system's text for the code
};

struct Endpoint {
  alignas(8) unsigned char address[128] = {};
  int length = 0;
  std::string text;  // numeric address for status texts
};

bool ResolveHost(const std::string& host, int port, std::vector<Endpoint>& endpoints, SocketError& error);

enum class WaitResult { Ready, TimedOut, Failed };

class Socket {
 public:
  static constexpr long kWouldBlock = -2;

  Socket() = default;
  ~Socket() { Close(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Starts a non-blocking connect; false when it failed at once.
  bool StartConnect(const Endpoint& endpoint, SocketError& error);
  // After WaitWritable reported Ready: whether the connect succeeded.
  bool ConnectResult(SocketError& error);
  WaitResult WaitWritable(int milliseconds, SocketError& error);
  WaitResult WaitReadable(int milliseconds, SocketError& error);
  // Bytes sent, kWouldBlock, or -1 on failure.
  long Send(const char* data, size_t size, SocketError& error);
  // Bytes received, 0 when the peer closed, kWouldBlock, or -1 on failure.
  long Receive(char* buffer, size_t size, SocketError& error);
  void Close();
  bool IsOpen() const { return handle_ != kInvalid; }

 private:
  static constexpr intptr_t kInvalid = -1;
  intptr_t handle_ = kInvalid;
};

}  // namespace net
