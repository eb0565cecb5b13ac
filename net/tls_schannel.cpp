// The Windows TLS backend: Schannel through SSPI (secur32.dll), TLS 1.2. The certificate is checked
// here with the system's chain engine (crypt32.dll) against the system's root store, the host name and
// the dates, the way the system's own HTTP stacks do it; Schannel is told to leave that to us so that
// every Windows version and Wine check alike.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <sspi.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "net/tls.h"

namespace net {
namespace {

// ISC_REQ_ALLOCATE_MEMORY makes SSPI allocate each output token, which Step copies into outgoing_
// and frees with FreeContextBuffer.
constexpr DWORD kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR;
constexpr size_t kReadChunk = 16 * 1024 + 512;
// SECURITY_FLAG_IGNORE_CERT_CN_INVALID of the SSL policy (declared in the HTTP stacks' headers only).
constexpr DWORD kAddressCheckedByUs = 0x00001000;

std::string Hex(unsigned long code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", code);
  return text;
}

// Trailing line breaks, spaces and periods are cut and the code appended, so "Text.\r\n" for code
// 5 becomes "Text (0x00000005)"; with no message the result is "error 0x00000005".
std::string SystemText(unsigned long code) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (n && buffer) {
    int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), &text[0], size, nullptr, nullptr);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
      text.pop_back();
  }
  if (buffer) LocalFree(buffer);
  return text.empty() ? "error " + Hex(code) : text + " (" + Hex(code) + ")";
}

// Sorts the SSL policy's error into a problem; any other code, including a failure of the policy
// call itself, counts as Untrusted.
TlsProblem ProblemOfPolicy(DWORD code) {
  switch (code) {
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH): return TlsProblem::WrongName;
    case static_cast<DWORD>(CERT_E_EXPIRED):
    case static_cast<DWORD>(CERT_E_VALIDITYPERIODNESTING): return TlsProblem::Expired;
    default: return TlsProblem::Untrusted;
  }
}

// Problems that Schannel itself may report although the checks are ours.
TlsProblem ProblemOfStatus(SECURITY_STATUS status) {
  switch (status) {
    case SEC_E_WRONG_PRINCIPAL: return TlsProblem::WrongName;
    case SEC_E_CERT_EXPIRED: return TlsProblem::Expired;
    case SEC_E_UNTRUSTED_ROOT:
    case SEC_E_CERT_UNKNOWN: return TlsProblem::Untrusted;
    default: return TlsProblem::Handshake;
  }
}

// The chain engine's own findings, without the revocation bits (revocation is not asked for).
TlsProblem ProblemOfChain(DWORD status) {
  // A chain whose only flag is an unknown revocation status thus counts as no problem; a date flag
  // beside any other flag still yields Expired.
  status &= ~static_cast<DWORD>(CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION);
  if (status == CERT_TRUST_NO_ERROR) return TlsProblem::None;
  if (status & (CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_IS_NOT_TIME_NESTED)) return TlsProblem::Expired;
  return TlsProblem::Untrusted;
}

// The address bytes of an IPv4 or IPv6 literal; empty for a name.
std::string AddressBytes(const std::string& host) {
  in_addr v4{};
  in6_addr v6{};
  // inet_pton writes network byte order, the same bytes a certificate stores in its IP address
  // entries, so the two compare as plain strings.
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return std::string(reinterpret_cast<const char*>(&v4), sizeof v4);
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return std::string(reinterpret_cast<const char*>(&v6), sizeof v6);
  return std::string();
}

// Whether the certificate names the address among its subject alternative names, as an address.
bool NamesAddress(PCCERT_CONTEXT certificate, const std::string& address) {
  PCERT_EXTENSION extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, certificate->pCertInfo->cExtension,
                                                certificate->pCertInfo->rgExtension);
  if (!extension) return false;
  CERT_ALT_NAME_INFO* names = nullptr;
  DWORD size = 0;
  // CRYPT_DECODE_ALLOC_FLAG makes the decoder allocate names, which is released with LocalFree
  // below.
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                           CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size))
    return false;
  bool found = false;
  for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
    // Only IP address entries count; a DNS entry holding the same text does not match.
    found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
            std::string(reinterpret_cast<const char*>(entry.IPAddress.pbData), entry.IPAddress.cbData) == address;
  }
  LocalFree(names);
  return found;
}

class SchannelSession : public TlsSession {
 public:
  ~SchannelSession() override {
    if (haveContext_) DeleteSecurityContext(&context_);
    if (haveCredentials_) FreeCredentialsHandle(&credentials_);
  }

  bool Init(Socket& socket, const std::string& host, TlsError& error) {
    socket_ = &socket;
    // host_ is the target name for InitializeSecurityContextW and the server name for the SSL
    // policy in Verify.
    host_.assign(host.begin(), host.end());  // host names are ASCII
    SCHANNEL_CRED cred{};
    cred.dwVersion = SCHANNEL_CRED_VERSION;
    cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // SCH_CRED_MANUAL_CRED_VALIDATION leaves the certificate to Verify; SCH_CRED_NO_DEFAULT_CREDS
    // keeps Schannel from offering a client certificate on its own.
    cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
    SECURITY_STATUS status = AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                                       nullptr, &cred, nullptr, nullptr, &credentials_, nullptr);
    if (status != SEC_E_OK) return Fail(error, TlsProblem::Handshake, SystemText(static_cast<unsigned long>(status)));
    haveCredentials_ = true;
    return true;
  }

  // The first pass has no context, so Step produces the opening token without input; later passes
  // read when nothing is buffered, feed incoming_ to Step, and read again on a partial message.
  // Pending output is flushed before every step, so a kWantWrite leaves the state as it is and the
  // next call resumes there. After the last step Verify runs once; later calls get its cached 1.
  long Handshake(TlsError& error) override {
    for (;;) {
      long flushed = Flush(error);
      if (flushed != 1) return flushed;
      if (handshakeDone_) return Verify(error);
      // Bytes kept by KeepExtra are fed to Step before any new read.
      if (haveContext_ && incoming_.empty()) {
        long n = ReadMore(error);
        // A close by the server before the handshake ends is a handshake failure, not the end of a
        // stream.
        if (n == 0) return Closed(error);
        if (n < 0) return n;
      }
      long step = Step(error);
      if (step == kFailed) return kFailed;
      if (step == 0) {  // a partial message: more input needed
        long n = ReadMore(error);
        if (n == 0) return Closed(error);
        if (n < 0) return n;
      }
    }
  }

  // Encrypts at most one record per call and returns the plain bytes it took: with size 40000 and
  // a cbMaximumMessage of 16384 it returns 16384, and the caller sends the rest in later calls.
  long Send(const char* data, size_t size, TlsError& error) override {
    long flushed = Flush(error);
    // A record from an earlier call leaves first, so outgoing_ never holds two records.
    if (flushed != 1) return flushed;
    size_t chunk = size < sizes_.cbMaximumMessage ? size : sizes_.cbMaximumMessage;
    // Header, data and trailer lie in one buffer sized by the stream sizes read when the handshake
    // ended, and EncryptMessage works on it in place.
    std::vector<char> record(sizes_.cbHeader + chunk + sizes_.cbTrailer);
    std::memcpy(record.data() + sizes_.cbHeader, data, chunk);
    SecBuffer buffers[4] = {
        {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
        {static_cast<unsigned long>(chunk), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
        {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + chunk},
        {0, SECBUFFER_EMPTY, nullptr},
    };
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    SECURITY_STATUS status = EncryptMessage(&context_, 0, &desc, 0);
    if (status != SEC_E_OK) return Fail(error, TlsProblem::Handshake, SystemText(static_cast<unsigned long>(status)));
    // The header and trailer may come back shorter than their maximum, so the record sent is the
    // sum of the three buffers as EncryptMessage left them.
    size_t total = buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer;
    outgoing_.assign(record.data(), record.data() + total);
    // The record is flushed by the next Send or Receive when the socket cannot take it all now.
    flushed = Flush(error);
    // A kWantWrite from this flush still counts the chunk as taken, since the record waits in
    // outgoing_.
    return flushed == kFailed ? kFailed : static_cast<long>(chunk);
  }

  // Hands out bytes from plain_ and decrypts only when they are used up. A record with no data
  // leaves plain_ empty, so the loop goes on; buffered input is tried before the socket, and a
  // read still follows when Decrypt finds only part of a record.
  long Receive(char* buffer, size_t size, TlsError& error) override {
    long flushed = Flush(error);
    if (flushed != 1) return flushed;
    while (plainOffset_ == plain_.size()) {
      // ended_ is set by the closing alert or the socket's end; once plain_ is drained, every
      // later call returns 0.
      if (ended_) return 0;
      plain_.clear();
      plainOffset_ = 0;
      if (!incoming_.empty()) {
        long decrypted = Decrypt(error);
        if (decrypted == kFailed) return kFailed;
        if (decrypted == 1) continue;
      }
      long n = ReadMore(error);
      if (n == 0) {
        ended_ = true;  // the end without the closing alert, as browsers take it
        continue;
      }
      if (n < 0) return n;
    }
    // Copies as much as fits: with 5000 bytes left and size 4096, 4096 are returned and 904 stay
    // for the next call.
    size_t n = plain_.size() - plainOffset_ < size ? plain_.size() - plainOffset_ : size;
    std::memcpy(buffer, plain_.data() + plainOffset_, n);
    plainOffset_ += n;
    return static_cast<long>(n);
  }

 private:
  static long Fail(TlsError& error, TlsProblem problem, std::string detail) {
    error.problem = problem;
    error.detail = std::move(detail);
    return kFailed;
  }

  static long Closed(TlsError& error) { return Fail(error, TlsProblem::Handshake, "the server closed the connection"); }

  // 1 when nothing is left to send, kWantWrite, or kFailed.
  long Flush(TlsError& error) {
    // Sends from outgoingOffset_ on, so a partial send resumes where it stopped; the socket's
    // error goes straight into error.socketError.
    while (outgoingOffset_ < outgoing_.size()) {
      long n = socket_->Send(outgoing_.data() + outgoingOffset_, outgoing_.size() - outgoingOffset_, error.socketError);
      if (n == Socket::kWouldBlock) return kWantWrite;
      if (n < 0) {
        error.problem = TlsProblem::Connection;
        return kFailed;
      }
      outgoingOffset_ += static_cast<size_t>(n);
    }
    outgoing_.clear();
    outgoingOffset_ = 0;
    return 1;
  }

  // Bytes read into incoming_, 0 at the end of the stream, kWantRead, or kFailed.
  long ReadMore(TlsError& error) {
    // incoming_ is grown by kReadChunk for the receive and cut back to what arrived, so it holds
    // only received bytes whatever the result.
    size_t used = incoming_.size();
    incoming_.resize(used + kReadChunk);
    long n = socket_->Receive(incoming_.data() + used, kReadChunk, error.socketError);
    incoming_.resize(used + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n == Socket::kWouldBlock) return kWantRead;
    if (n < 0) error.problem = TlsProblem::Connection;
    return n;
  }

  // SECBUFFER_EXTRA counts the unread bytes at the end of incoming_; they are moved to the front.
  // With 1000 bytes and an extra of 200, the first 800 are dropped. Without a usable extra buffer,
  // all input was consumed.
  void KeepExtra(const SecBuffer& extra) {
    if (extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0 && extra.cbBuffer <= incoming_.size())
      incoming_.erase(incoming_.begin(), incoming_.end() - extra.cbBuffer);
    else
      incoming_.clear();
  }

  // One call of InitializeSecurityContext: 1 when it moved on, 0 when it needs more input, or kFailed.
  long Step(TlsError& error) {
    SecBuffer in[2] = {
        {static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, incoming_.data()},
        {0, SECBUFFER_EMPTY, nullptr},
    };
    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
    SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, out};
    unsigned long attributes = 0;
    // The first call passes no context and no input and creates context_; later calls continue it
    // with the received bytes.
    SECURITY_STATUS status = InitializeSecurityContextW(
        &credentials_, haveContext_ ? &context_ : nullptr, &host_[0], kContextFlags, 0, 0,
        haveContext_ ? &inDesc : nullptr, 0, &context_, &outDesc, &attributes, nullptr);
    // From here on context_ is valid, which the destructor and later calls rely on.
    if (!haveContext_ && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK)) haveContext_ = true;
    if (out[0].pvBuffer) {
      const char* token = static_cast<const char*>(out[0].pvBuffer);
      outgoing_.insert(outgoing_.end(), token, token + out[0].cbBuffer);
      FreeContextBuffer(out[0].pvBuffer);
    }
    // A partial message leaves incoming_ as it is, so the next read appends to it.
    if (status == SEC_E_INCOMPLETE_MESSAGE) return 0;
    // SEC_I_INCOMPLETE_CREDENTIALS is handled like a normal continue, so the handshake goes on
    // without a client certificate.
    if (status == SEC_I_CONTINUE_NEEDED || status == SEC_I_INCOMPLETE_CREDENTIALS) {
      if (haveContext_ && incoming_.size() > 0) KeepExtra(in[1]);
      return 1;
    }
    if (status == SEC_E_OK) {
      // Bytes after the last handshake message may already be application data; they stay in
      // incoming_ for Receive to decrypt.
      KeepExtra(in[1]);
      status = QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
      if (status != SEC_E_OK) return Fail(error, TlsProblem::Handshake, SystemText(static_cast<unsigned long>(status)));
      handshakeDone_ = true;
      return 1;
    }
    return Fail(error, ProblemOfStatus(status), SystemText(static_cast<unsigned long>(status)));
  }

  // The chain to a trusted root, the dates and the host name, by the system's SSL policy.
  long Verify(TlsError& error) {
    if (verified_) return 1;
    PCCERT_CONTEXT certificate = nullptr;
    SECURITY_STATUS status = QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &certificate);
    if (status != SEC_E_OK || !certificate)
      return Fail(error, TlsProblem::Untrusted, "the server sent no certificate");
    char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
    LPSTR usages[] = {serverAuth};
    CERT_CHAIN_PARA chainPara{};
    chainPara.cbSize = sizeof chainPara;
    chainPara.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    chainPara.RequestedUsage.Usage.cUsageIdentifier = 1;
    chainPara.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // The certificate's own store holds what the server sent, so the engine can link it to a
    // system root; server authentication is required as the usage.
    if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &chainPara, 0, nullptr,
                                 &chain)) {
      DWORD code = GetLastError();
      CertFreeCertificateContext(certificate);
      return Fail(error, TlsProblem::Untrusted, SystemText(code));
    }
    TlsProblem chainProblem = ProblemOfChain(chain->TrustStatus.dwErrorStatus);
    if (chainProblem != TlsProblem::None) {
      char status[16];
      std::snprintf(status, sizeof status, "0x%08lX", static_cast<unsigned long>(chain->TrustStatus.dwErrorStatus));
      CertFreeCertificateChain(chain);
      CertFreeCertificateContext(certificate);
      return Fail(error, chainProblem, std::string("chain status ") + status);
    }
    // An address is looked up among the certificate's address entries here, as not every system's
    // policy does it; the policy still checks everything else.
    std::string address = AddressBytes(std::string(host_.begin(), host_.end()));
    // For an address literal the entries are compared here, and kAddressCheckedByUs tells the
    // policy to skip its own name check; for a name, fdwChecks stays 0 and the policy matches
    // pwszServerName.
    if (!address.empty() && !NamesAddress(certificate, address)) {
      CertFreeCertificateChain(chain);
      CertFreeCertificateContext(certificate);
      return Fail(error, TlsProblem::WrongName, "no subject alternative name for the address");
    }
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA extra{};
    extra.cbSize = sizeof extra;
    extra.dwAuthType = AUTHTYPE_SERVER;
    extra.fdwChecks = address.empty() ? 0 : kAddressCheckedByUs;
    extra.pwszServerName = &host_[0];
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &extra;
    CERT_CHAIN_POLICY_STATUS result{};
    result.cbSize = sizeof result;
    BOOL checked = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &result);
    // When the policy call itself fails, the error comes from GetLastError; otherwise dwError is 0
    // on success.
    DWORD code = checked ? result.dwError : GetLastError();
    CertFreeCertificateChain(chain);
    CertFreeCertificateContext(certificate);
    if (!checked || code != 0) return Fail(error, ProblemOfPolicy(code), SystemText(code));
    verified_ = true;
    return 1;
  }

  // 1 when a record was decrypted (its data possibly empty), 0 when more input is needed, or kFailed.
  long Decrypt(TlsError& error) {
    // The whole of incoming_ is decrypted in place; afterwards the buffers describe header, data,
    // trailer and any bytes of the next record, in an order the loop below does not rely on.
    SecBuffer buffers[4] = {
        {static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr},
    };
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) return 0;
    // SEC_I_CONTEXT_EXPIRED is the server's closing alert; input after it is dropped.
    if (status == SEC_I_CONTEXT_EXPIRED) {
      ended_ = true;  // the server's closing alert
      incoming_.clear();
      return 1;
    }
    if (status != SEC_E_OK)
      return Fail(error, TlsProblem::Handshake, SystemText(static_cast<unsigned long>(status)));
    const SecBuffer* extra = nullptr;
    for (const SecBuffer& b : buffers) {
      if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0) {
        const char* data = static_cast<const char*>(b.pvBuffer);
        // The data points into incoming_, so it is copied into plain_ before KeepExtra moves
        // leftover bytes over it.
        plain_.assign(data, data + b.cbBuffer);
      } else if (b.BufferType == SECBUFFER_EXTRA) {
        extra = &b;
      }
    }
    if (extra)
      KeepExtra(*extra);
    else
      incoming_.clear();
    return 1;
  }

  Socket* socket_ = nullptr;
  std::wstring host_;
  CredHandle credentials_{};
  CtxtHandle context_{};
  bool haveCredentials_ = false;
  bool haveContext_ = false;
  bool handshakeDone_ = false;
  bool verified_ = false;
  bool ended_ = false;
  // Read when the handshake ends; Send lays out every record by these sizes.
  SecPkgContext_StreamSizes sizes_{};
  std::vector<char> incoming_;  // received, not yet decrypted
  std::vector<char> plain_;     // decrypted, not yet returned
  // Index of the next byte of plain_ to hand out; plain_ is drained when it equals plain_.size().
  size_t plainOffset_ = 0;
  std::vector<char> outgoing_;  // a handshake token or a record still to be sent
  size_t outgoingOffset_ = 0;
};

}  // namespace

// The options are not read: this backend trusts the system store only.
std::unique_ptr<TlsSession> TlsSession::Create(Socket& socket, const std::string& host, const TlsOptions&,
                                               TlsError& error) {
  auto session = std::make_unique<SchannelSession>();
  if (!session->Init(socket, host, error)) return nullptr;
  return session;
}

}  // namespace net
