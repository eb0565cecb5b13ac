#pragma once
// Whether a downloaded program carries its publisher's Authenticode signature, as the system verifies it
// (Windows: WinVerifyTrust, a chain to a root that the machine trusts). The native backend cannot verify
// Authenticode and says so: a check asked for there never passes.
#include <string>

namespace platform {

enum class SignatureVerdict {
  Trusted,         // verified, and the signer is the publisher asked for
  Unsigned,        // the file carries no signature
  OtherPublisher,  // verified, but signed by someone else
  Broken,          // the file was changed after signing, or the signature is damaged
  Untrusted,       // the certificate leads to no trusted root, has expired, was revoked or is not for code
  Unavailable,     // this system cannot verify signatures
};

struct SignatureCheck {
  SignatureVerdict verdict = SignatureVerdict::Unavailable;
  std::string signer;  // the signer's name as Windows shows it, when the signature verified
  std::string detail;  // the system's text for a failure
};

// publisher: the signing certificate's subject name as Windows shows it (its simple display name, the
// one the elevation prompt shows), or the certificate's SHA-1 thumbprint in hex.
SignatureCheck CheckPublisher(const std::string& path, const std::string& publisher);

// Whether the publisher setting names this certificate: its thumbprint (hex digits, case, blanks and
// colons as Windows and OpenSSL show it, and the invisible mark that the certificate dialog adds when
// copied, do not matter) or exactly its name.
bool PublisherMatches(const std::string& publisher, const std::string& signerName, const std::string& sha1Hex);

}  // namespace platform
