#pragma once
// Hashes and signatures from the system's cryptography (CNG on Windows, OpenSSL natively).
//
// Encodings, the same in both builds:
//   SHA-256          32 raw bytes; HexLower gives the 64-character text the server index carries.
//   public key       65 bytes: 0x04, X, Y (the uncompressed P-256 point); settings hold it in base64.
//   private key      96 bytes: X, Y and the secret scalar d, 32 bytes each, big-endian; kept in base64.
//   signature        64 bytes: r and s, 32 bytes each, big-endian; signature files hold it in base64.
// A signature is ECDSA P-256 over the SHA-256 of the signed bytes.
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class File;
}

namespace platform::crypto {

constexpr size_t kSha256Size = 32;
constexpr size_t kPublicKeySize = 65;
constexpr size_t kPrivateKeySize = 96;
constexpr size_t kSignatureSize = 64;

// Empty when the system's hash fails (it does not on a working system).
std::string Sha256(std::string_view data);

// SHA-256 of data that comes in pieces (a file read or received in blocks).
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;
  void Update(std::string_view data);
  // The 32 bytes, or empty when the system's hash failed; the stream is used up.
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The SHA-256 of what is left to read in an open file into digest (empty when the system's hash
// failed); false when a read fails (the file's LastError says why).
bool Sha256OfFile(File& file, std::string& digest);

struct KeyPair {
  std::string publicKey, privateKey;
};
// False with a text in error when the system cannot make a key.
bool GenerateKeyPair(KeyPair& keys, std::string& error);
bool Sign(std::string_view privateKey, std::string_view data, std::string& signature, std::string& error);
// True only for a signature of exactly these bytes by the holder of that public key; any malformed
// key or signature gives false.
bool Verify(std::string_view publicKey, std::string_view data, std::string_view signature);

std::string HexLower(std::string_view bytes);
std::string Base64Encode(std::string_view bytes);
// False for anything that is not canonical base64 (blanks around it are allowed).
bool Base64Decode(std::string_view text, std::string& bytes);

}  // namespace platform::crypto
