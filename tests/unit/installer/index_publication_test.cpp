// The packaging tool's signed index: it says which index it is and how fresh, it is published only on
// top of bytes the key signed, and a reader polling the folder during publication always finds a whole,
// verified index.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "client/signed_index.h"
#include "installer_fixture.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "tools/pkgtool/index_publication.h"
#include "tools/pkgtool/index_signature.h"
#include "tools/pkgtool/publication.h"
#include "tools/pkgtool/server_index.h"
#include "upgrade_layout/index_checks.h"

namespace installer_test {
namespace {

namespace crypto = platform::crypto;
using pkgtool::IndexSigning;

constexpr int64_t kNow = 1797000000;

IndexSigning Signing(const crypto::KeyPair& keys) {
  IndexSigning signing;
  signing.privateKey = keys.privateKey;
  signing.now = kNow;
  return signing;
}

crypto::KeyPair NewKeys() {
  crypto::KeyPair keys;
  std::string error;
  EXPECT_TRUE(crypto::GenerateKeyPair(keys, error)) << error;
  return keys;
}

// One publication of a package into the index, as pkgtool --index --key makes it.
std::string Publish(const std::string* current, const IndexSigning& signing, const std::string& package,
                    std::string* error = nullptr) {
  std::string body, file, failure;
  if (!pkgtool::VerifiedIndexBody("upgkelmmzdy.ini", current, nullptr, signing, body, failure) ||
      !pkgtool::SignedIndexFile(pkgtool::UpdateServerIndex(body, package, "1.0.0.5", 0), "upgkelmmzdy.ini", signing,
                                file, failure)) {
    if (error) *error = failure;
    return std::string();
  }
  return file;
}

TEST(IndexPublication, SignedIndexSaysWhichAndHowFreshAndTheClientTakesIt) {
  const crypto::KeyPair keys = NewKeys();
  IndexSigning signing = Signing(keys);
  const std::string first = Publish(nullptr, signing, "UpgKelmmzdy05");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(pkgtool::ReadIndexKey(first, "Publication", "Name"), "upgkelmmzdy.ini");
  EXPECT_EQ(pkgtool::ReadIndexKey(first, "Publication", "Number"), std::to_string(kNow));
  EXPECT_EQ(pkgtool::ReadIndexKey(first, "Publication", "Expires"), "2027-03-11T14:40:00Z");  // 90 days
  EXPECT_EQ(first.rfind(";Signature="), first.rfind("\r\n", first.size() - 3) + 2) << "the last line";

  // The next publication (same second) numbers above; a clock set back does not take the number back.
  const std::string second = Publish(&first, signing, "UpgKelmmzdy06");
  EXPECT_EQ(pkgtool::ReadIndexKey(second, "Publication", "Number"), std::to_string(kNow + 1));
  signing.now = kNow - 86400;
  signing.expiresDays = 1;
  const std::string third = Publish(&second, signing, "UpgKelmmzdy07");
  EXPECT_EQ(pkgtool::ReadIndexKey(third, "Publication", "Number"), std::to_string(kNow + 2));
  EXPECT_EQ(pkgtool::ReadIndexKey(third, "Publication", "Expires"), "2026-12-11T14:40:00Z");

  const client::IndexCheck check = client::CheckSignedIndex(crypto::Base64Encode(keys.publicKey), "upgkelmmzdy.ini",
                                                            second, kNow, kNow);
  EXPECT_EQ(check.verdict, client::IndexVerdict::Accepted);
  EXPECT_NE(check.signedText.find("[UpgKelmmzdy06]"), std::string::npos);
}

// What pkgtool builds on: a section planted into the served index after its signature is refused and
// nothing is published; an unsigned index needs --first-signature; an index signed in the earlier
// format (signature file beside) or by the old key during a change of keys is taken.
TEST(IndexPublication, OnlyVerifiedBytesArePublishedOn) {
  const crypto::KeyPair keys = NewKeys(), old = NewKeys();
  const IndexSigning signing = Signing(keys);
  const std::string genuine = Publish(nullptr, signing, "UpgKelmmzdy05");
  std::string planted = genuine;
  planted.insert(planted.find("[Publication]"), "[UpgKelmmzdy05]\r\nSHA256.exe=" + std::string(64, 'a') + "\r\n\r\n");
  const std::string unsigned_ = "[UPGRADE]\r\nUpgKelmmzdy04\r\n\r\n[UpgKelmmzdy04]\r\nBuild=1.0.0.4\r\n";
  std::string oldSignature, error;
  ASSERT_TRUE(pkgtool::IndexSignatureFile(keys.privateKey, unsigned_, oldSignature, error)) << error;
  IndexSigning withOldKey = signing;
  withOldKey.acceptedPublicKeys.push_back(old.publicKey);
  IndexSigning firstSignature = signing;
  firstSignature.firstSignature = true;

  struct Case {
    const char* name;
    std::string current;
    const std::string* signatureFile;
    IndexSigning signing;
    const char* refusal;  // a part of the error, or null when published
  } cases[] = {
      {"genuine", genuine, nullptr, signing, nullptr},
      {"planted section", planted, nullptr, signing, "does not match its signature under this key"},
      {"planted section, first-signature does not help", planted, nullptr, firstSignature,
       "does not match its signature"},
      {"signed by another key", Publish(nullptr, Signing(old), "P01"), nullptr, signing, "does not match"},
      {"signed by the old key, accepted", Publish(nullptr, Signing(old), "P01"), nullptr, withOldKey, nullptr},
      {"unsigned", unsigned_, nullptr, signing, "add --first-signature"},
      {"unsigned, first signature", unsigned_, nullptr, firstSignature, nullptr},
      {"earlier format", unsigned_, &oldSignature, signing, nullptr},
      {"earlier format, changed since", unsigned_ + "[X]\r\n", &oldSignature, signing, "add --first-signature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body;
    error.clear();
    const bool taken = pkgtool::VerifiedIndexBody("C:\\www\\upgkelmmzdy.ini", &c.current, c.signatureFile, c.signing,
                                                  body, error);
    EXPECT_EQ(taken, c.refusal == nullptr) << error;
    if (c.refusal) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      EXPECT_NE(error.find("\"C:\\www\\upgkelmmzdy.ini\""), std::string::npos) << error;
    } else {
      EXPECT_EQ(body.find(";Signature="), std::string::npos);
    }
  }
}

class IndexPublicationFiles : public InstallerTest {};

// A reader polls the folder while the index is published over and over: it always finds an index, and
// each one it reads is whole and verifies with its own signature (never one publication's bytes with
// another's signature).
TEST_F(IndexPublicationFiles, APollingReaderAlwaysFindsAWholeSignedIndex) {
  const crypto::KeyPair keys = NewKeys();
  const IndexSigning signing = Signing(keys);
  const std::string path = Root() + "upgkelmmzdy.ini";
  ASSERT_TRUE(platform::WriteWholeFile(path, Publish(nullptr, signing, "UpgKelmmzdy01")));
  constexpr int kPublications = 150;

  std::atomic<bool> done{false};
  std::string failure;
  std::thread publisher([&] {
    for (int n = 2; n <= kPublications && failure.empty(); ++n) {
      std::string current, error;
      if (!platform::ReadWholeFile(path, current)) {
        failure = "publisher cannot read the index";
        break;
      }
      const std::string file = Publish(&current, signing, "UpgKelmmzdy" + std::to_string(n), &error);
      std::string signature;
      pkgtool::Publication publication;
      if (file.empty() || !platform::WriteWholeFile(publication.Add(path, pkgtool::Publication::Group::Index), file) ||
          !pkgtool::IndexSignatureFile(keys.privateKey, file, signature, error) ||
          !platform::WriteWholeFile(
              publication.Add(pkgstatus::IndexSignatureName(path), pkgtool::Publication::Group::Index), signature) ||
          !publication.Commit(error))
        failure = "publication " + std::to_string(n) + " failed: " + error;
    }
    done = true;
  });
  int reads = 0, missing = 0, broken = 0;
  int64_t lastNumber = 0;
  for (bool finished = false; !finished;) {
    finished = done;  // one more read after the last publication
    std::string bytes;
    ++reads;
    if (!platform::ReadWholeFile(path, bytes)) {
      ++missing;
      continue;
    }
    const client::IndexCheck check =
        client::CheckSignedIndex(crypto::Base64Encode(keys.publicKey), "upgkelmmzdy.ini", bytes, lastNumber, kNow);
    if (check.verdict != client::IndexVerdict::Accepted) ++broken;
    lastNumber = std::max(lastNumber, check.number);
  }
  publisher.join();
  ASSERT_EQ(failure, "");
  EXPECT_EQ(missing, 0) << "of " << reads << " reads";
  EXPECT_EQ(broken, 0) << "of " << reads << " reads";
  EXPECT_EQ(lastNumber, kNow + kPublications - 1);
}

}  // namespace
}  // namespace installer_test
