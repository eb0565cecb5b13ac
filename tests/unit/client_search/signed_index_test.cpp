// The signed-index check without a window: which index the signed bytes say they are, how fresh, and
// by which key; and the format's own pieces (the signature line, times, the key list).
#include <gtest/gtest.h>

#include "client/signed_index.h"
#include "platform/crypto.h"
#include "upgrade_layout/index_checks.h"

namespace client {
namespace {

namespace crypto = platform::crypto;

// A fixed instant instead of the clock makes the expiry cases exact: kNow + 1 still passes, while
// an expiry equal to kNow is already refused.
constexpr int64_t kNow = 1797000000;  // 2026-12-11

crypto::KeyPair NewKeys() {
  crypto::KeyPair keys;
  std::string error;
  EXPECT_TRUE(crypto::GenerateKeyPair(keys, error)) << error;
  return keys;
}

// An index as the packaging tool signs it.
std::string Signed(const crypto::KeyPair& keys, const std::string& publication,
                   const std::string& body = "[UPGRADE]\r\nUpgKelmUpdt2202\r\n\r\n[UpgKelmUpdt2202]\r\nBuild=2.2.0.2\r\n") {
  // The publication fields get their own section after the body, and the signature covers body and
  // fields together.
  const std::string bytes = body + "\r\n[Publication]\r\n" + publication;
  std::string signature, error;
  EXPECT_TRUE(crypto::Sign(keys.privateKey, bytes, signature, error)) << error;
  return pkgstatus::JoinSignedIndex(bytes, signature);
}

// The expiry goes through the same formatter the client parses with, so these cases test verdicts
// rather than the time format, which the last test covers.
std::string Fields(const std::string& name, int64_t number, int64_t expires) {
  return "Name=" + name + "\r\nNumber=" + std::to_string(number) + "\r\nExpires=" + pkgstatus::FormatUtcTime(expires) +
         "\r\n";
}

TEST(SignedIndex, VerdictsOnNameNumberExpiryAndSignature) {
  const crypto::KeyPair keys = NewKeys(), next = NewKeys(), foreign = NewKeys();
  const std::string key = crypto::Base64Encode(keys.publicKey);
  const std::string bothKeys = key + " ; " + crypto::Base64Encode(next.publicKey);
  const std::string good = Signed(keys, Fields("upgkelmupdt.ini", 7, kNow + 3600));
  std::string changed = good;
  // Inserts a whole line ahead of the signed Build line after signing, leaving the signature line
  // in place. The bytes no longer match, so the verdict must be SignatureInvalid, not
  // SignatureMissing.
  changed.insert(changed.find("Build=2.2.0.2"), "Build=2.2.0.9\r\n");
  struct Case {
    const char* name;
    std::string setting, asked, bytes;
    int64_t highest;
    IndexVerdict verdict;
  } cases[] = {
      {"accepted", key, "upgkelmupdt.ini", good, 0, IndexVerdict::Accepted},
      {"asked in other case", key, "UpgKelmUpdt.ini", good, 0, IndexVerdict::Accepted},
      {"same number again", key, "upgkelmupdt.ini", good, 7, IndexVerdict::Accepted},
      {"new key of two", bothKeys, "upgkelmupdt.ini", Signed(next, Fields("upgkelmupdt.ini", 7, kNow + 1)), 0,
       IndexVerdict::Accepted},
      {"old key of two", bothKeys, "upgkelmupdt.ini", good, 0, IndexVerdict::Accepted},
      {"module's index for the client's", key, "upgkelmupdt.ini", Signed(keys, Fields("upgkelmmzdy.ini", 9, kNow + 60)),
       0, IndexVerdict::WrongName},
      {"another customer's individual index", key, "upgkelmmzdyabc.ini",
       Signed(keys, Fields("upgkelmmzdyxyz.ini", 9, kNow + 60)), 0, IndexVerdict::WrongName},
      {"the general index for an individual one", key, "upgkelmmzdyabc.ini",
       Signed(keys, Fields("upgkelmmzdy.ini", 9, kNow + 60)), 0, IndexVerdict::WrongName},
      {"replayed older index", key, "upgkelmupdt.ini", good, 8, IndexVerdict::Replayed},
      {"expired", key, "upgkelmupdt.ini", Signed(keys, Fields("upgkelmupdt.ini", 7, kNow)), 0, IndexVerdict::Expired},
      {"no fields", key, "upgkelmupdt.ini", Signed(keys, ""), 0, IndexVerdict::FieldsMissing},
      {"no name", key, "upgkelmupdt.ini", Signed(keys, "Number=1\r\nExpires=2030-01-01T00:00:00Z\r\n"), 0,
       IndexVerdict::FieldsMissing},
      {"number not a number", key, "upgkelmupdt.ini",
       Signed(keys, "Name=upgkelmupdt.ini\r\nNumber=-3\r\nExpires=2030-01-01T00:00:00Z\r\n"), 0,
       IndexVerdict::FieldsMissing},
      {"expiry not a time", key, "upgkelmupdt.ini",
       Signed(keys, "Name=upgkelmupdt.ini\r\nNumber=3\r\nExpires=1.1.2030\r\n"), 0, IndexVerdict::FieldsMissing},
      {"unsigned", key, "upgkelmupdt.ini", "[UPGRADE]\r\n", 0, IndexVerdict::SignatureMissing},
      {"signature line not last", key, "upgkelmupdt.ini", good + "[X]\r\n", 0, IndexVerdict::SignatureMissing},
      {"line added after signing", key, "upgkelmupdt.ini", changed, 0, IndexVerdict::SignatureInvalid},
      {"foreign key", key, "upgkelmupdt.ini", Signed(foreign, Fields("upgkelmupdt.ini", 7, kNow + 60)), 0,
       IndexVerdict::SignatureInvalid},
      {"key setting broken", key.substr(4), "upgkelmupdt.ini", good, 0, IndexVerdict::PublicKeyInvalid},
      {"second key broken", key + ";abc", "upgkelmupdt.ini", good, 0, IndexVerdict::PublicKeyInvalid},
  };
  // Each case's highest is the number accepted before: 7 again still passes, while 8 turns number
  // 7 into a replay.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IndexCheck check = CheckSignedIndex(c.setting, c.asked, c.bytes, c.highest, kNow);
    EXPECT_EQ(check.verdict, c.verdict);
    // Every accepted case is signed with number 7. The returned text is the signed part without
    // its signature line, and any refusal returns no text at all.
    if (c.verdict == IndexVerdict::Accepted) {
      EXPECT_EQ(check.signedText, pkgstatus::SplitSignedIndex(c.bytes).signedBytes);
      EXPECT_EQ(check.number, 7);
    } else {
      EXPECT_EQ(check.signedText, "");
    }
  }
}

TEST(SignedIndex, SignatureLineIsTheLastLineAndCoversEverythingBefore) {
  // The 64 bytes are arbitrary, since only the encoding and placement of the line are checked
  // here, not verification.
  const std::string signature(64, 'S');
  const std::string file = pkgstatus::JoinSignedIndex("[UPGRADE]\r\nP1\r\n", signature);
  EXPECT_EQ(file, "[UPGRADE]\r\nP1\r\n;Signature=" + crypto::Base64Encode(signature) + "\r\n");
  // The file with its last CRLF dropped, and with two empty lines appended, must split the same
  // way, so trailing line ends do not matter.
  for (const std::string& served : {file, file.substr(0, file.size() - 2), file + "\r\n\r\n"}) {
    const pkgstatus::SignedIndexParts parts = pkgstatus::SplitSignedIndex(served);
    EXPECT_TRUE(parts.hasSignatureLine);
    EXPECT_EQ(parts.signedBytes, "[UPGRADE]\r\nP1\r\n");
    EXPECT_EQ(parts.signature, crypto::Base64Encode(signature));
  }
  // A signature line needs a line before it, and a leading space makes a line no signature line.
  EXPECT_FALSE(pkgstatus::SplitSignedIndex(";Signature=abc").hasSignatureLine);  // no line before it
  EXPECT_FALSE(pkgstatus::SplitSignedIndex("[UPGRADE]\r\n ;Signature=abc\r\n").hasSignatureLine);
}

TEST(SignedIndex, UtcTimesAndPublicKeyLists) {
  struct TimeCase {
    int64_t seconds;
    const char* text;
  } times[] = {{0, "1970-01-01T00:00:00Z"},
               {951782400, "2000-02-29T00:00:00Z"},
               {1797000000, "2026-12-11T14:40:00Z"},
               {4102444799, "2099-12-31T23:59:59Z"}};
  // Each value must format to its text and parse back to the same seconds, covering the start of
  // the count, a leap day and a last second.
  for (const TimeCase& t : times) {
    EXPECT_EQ(pkgstatus::FormatUtcTime(t.seconds), t.text);
    int64_t parsed = -1;
    EXPECT_TRUE(pkgstatus::ParseUtcTime(t.text, parsed)) << t.text;
    EXPECT_EQ(parsed, t.seconds) << t.text;
  }
  int64_t ignored = 0;
  // Each of these is refused: days that do not exist, hour 24, a space instead of T, a missing Z,
  // a one-digit month and empty text.
  for (const char* bad : {"2027-02-29T00:00:00Z", "2027-04-31T00:00:00Z", "2027-01-01T24:00:00Z", "2027-01-01 00:00:00Z",
                          "2027-01-01T00:00:00", "2027-1-01T00:00:00Z", ""})
    EXPECT_FALSE(pkgstatus::ParseUtcTime(bad, ignored)) << bad;
  // Semicolons and whitespace both separate keys, runs of them collapse and empty pieces are
  // dropped, so text of separators only gives an empty list.
  EXPECT_EQ(pkgstatus::SplitPublicKeys(" A1;B2  C3 ;; "), (std::vector<std::string>{"A1", "B2", "C3"}));
  EXPECT_TRUE(pkgstatus::SplitPublicKeys(" ; ").empty());
}

}  // namespace
}  // namespace client
