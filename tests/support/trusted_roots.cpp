/*
 * On Windows builds, adds the DER certificate to the local machine's Root store, replacing any
 * existing copy, and reports a failure with the system's error code. Other builds read nothing and
 * report success.
 */
#include "tests/support/trusted_roots.h"

#include "tests/support/test_files.h"

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#endif

namespace test {

bool TrustTestAuthority(const std::string& derPath, std::string& whyNot) {
#ifdef _WIN32
  std::string der = ReadNativeFile(derPath);
  if (der.empty()) {
    whyNot = "cannot read " + derPath;
    return false;
  }
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) {
    whyNot = "cannot open the machine's root store: " + std::to_string(GetLastError());
    return false;
  }
  BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                reinterpret_cast<const BYTE*>(der.data()),
                                                static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                nullptr);
  // The error code is taken right after the add, before CertCloseStore can overwrite it.
  DWORD code = GetLastError();
  CertCloseStore(store, 0);
  if (!added) whyNot = "cannot add the test authority to the root store: " + std::to_string(code);
  return added != FALSE;
#else
  (void)derPath;
  (void)whyNot;
  // Natively the TLS layer is given the PEM file, so nothing needs to be done here.
  return true;
#endif
}

}  // namespace test
