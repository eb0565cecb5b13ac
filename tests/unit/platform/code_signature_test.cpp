// Authenticode checks behind platform/code_signature.h. Under Wine: programs signed by a real signer
// (signed_programs.sh) against the test authority put among the prefix's trusted roots. Natively: the
// publisher setting's matching, and a check that fails closed.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_signature.h"
#include "platform/text.h"
#include "tests/support/test_files.h"
#include "tests/support/trusted_roots.h"
#include "tests/support/wine.h"

namespace {

using platform::SignatureVerdict;

TEST(CodeSignature, PublisherNamesTheCertificateByNameOrThumbprint) {
  const std::string sha1 = "0a1b2c3d4e5f60718293a4b5c6d7e8f901234567";
  struct Case {
    std::string publisher;
    bool matches;
  } cases[] = {
      {"Zorvo s.r.o.", true},
      {"  Zorvo s.r.o.\t", true},
      {"zorvo s.r.o.", false},
      {"Zorvo", false},
      {"", false},
      {sha1, true},
      {"0A1B2C3D4E5F60718293A4B5C6D7E8F901234567", true},
      {"0a 1b 2c 3d 4e 5f 60 71 82 93 a4 b5 c6 d7 e8 f9 01 23 45 67", true},
      {"0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:01:23:45:67", true},
      {"\xE2\x80\x8E" "0a1b2c3d4e5f60718293a4b5c6d7e8f901234567", true},  // as copied from the certificate dialog
      {"0a1b2c3d4e5f60718293a4b5c6d7e8f901234568", false},
      {"0a1b2c3d4e5f60718293a4b5c6d7e8f9012345", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::PublisherMatches(c.publisher, "Zorvo s.r.o.", sha1), c.matches) << c.publisher;
  EXPECT_FALSE(platform::PublisherMatches("Zorvo s.r.o.", "", "")) << "a signer without a name matches no name";
}

#ifdef _WIN32
class SignedPrograms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string whyNot;
    trusted_ = test::TrustTestAuthority(ZORVO_SIGNED_DIR "/ca.der", whyNot);
    EXPECT_TRUE(trusted_) << whyNot;
  }
  static platform::SignatureCheck Check(const std::string& name, const std::string& publisher) {
    return platform::CheckPublisher(test::WinePath(ZORVO_SIGNED_DIR "/" + name), publisher);
  }
  static inline bool trusted_ = false;
};

TEST_F(SignedPrograms, OnlyThePublishersIntactSignatureCounts) {
  ASSERT_TRUE(trusted_);
  const std::string thumbprint = platform::Trim(test::ReadNativeFile(ZORVO_SIGNED_DIR "/publisher.sha1"));
  ASSERT_EQ(thumbprint.size(), 59u) << "openssl's colon-separated thumbprint";
  struct Case {
    const char* file;
    std::string publisher;
    SignatureVerdict verdict;
    const char* signer;
  } cases[] = {
      {"signed.exe", "Zorvo Test Publisher", SignatureVerdict::Trusted, "Zorvo Test Publisher"},
      {"signed.exe", thumbprint, SignatureVerdict::Trusted, "Zorvo Test Publisher"},
      {"signed.exe", "Other Test Publisher", SignatureVerdict::OtherPublisher, "Zorvo Test Publisher"},
      {"other.exe", "Zorvo Test Publisher", SignatureVerdict::OtherPublisher, "Other Test Publisher"},
      {"other.exe", thumbprint, SignatureVerdict::OtherPublisher, "Other Test Publisher"},
      {"unsigned.exe", "Zorvo Test Publisher", SignatureVerdict::Unsigned, ""},
      {"changed.exe", "Zorvo Test Publisher", SignatureVerdict::Broken, ""},
      {"untrusted.exe", "Zorvo Test Publisher", SignatureVerdict::Untrusted, ""},
      {"unknown-root.exe", "Zorvo Test Publisher", SignatureVerdict::Untrusted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " for " + c.publisher);
    const platform::SignatureCheck check = Check(c.file, c.publisher);
    EXPECT_EQ(static_cast<int>(check.verdict), static_cast<int>(c.verdict)) << check.detail;
    EXPECT_EQ(check.signer, c.signer);
    EXPECT_EQ(check.detail.empty(), c.verdict == SignatureVerdict::Trusted || c.verdict == SignatureVerdict::OtherPublisher)
        << check.detail;
  }
}
#else
TEST(CodeSignature, NativeCheckFailsClosed) {
  const platform::SignatureCheck check = platform::CheckPublisher("/bin/true", "Zorvo Test Publisher");
  EXPECT_EQ(static_cast<int>(check.verdict), static_cast<int>(SignatureVerdict::Unavailable));
  EXPECT_FALSE(check.detail.empty());
}
#endif

}  // namespace
