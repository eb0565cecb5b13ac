/*
 * Turns the platform's signature verdict for a file into an empty string for a trusted match, or
 * into a message naming the wanted publisher and, where known, the actual signer or detail.
 */
#include "client/publisher_check.h"

#include "client/texts.h"
#include "platform/code_signature.h"
#include "platform/text.h"

namespace client {

std::string PublisherMismatch(const std::string& publisher, const std::string& path) {
  const platform::SignatureCheck check = platform::CheckPublisher(path, publisher);
  const std::string wanted = "\"" + platform::Trim(publisher) + "\".";
  switch (check.verdict) {
    case platform::SignatureVerdict::Trusted:
      return std::string();
    case platform::SignatureVerdict::Unsigned:
      return texts::kUnsignedProgramPrefix + wanted;
    case platform::SignatureVerdict::OtherPublisher:
      return texts::kOtherPublisherPrefix + ("\"" + check.signer + "\"") + texts::kOtherPublisherMiddle + wanted;
    case platform::SignatureVerdict::Broken:
      return texts::kBrokenSignature + check.detail;
    case platform::SignatureVerdict::Untrusted:
      return texts::kUntrustedSignature + check.detail;
    case platform::SignatureVerdict::Unavailable:
      // Unavailable, and any verdict outside these cases, leaves the switch and gets the
      // unavailable message.
      break;
  }
  return texts::kSignatureUnavailable;
}

}  // namespace client
