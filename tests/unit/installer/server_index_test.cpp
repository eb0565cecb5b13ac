// The packaging tool's server index update: the package is listed once, its keys set, the rest kept.
#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "platform/files.h"
#include "tests/support/test_files.h"
#include "tools/pkgtool/index_signature.h"
#include "tools/pkgtool/server_index.h"

namespace {

using pkgtool::UpdateServerIndex;

// With empty input both the list section and the package section are created. Every line ends in
// CRLF, and PocetPriloh holds the part count passed in, here 0.
TEST(ServerIndex, NewFileGetsTheListAndTheSection) {
  EXPECT_EQ(UpdateServerIndex("", "UpgKelmUpdt2202", "2.2.0.2", 0),
            "[UPGRADE]\r\nUpgKelmUpdt2202\r\n\r\n[UpgKelmUpdt2202]\r\nBuild=2.2.0.2\r\nPocetPriloh=0\r\n");
}

TEST(ServerIndex, ExistingPackageIsUpdatedInPlace) {
  const std::string before =
      "; server index\r\n[UPGRADE]\r\nUpgKelmUpdt2201\r\nupgkelmupdt2202\r\n\r\n[UpgKelmUpdt2201]\r\nBuild=2.2.0.1\r\n"
      "\r\n[UPGKELMUPDT2202]\r\n build = 2.2.0.0\r\nPopis=text\r\n";
  EXPECT_EQ(UpdateServerIndex(before, "UpgKelmUpdt2202", "2.2.0.2", 3),
            "; server index\r\n[UPGRADE]\r\nUpgKelmUpdt2201\r\nupgkelmupdt2202\r\n\r\n[UpgKelmUpdt2201]\r\nBuild=2.2.0.1\r\n"
            "\r\n[UPGKELMUPDT2202]\r\nBuild=2.2.0.2\r\nPopis=text\r\nPocetPriloh=3\r\n");
}

TEST(ServerIndex, NewPackageJoinsTheEndOfTheList) {
  // The input uses bare "\n"; the expected output uses "\r\n" throughout, so line ends are
  // normalised on the way through.
  const std::string before = "[UPGRADE]\nA1\n\n[A1]\nBuild=1\nPocetPriloh=0\n";
  // A2 goes right after A1, the last list entry, before the blank line. Its section is appended at
  // the end after a blank line.
  EXPECT_EQ(UpdateServerIndex(before, "A2", "2", 1),
            "[UPGRADE]\r\nA1\r\nA2\r\n\r\n[A1]\r\nBuild=1\r\nPocetPriloh=0\r\n\r\n[A2]\r\nBuild=2\r\nPocetPriloh=1\r\n");
}

// Republishing replaces the file keys in place; a client reads them by file.
TEST(ServerIndex, FileCheckKeysGoIntoThePackageSection) {
  // The keys are one Size/SHA256 pair per file: the first file takes the ".exe" suffix and the
  // second ".001". Size is the byte length: 3 for "abc" and 0 for "".
  const auto keys = pkgtool::FileCheckKeys({"abc", ""});
  // The existing Size.exe=1 is overwritten in place with 3. Keys the section lacks are appended
  // after PocetPriloh, Size before SHA256 for each file.
  EXPECT_EQ(UpdateServerIndex("[UPGRADE]\r\nA1\r\n[A1]\r\nBuild=0\r\nSize.exe=1\r\n", "A1", "1", 1, keys),
            "[UPGRADE]\r\nA1\r\n[A1]\r\nBuild=1\r\nSize.exe=3\r\nPocetPriloh=1\r\n"
            "SHA256.exe=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\r\nSize.001=0\r\n"
            "SHA256.001=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\r\n");
}

TEST(ServerIndex, KeyFileSignsIndexesThatItsPublicKeyVerifies) {
  const test::TempFolder folder("pkgtool_keys");
  const std::string keyFile = (folder.Path() / "release.key").string();
  std::string publicText, error, privateKey, signatureFile;
  // The private key goes to the file; the public key comes back as Base64 text in publicText.
  ASSERT_TRUE(pkgtool::MakeKeyFile(keyFile, publicText, error)) << error;
  std::string publicKey, signature;
  ASSERT_TRUE(platform::crypto::Base64Decode(publicText, publicKey));

  // A key file is never overwritten.
  std::string again;
  // A second call on a path that already exists fails.
  EXPECT_FALSE(pkgtool::MakeKeyFile(keyFile, again, error));
  ASSERT_TRUE(pkgtool::ReadPrivateKeyFile(keyFile, privateKey, error)) << error;

  const std::string index = "[UPGRADE]\r\nA1\r\n";
  // The signature file text is Base64, and it signs exactly the index bytes passed in.
  ASSERT_TRUE(pkgtool::IndexSignatureFile(privateKey, index, signatureFile, error)) << error;
  ASSERT_TRUE(platform::crypto::Base64Decode(signatureFile, signature));
  EXPECT_TRUE(platform::crypto::Verify(publicKey, index, signature));
  // One appended line is enough to make verification fail.
  EXPECT_FALSE(platform::crypto::Verify(publicKey, index + "A2\r\n", signature));

  platform::WriteWholeFile(keyFile, "not a key\r\n");
  EXPECT_FALSE(pkgtool::ReadPrivateKeyFile(keyFile, privateKey, error));
}

// The client reads the last section of a name and the last copy of a key in it: those are the ones changed.
TEST(ServerIndex, RepeatedKeyOrSectionChangesTheCopyTheClientReads) {
  const std::string before =
      "[UPGRADE]\r\nA1\r\n[A1]\r\nBuild=1\r\nPocetPriloh=0\r\nBUILD=0.9\r\n[a1]\r\nPocetPriloh=1\r\npocetpriloh=2\r\n";
  // [A1] and [a1] count as the same section, and only the last one, [a1], is edited. Its last copy
  // "pocetpriloh=2" becomes PocetPriloh=4, and Build, which [a1] lacks, is appended. Build=1 and
  // BUILD=0.9 in the first copy stay.
  EXPECT_EQ(UpdateServerIndex(before, "A1", "3", 4),
            "[UPGRADE]\r\nA1\r\n[A1]\r\nBuild=1\r\nPocetPriloh=0\r\nBUILD=0.9\r\n[a1]\r\nPocetPriloh=1\r\nPocetPriloh=4\r\n"
            "Build=3\r\n");
}

}  // namespace
