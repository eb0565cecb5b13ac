/*
 * Checks the index currently on the server against the publishing key before anything builds on
 * it, then produces the next signed index file. VerifiedIndexBody accepts an embedded signature
 * line, a signature file over the whole file, or no signature when the publisher vouches for it.
 * It returns the bytes a new publication may start from. SignedIndexFile stamps those bytes with
 * the publication name, a rising number and an expiry, then appends the signature.
 */
#include "tools/pkgtool/index_publication.h"

#include <algorithm>

#include "platform/crypto.h"
#include "platform/text.h"
#include "tools/pkgtool/index_signature.h"
#include "tools/pkgtool/server_index.h"
#include "upgrade_layout/index_checks.h"

namespace pkgtool {
namespace {

namespace crypto = platform::crypto;

// The signature must verify under the public key of this tool's own private key or under one of
// the accepted older keys; text that is not base64 fails at once.
bool VerifiesUnderAny(const IndexSigning& signing, std::string_view bytes, std::string_view signatureText) {
  std::string signature;
  if (!crypto::Base64Decode(signatureText, signature)) return false;
  if (crypto::Verify(PublicKeyOf(signing.privateKey), bytes, signature)) return true;
  for (const std::string& key : signing.acceptedPublicKeys)
    if (crypto::Verify(key, bytes, signature)) return true;
  return false;
}

}  // namespace

std::string IndexFileNameOf(const std::string& indexPath) {
  // Takes what follows the last slash or backslash and lowers it: "Web\Index.INI" becomes
  // "index.ini".
  const size_t slash = indexPath.find_last_of("\\/");
  return platform::LowerAscii(slash == std::string::npos ? indexPath : indexPath.substr(slash + 1));
}

bool VerifiedIndexBody(const std::string& indexPath, const std::string* current, const std::string* signatureFile,
                       const IndexSigning& signing, std::string& body, std::string& error) {
  body.clear();
  // No index yet: success with an empty body, so the first publication starts from nothing.
  if (!current) return true;
  const std::string quoted = "\"" + indexPath + "\"";
  const pkgstatus::SignedIndexParts parts = pkgstatus::SplitSignedIndex(*current);
  // An embedded signature line that does not verify is refused outright, with no fallback to the
  // signature file or firstSignature, so an index changed after signing is never signed again.
  if (parts.hasSignatureLine) {
    if (!VerifiesUnderAny(signing, parts.signedBytes, parts.signature))
      return error = "the index " + quoted + " does not match its signature under this key: it was changed after "
                     "it was signed (or signed by another key). Nothing was published; compare it with your last "
                     "publication", false;
    // Only the signed part is kept, so the old signature line is gone before the new one is added.
    body.assign(parts.signedBytes);
    return true;
  }
  // Signed by the earlier format only: the whole file, by the signature file beside it.
  if (signatureFile && VerifiesUnderAny(signing, *current, platform::Trim(*signatureFile))) {
    body = *current;
    return true;
  }
  // firstSignature is consulted only when no signature of either kind verifies.
  if (signing.firstSignature) {
    body = *current;
    return true;
  }
  return error = "the index " + quoted + " carries no signature that this key verifies. Nothing was published; "
                 "to sign an unsigned index for the first time, check every line of it and add --first-signature",
         false;
}

bool SignedIndexFile(const std::string& body, const std::string& indexFileName, const IndexSigning& signing,
                     std::string& indexFile, std::string& error) {
  int64_t previous = 0;
  // A missing or unreadable number counts as 0.
  if (!pkgstatus::ParsePublicationNumber(
          ReadIndexKey(body, pkgstatus::kPublicationSection, pkgstatus::kPublicationNumberKey), previous))
    previous = 0;
  // Growing past the previous number always; the clock as the floor keeps an index made anew (after it
  // was lost) above what clients accepted before.
  const int64_t number = std::max(previous + 1, signing.now);
  // With previous 5 and now 100 the number is 100; with previous 200 and now 100 it is 201. It is
  // checked with the parser that reads it back, so a number that parser refuses is never written.
  int64_t readable = 0;
  if (!pkgstatus::ParsePublicationNumber(std::to_string(number), readable))
    return error = "the publication number " + std::to_string(previous) + " cannot grow any further", false;
  // The expiry is now plus whole days, 90 days adding 7,776,000 seconds; the int64_t widening
  // keeps days times 86400 out of int arithmetic.
  const std::string withFields =
      SetIndexKeys(body, pkgstatus::kPublicationSection,
                   {{pkgstatus::kPublicationNameKey, indexFileName},
                    {pkgstatus::kPublicationNumberKey, std::to_string(number)},
                    {pkgstatus::kPublicationExpiresKey,
                     pkgstatus::FormatUtcTime(signing.now + int64_t{signing.expiresDays} * 86400)}});
  std::string signature;
  // The signature covers the body with the new fields, so name, number and expiry cannot change
  // without breaking it.
  if (!crypto::Sign(signing.privateKey, withFields, signature, error)) return false;
  indexFile = pkgstatus::JoinSignedIndex(withFields, signature);
  return true;
}

}  // namespace pkgtool
