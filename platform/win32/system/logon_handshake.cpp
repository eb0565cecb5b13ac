/*
 * Runs the client side of an SSPI security handshake for a given package and target name.
 * StartLogonHandshake builds an SspiHandshake and acquires outbound credentials, either from the
 * given user and password or, when the user is empty, from the process's own logon. Each call to
 * Next then takes the server's last challenge and yields the next token to send, setting more
 * while the package wants another round. The destructor frees the credential and context handles
 * only when they were obtained.
 */
#include "platform/logon_handshake.h"

#define SECURITY_WIN32
#include <windows.h>
#include <security.h>
#include <sspi.h>

#include <vector>

#include "platform/win32/system/wide.h"

namespace platform {
namespace {

std::string StatusText(const char* call, SECURITY_STATUS status) {
  char code[16];
  // The raw status is printed in hex, eight digits wide; for example, a status of 5 prints as
  // 0x00000005.
  wsprintfA(code, "0x%08lX", static_cast<unsigned long>(status));
  std::string text = win32::ErrorFromCode(static_cast<DWORD>(status)).text;
  return std::string(call) + " " + code + (text.empty() ? "" : ": " + text);
}

class SspiHandshake : public LogonHandshake {
 public:
  SspiHandshake(const std::wstring& package, const std::wstring& target) : package_(package), target_(target) {}
  ~SspiHandshake() override {
    if (haveContext_) DeleteSecurityContext(&context_);
    if (haveCredentials_) FreeCredentialsHandle(&credentials_);
  }

  bool Acquire(const LogonIdentity& identity, std::string& error) {
    // A name of "DOMAIN\user" carries its domain; "user@domain" goes whole as the user name.
    std::wstring user = win32::Widen(identity.user), domain, password = win32::Widen(identity.password);
    const size_t slash = user.find(L'\\');
    if (slash != std::wstring::npos) {
      domain = user.substr(0, slash);
      user = user.substr(slash + 1);
    }
    SEC_WINNT_AUTH_IDENTITY_W given = {};
    // These point into the local strings, which live until the acquire call below returns.
    given.User = reinterpret_cast<unsigned short*>(user.data());
    given.UserLength = static_cast<unsigned long>(user.size());
    given.Domain = reinterpret_cast<unsigned short*>(domain.data());
    given.DomainLength = static_cast<unsigned long>(domain.size());
    given.Password = reinterpret_cast<unsigned short*>(password.data());
    given.PasswordLength = static_cast<unsigned long>(password.size());
    given.Flags = SEC_WINNT_AUTH_IDENTITY_UNICODE;
    TimeStamp expiry;
    SECURITY_STATUS status = AcquireCredentialsHandleW(
        nullptr, package_.data(), SECPKG_CRED_OUTBOUND, nullptr, identity.user.empty() ? nullptr : &given, nullptr,
        nullptr, &credentials_, &expiry);
    // The password copy is wiped as soon as the call returns, whether or not it worked.
    SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t));
    if (status != SEC_E_OK) {
      error = StatusText("AcquireCredentialsHandle", status);
      return false;
    }
    haveCredentials_ = true;
    return true;
  }

  bool Next(const std::string& challenge, std::string& token, bool& more, std::string& error) override {
    // Only the first call may come without a challenge; after that, an empty challenge is an
    // error.
    if (haveContext_ && challenge.empty()) {
      error = "the server sent no challenge";
      return false;
    }
    // The challenge is copied because the input buffer needs a writable pointer.
    std::vector<char> in(challenge.begin(), challenge.end());
    SecBuffer inBuffer = {static_cast<unsigned long>(in.size()), SECBUFFER_TOKEN, in.data()};
    SecBufferDesc inDesc = {SECBUFFER_VERSION, 1, &inBuffer};
    SecBuffer outBuffer = {0, SECBUFFER_TOKEN, nullptr};
    SecBufferDesc outDesc = {SECBUFFER_VERSION, 1, &outBuffer};
    ULONG attributes = 0;
    TimeStamp expiry;
    SECURITY_STATUS status = InitializeSecurityContextW(
        &credentials_, haveContext_ ? &context_ : nullptr, target_.data(), ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_CONNECTION,
        0, SECURITY_NATIVE_DREP, haveContext_ ? &inDesc : nullptr, 0, &context_, &outDesc, &attributes, &expiry);
    // After the first accepted call the context exists, and later calls pass it back along with
    // the challenge.
    if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) haveContext_ = true;
    if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
      error = StatusText("InitializeSecurityContext", status);
      if (outBuffer.pvBuffer) FreeContextBuffer(outBuffer.pvBuffer);
      return false;
    }
    // SEC_I_CONTINUE_NEEDED means the server must answer this token before the handshake is done.
    more = status == SEC_I_CONTINUE_NEEDED;
    token.assign(static_cast<const char*>(outBuffer.pvBuffer), outBuffer.cbBuffer);
    if (outBuffer.pvBuffer) FreeContextBuffer(outBuffer.pvBuffer);
    // Even a finished round must give a token to send; an empty one is reported as failure.
    if (token.empty()) {
      error = "the security package gave no token";
      return false;
    }
    return true;
  }

 private:
  std::wstring package_;
  std::wstring target_;
  CredHandle credentials_ = {};
  CtxtHandle context_ = {};
  bool haveCredentials_ = false;
  bool haveContext_ = false;
};

}  // namespace

// Returns null with error filled in when the credentials cannot be acquired.
std::unique_ptr<LogonHandshake> StartLogonHandshake(const std::string& package, const std::string& target,
                                                    const LogonIdentity& identity, std::string& error) {
  auto handshake = std::make_unique<SspiHandshake>(win32::Widen(package), win32::Widen(target));
  if (!handshake->Acquire(identity, error)) return nullptr;
  return handshake;
}

}  // namespace platform
