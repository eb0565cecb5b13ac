// The system's hashes and signatures behind platform/crypto.h: the same results natively (OpenSSL) and
// under Wine (CNG).
#include <gtest/gtest.h>

#include <string>

#include "platform/crypto.h"

namespace crypto = platform::crypto;

namespace {

std::string FromBase64(const std::string& text) {
  std::string bytes;
  EXPECT_TRUE(crypto::Base64Decode(text, bytes)) << text;
  return bytes;
}

TEST(Crypto, Sha256KnownAnswers) {
  struct Case {
    std::string message, hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(crypto::HexLower(crypto::Sha256(c.message)), c.hex) << c.message.size();
}

TEST(Crypto, Sha256InPiecesEqualsTheWhole) {
  std::string data(1000003, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + i / 7);
  for (size_t piece : {size_t{1}, size_t{64}, size_t{65537}, data.size()}) {
    SCOPED_TRACE(piece);
    crypto::Sha256Stream stream;
    for (size_t at = 0; at < data.size(); at += piece) stream.Update(std::string_view(data).substr(at, piece));
    EXPECT_EQ(crypto::HexLower(stream.Finish()), crypto::HexLower(crypto::Sha256(data)));
  }
  crypto::Sha256Stream empty;
  EXPECT_EQ(crypto::HexLower(empty.Finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Crypto, Base64RoundTripAndRefusals) {
  for (const std::string& bytes : {std::string(), std::string("f"), std::string("fo"), std::string("foo"),
                                  std::string("foob"), std::string("\0\xff\x80", 3)}) {
    std::string back;
    ASSERT_TRUE(crypto::Base64Decode(" " + crypto::Base64Encode(bytes) + "\r\n", back));
    EXPECT_EQ(back, bytes);
  }
  EXPECT_EQ(crypto::Base64Encode("foob"), "Zm9vYg==");
  std::string out;
  for (const char* bad : {"Zm9", "Zm9v!A==", "Zg=a", "Z===", "Zh==", "Zm9=Zm9v", "Zm 9v"})
    EXPECT_FALSE(crypto::Base64Decode(bad, out)) << bad;
}

TEST(Crypto, SignedBytesVerifyOnlyWithTheirKey) {
  crypto::KeyPair keys, other;
  std::string error;
  ASSERT_TRUE(crypto::GenerateKeyPair(keys, error)) << error;
  ASSERT_TRUE(crypto::GenerateKeyPair(other, error)) << error;
  ASSERT_EQ(keys.publicKey.size(), crypto::kPublicKeySize);
  ASSERT_EQ(keys.privateKey.size(), crypto::kPrivateKeySize);
  EXPECT_EQ(keys.publicKey[0], '\x04');
  EXPECT_NE(keys.privateKey, other.privateKey);

  const std::string index = "[UPGRADE]\r\nUpgKelmwage2203\r\n";
  std::string signature;
  ASSERT_TRUE(crypto::Sign(keys.privateKey, index, signature, error)) << error;
  ASSERT_EQ(signature.size(), crypto::kSignatureSize);
  EXPECT_TRUE(crypto::Verify(keys.publicKey, index, signature));

  std::string flipped = signature;
  flipped[40] ^= 1;
  std::string offCurve = keys.publicKey;
  offCurve[64] ^= 1;
  EXPECT_FALSE(crypto::Verify(keys.publicKey, index + " ", signature));
  EXPECT_FALSE(crypto::Verify(keys.publicKey, index, flipped));
  EXPECT_FALSE(crypto::Verify(other.publicKey, index, signature));
  EXPECT_FALSE(crypto::Verify(offCurve, index, signature));
  EXPECT_FALSE(crypto::Verify(keys.publicKey.substr(1), index, signature));
  EXPECT_FALSE(crypto::Verify(keys.publicKey, index, signature.substr(1)));
  EXPECT_FALSE(crypto::Verify(keys.publicKey, index, std::string(crypto::kSignatureSize, '\0')));
  EXPECT_FALSE(crypto::Sign(keys.privateKey.substr(1), index, signature, error));
}

// A signature made by an independent tool (the OpenSSL command line, DER converted to r and s), so that
// both builds are held to the same encodings.
TEST(Crypto, VerifiesASignatureOfAnotherTool) {
  const std::string publicKey =
      FromBase64("BFbnvftX68OWiuwiYebvThSvulNcpWhX6Xg43wuxc8qDYjW+srqSh1NQB3NMzHCYs0zmLryyQ9M/lrK/fKdOMho=");
  const std::string signature =
      FromBase64("2sWNa5PyWZhpC7hDyvOiJyqI/hwhSNF9R5n05sWDrEodfxVfSlJ8dzLTz2+WbZpQV+GZJyOXWBGEEGw+p6KAmQ==");
  EXPECT_TRUE(crypto::Verify(publicKey, "[UPGRADE]\r\nUpgKelmwage2203\r\n", signature));
  EXPECT_FALSE(crypto::Verify(publicKey, "[UPGRADE]\r\nUpgKelmwage2204\r\n", signature));
}

}  // namespace
