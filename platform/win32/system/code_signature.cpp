// Authenticode through WinVerifyTrust (wintrust.dll), the signer's certificate through crypt32.
#include <windows.h>
#include <wincrypt.h>
#include <softpub.h>
#include <wintrust.h>

#include <memory>

#include "platform/code_signature.h"
#include "platform/crypto.h"
#include "platform/win32/system/wide.h"

namespace platform {
namespace {

// One WinVerifyTrust run whose state (the signer's chain) is kept until the end of the object.
class Verification {
 public:
  Verification(const std::wstring& path, DWORD revocation) {
    file_.cbStruct = sizeof file_;
    file_.pcwszFilePath = path.c_str();
    data_.cbStruct = sizeof data_;
    data_.dwUIChoice = WTD_UI_NONE;
    data_.fdwRevocationChecks = revocation;
    data_.dwUnionChoice = WTD_CHOICE_FILE;
    data_.pFile = &file_;
    data_.dwStateAction = WTD_STATEACTION_VERIFY;
    // The root is trusted as the machine's store holds it; revocation is asked of the certificates below.
    data_.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT;
    status_ = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  ~Verification() {
    data_.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action_, &data_);
  }
  Verification(const Verification&) = delete;
  Verification& operator=(const Verification&) = delete;

  LONG Status() const { return status_; }
  // The signer with its certificate chain; nullptr when the state holds none.
  CRYPT_PROVIDER_SGNR* Signer() const {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(data_.hWVTStateData);
    return provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
  }

 private:
  GUID action_ = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  WINTRUST_FILE_INFO file_{};
  WINTRUST_DATA data_{};
  LONG status_;
};

std::string SignerName(PCCERT_CONTEXT certificate) {
  wchar_t name[512] = {};
  CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 512);
  return win32::Narrow(name);
}

std::string Thumbprint(PCCERT_CONTEXT certificate) {
  BYTE hash[20];
  DWORD size = sizeof hash;
  if (!CertGetCertificateContextProperty(certificate, CERT_SHA1_HASH_PROP_ID, hash, &size)) return std::string();
  return crypto::HexLower(std::string(reinterpret_cast<const char*>(hash), size));
}

SignatureVerdict VerdictOf(LONG status) {
  switch (status) {
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
      return SignatureVerdict::Unsigned;
    case TRUST_E_BAD_DIGEST:
    case TRUST_E_CERT_SIGNATURE:
    case CRYPT_E_HASH_VALUE:
    case CRYPT_E_BAD_MSG:
    case CRYPT_E_ASN1_BADTAG:
    case TRUST_E_NO_SIGNER_CERT:
      return SignatureVerdict::Broken;
    default:
      return SignatureVerdict::Untrusted;
  }
}

}  // namespace

SignatureCheck CheckPublisher(const std::string& path, const std::string& publisher) {
  const std::wstring file = win32::Widen(path);
  SignatureCheck check;
  Verification online(file, WTD_REVOKE_WHOLECHAIN);
  // Revocation whose status cannot be learnt (an offline machine, an unreachable list) does not refuse a
  // good program; a certificate known to be revoked is refused (CRYPT_E_REVOKED).
  Verification* last = &online;
  std::unique_ptr<Verification> offline;
  if (online.Status() == CERT_E_REVOCATION_FAILURE) {
    offline = std::make_unique<Verification>(file, WTD_REVOKE_NONE);
    last = offline.get();
  }
  if (last->Status() != ERROR_SUCCESS) {
    check.verdict = VerdictOf(last->Status());
    check.detail = win32::ErrorFromCode(static_cast<DWORD>(last->Status())).text;
    return check;
  }
  CRYPT_PROVIDER_SGNR* chain = last->Signer();
  CRYPT_PROVIDER_CERT* certificate = chain ? WTHelperGetProvCertFromChain(chain, 0) : nullptr;
  PCCERT_CONTEXT signer = certificate ? certificate->pCert : nullptr;
  if (!signer || !chain->pChainContext) {
    check.verdict = SignatureVerdict::Broken;
    return check;
  }
  // Wine's WinVerifyTrust lets a chain that ends before any root pass; Windows refuses it itself.
  const DWORD chainErrors = chain->pChainContext->TrustStatus.dwErrorStatus;
  if (chainErrors & (CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_UNTRUSTED_ROOT)) {
    check.verdict = SignatureVerdict::Untrusted;
    check.detail = win32::ErrorFromCode(static_cast<DWORD>(CERT_E_CHAINING)).text;
    return check;
  }
  check.signer = SignerName(signer);
  check.verdict = PublisherMatches(publisher, check.signer, Thumbprint(signer)) ? SignatureVerdict::Trusted
                                                                                 : SignatureVerdict::OtherPublisher;
  return check;
}

}  // namespace platform
