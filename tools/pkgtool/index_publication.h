#pragma once
// Signing a server index so that it says which index it is and how fresh (format in
// upgrade_layout/index_checks.h), and only ever on top of bytes that the key signed before: a section
// that someone wrote into the served index is refused, not signed by the next publication.
#include <cstdint>
#include <string>
#include <vector>

namespace pkgtool {

struct IndexSigning {
  std::string privateKey;                      // raw, of this tool
  std::vector<std::string> acceptedPublicKeys;  // raw; the current index may verify under these too (old keys)
  bool firstSignature = false;                 // the publisher vouches for an index that carries no signature
  int expiresDays = 90;
  int64_t now = 0;                             // seconds since 1970 (UTC)
};

constexpr int kDefaultExpiresDays = 90;

// The index file name as the client asks for it: the last part of the path, in lower case.
std::string IndexFileNameOf(const std::string& indexPath);

// What a publication may build on (ANSI bytes, without the signature line): empty when there is no
// index yet (current null). An index signed by the key (or an accepted one) either embedded or by the
// signature file beside it (signatureFile, null when none), or an unsigned index with firstSignature.
// Anything else is refused with a readable error naming indexPath.
bool VerifiedIndexBody(const std::string& indexPath, const std::string* current, const std::string* signatureFile,
                       const IndexSigning& signing, std::string& body, std::string& error);

// The index file to publish: body with its [Publication] name, a number above the one body holds (and
// not below now), the expiry, and the signature line.
bool SignedIndexFile(const std::string& body, const std::string& indexFileName, const IndexSigning& signing,
                     std::string& indexFile, std::string& error);

}  // namespace pkgtool
