// Any bytes as a served index under a key: never accepted, since the fuzzer does not hold the key, and
// the signed part is always a prefix of the file. The same bytes as an index the packaging tool signs
// (after its check, with --first-signature): the client always accepts what the tool signed, with the
// name, number and expiry the tool wrote.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/signed_index.h"
#include "platform/crypto.h"
#include "tools/pkgtool/index_publication.h"
#include "upgrade_layout/index_checks.h"

namespace {

constexpr int64_t kNow = 1797000000;

const platform::crypto::KeyPair& Keys() {
  static const platform::crypto::KeyPair keys = [] {
    platform::crypto::KeyPair made;
    std::string error;
    if (!platform::crypto::GenerateKeyPair(made, error)) std::abort();
    return made;
  }();
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string publicKey = platform::crypto::Base64Encode(Keys().publicKey);

  const pkgstatus::SignedIndexParts parts = pkgstatus::SplitSignedIndex(bytes);
  if (std::string_view(bytes).substr(0, parts.signedBytes.size()) != parts.signedBytes) std::abort();
  if (client::CheckSignedIndex(publicKey, "upgkelmwage.ini", bytes, 0, kNow).verdict == client::IndexVerdict::Accepted)
    std::abort();

  pkgtool::IndexSigning signing;
  signing.privateKey = Keys().privateKey;
  signing.firstSignature = true;
  signing.now = kNow;
  std::string body, file, error;
  if (!pkgtool::VerifiedIndexBody("upgkelmwage.ini", &bytes, nullptr, signing, body, error)) return 0;
  if (!pkgtool::SignedIndexFile(body, "upgkelmwage.ini", signing, file, error)) return 0;
  const client::IndexCheck check = client::CheckSignedIndex(publicKey, "upgkelmwage.ini", file, kNow, kNow);
  if (check.verdict != client::IndexVerdict::Accepted) {
    std::fprintf(stderr, "verdict %d for\n--\n%s--\n", static_cast<int>(check.verdict), file.c_str());
    std::abort();
  }
  return 0;
}
