// The native TLS backend: OpenSSL, peer verification always on. OpenSSL reads and writes through the
// socket shim (a BIO of our own), so a write to a closed peer raises no SIGPIPE and socket errors keep
// their kind.
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "net/tls.h"

namespace net {
namespace {

// Takes the earliest queued OpenSSL error as text and empties the queue, so a later call does not
// pick up a stale entry; an empty queue yields "no further detail".
std::string QueueText() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "no further detail";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// Sorts a certificate verification result into a problem; any result that is not a name or date
// failure counts as Untrusted.
TlsProblem ProblemOf(long verifyResult) {
  switch (verifyResult) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return TlsProblem::WrongName;
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID: return TlsProblem::Expired;
    default: return TlsProblem::Untrusted;
  }
}

// The state behind the BIO: the socket it reads and writes, and the last socket failure, which
// Outcome copies into TlsError after SSL_ERROR_SYSCALL.
struct SocketLink {
  Socket* socket = nullptr;
  SocketError lastError;
};

int LinkWrite(BIO* bio, const char* data, int size) {
  auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
  // Retry flags are cleared first and set only on kWouldBlock, so from the same -1 OpenSSL reports
  // SSL_ERROR_WANT_WRITE for a full socket and SSL_ERROR_SYSCALL for a real failure.
  BIO_clear_retry_flags(bio);
  long n = link->socket->Send(data, static_cast<size_t>(size), link->lastError);
  if (n == Socket::kWouldBlock) BIO_set_retry_write(bio);
  return n < 0 ? -1 : static_cast<int>(n);
}

int LinkRead(BIO* bio, char* buffer, int size) {
  auto* link = static_cast<SocketLink*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  // A return of 0 tells OpenSSL the peer closed; Receive and Outcome decide what that means for
  // the caller.
  long n = link->socket->Receive(buffer, static_cast<size_t>(size), link->lastError);
  if (n == Socket::kWouldBlock) BIO_set_retry_read(bio);
  return n < 0 ? -1 : static_cast<int>(n);
}

// Flush answers 1 since writes go straight to the socket; every other control request is answered
// 0.
long LinkControl(BIO*, int command, long, void*) { return command == BIO_CTRL_FLUSH ? 1 : 0; }

int LinkCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* LinkMethod() {
  // The method table is built once per process and shared by every session.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zorvo socket");
    BIO_meth_set_write(m, LinkWrite);
    BIO_meth_set_read(m, LinkRead);
    BIO_meth_set_ctrl(m, LinkControl);
    BIO_meth_set_create(m, LinkCreate);
    return m;
  }();
  return method;
}

class OpenSslSession : public TlsSession {
 public:
  ~OpenSslSession() override {
    if (ssl_) SSL_free(ssl_);
    if (context_) SSL_CTX_free(context_);
  }

  bool Init(Socket& socket, const std::string& host, const TlsOptions& options, TlsError& error) {
    context_ = SSL_CTX_new(TLS_client_method());
    // System roots are loaded in every case; the extra PEM file only adds roots, and a file that
    // cannot be loaded fails Init.
    if (!context_ || !SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION) ||
        !SSL_CTX_set_default_verify_paths(context_))
      return Fail(error, TlsProblem::Handshake, QueueText());
    if (!options.extraRootsFile.empty() &&
        !SSL_CTX_load_verify_locations(context_, options.extraRootsFile.c_str(), nullptr))
      return Fail(error, TlsProblem::Handshake, options.extraRootsFile + ": " + QueueText());
    // SSL_VERIFY_PEER without a callback makes the handshake stop on any failed certificate check.
    SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(context_);
    BIO* bio = LinkMethod() ? BIO_new(LinkMethod()) : nullptr;
    if (!ssl_ || !bio) {
      BIO_free(bio);
      return Fail(error, TlsProblem::Handshake, QueueText());
    }
    link_.socket = &socket;
    BIO_set_data(bio, &link_);
    // The same BIO serves both directions, and SSL_set_bio hands it to ssl_, so SSL_free in the
    // destructor releases it.
    SSL_set_bio(ssl_, bio, bio);
    // SSL_set1_host checks an address literal against the certificate's IP entries.
    if (!SSL_set1_host(ssl_, host.c_str())) return Fail(error, TlsProblem::Handshake, QueueText());
    // Server name indication is sent only for a name: a host that parses as an IPv4 or IPv6
    // literal is left out of it.
    ASN1_OCTET_STRING* address = a2i_IPADDRESS(host.c_str());
    if (address)
      ASN1_OCTET_STRING_free(address);
    else
      SSL_set_tlsext_host_name(ssl_, host.c_str());
    SSL_set_connect_state(ssl_);
    return true;
  }

  long Handshake(TlsError& error) override {
    int rc = SSL_do_handshake(ssl_);
    if (rc == 1) return 1;
    // A certificate failure is reported by its own kind before the generic mapping in Outcome;
    // until verification has run the result stays X509_V_OK, so want-read and want-write pass
    // through.
    long verify = SSL_get_verify_result(ssl_);
    if (verify != X509_V_OK) {
      ERR_clear_error();
      Fail(error, ProblemOf(verify), X509_verify_cert_error_string(verify));
      return kFailed;
    }
    return Outcome(rc, error);
  }

  long Send(const char* data, size_t size, TlsError& error) override {
    size_t written = 0;
    int rc = SSL_write_ex(ssl_, data, size, &written);
    return rc == 1 ? static_cast<long>(written) : Outcome(rc, error);
  }

  long Receive(char* buffer, size_t size, TlsError& error) override {
    size_t read = 0;
    int rc = SSL_read_ex(ssl_, buffer, size, &read);
    if (rc == 1) return static_cast<long>(read);
    int reason = SSL_get_error(ssl_, rc);
    // SSL_ERROR_ZERO_RETURN is the server's closing alert.
    if (reason == SSL_ERROR_ZERO_RETURN) return 0;
    // An end without the closing alert counts as the end of the stream, as browsers take it; a body of
    // announced length or chunks still has to be complete.
    if (reason == SSL_ERROR_SSL && ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
      ERR_clear_error();
      return 0;
    }
    return Outcome(rc, error);
  }

 private:
  static bool Fail(TlsError& error, TlsProblem problem, std::string detail) {
    error.problem = problem;
    error.detail = std::move(detail);
    return false;
  }

  // Turns a failed OpenSSL call into TlsSession's return values: a wait on the socket, a
  // connection failure with the socket's own error, or a handshake failure with OpenSSL's text.
  long Outcome(int rc, TlsError& error) {
    switch (SSL_get_error(ssl_, rc)) {
      case SSL_ERROR_WANT_READ: return kWantRead;
      case SSL_ERROR_WANT_WRITE: return kWantWrite;
      case SSL_ERROR_SYSCALL:
        ERR_clear_error();
        error.socketError = link_.lastError;
        if (error.socketError.kind == SocketErrorKind::None) {
          // The peer closed the connection inside the handshake or a record.
          Fail(error, TlsProblem::Handshake, "the server closed the connection");
          return kFailed;
        }
        error.problem = TlsProblem::Connection;
        return kFailed;
      default: Fail(error, TlsProblem::Handshake, QueueText()); return kFailed;
    }
  }

  SSL_CTX* context_ = nullptr;
  SSL* ssl_ = nullptr;
  SocketLink link_;
};

}  // namespace

std::unique_ptr<TlsSession> TlsSession::Create(Socket& socket, const std::string& host, const TlsOptions& options,
                                               TlsError& error) {
  auto session = std::make_unique<OpenSslSession>();
  if (!session->Init(socket, host, options, error)) return nullptr;
  return session;
}

}  // namespace net
