#pragma once
// TLS over a connected non-blocking Socket, with the certificate checks of a browser: a chain to a
// trusted root, the host name, the validity dates, TLS 1.2 or newer. The Windows programs use the
// system's TLS (Schannel through SSPI, roots from the system store); native builds use OpenSSL. No
// call blocks: when the socket has to become readable or writable first, the call says which, and
// the caller waits on the socket in its pumped slices and calls again.
#include <cstddef>
#include <memory>
#include <string>

#include "net/socket.h"

namespace net {

enum class TlsProblem {
  None,
  Untrusted,    // no chain to a trusted root
  WrongName,    // the certificate is not for the host name
  Expired,      // outside its validity dates
  Handshake,    // any other failure of the handshake
  Connection,   // the socket failed; see socketError
};

struct TlsError {
  TlsProblem problem = TlsProblem::None;
  std::string detail;       // the TLS library's or system's own text
  SocketError socketError;  // for Connection
};

struct TlsOptions {
  // Further trusted roots (a PEM file) for the native backend, besides the system's; the Windows
  // backend trusts the system store only. Never a way to skip a check.
  std::string extraRootsFile;
};

class TlsSession {
 public:
  static constexpr long kWantRead = Socket::kWouldBlock;
  static constexpr long kWantWrite = -3;
  static constexpr long kFailed = -1;

  virtual ~TlsSession() = default;

  // The backend of this build for a connected socket and the host name the certificate must carry.
  // Null with `error` set when the session cannot be set up.
  static std::unique_ptr<TlsSession> Create(Socket& socket, const std::string& host, const TlsOptions& options,
                                            TlsError& error);

  // 1 once the handshake and every certificate check passed; kWantRead, kWantWrite, or kFailed.
  virtual long Handshake(TlsError& error) = 0;
  // Bytes sent, kWantRead, kWantWrite, or kFailed.
  virtual long Send(const char* data, size_t size, TlsError& error) = 0;
  // Bytes received, 0 at the end of the stream, kWantRead, kWantWrite, or kFailed.
  virtual long Receive(char* buffer, size_t size, TlsError& error) = 0;
};

}  // namespace net
