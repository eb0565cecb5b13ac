// Hashes and signatures through CNG (bcrypt.dll).
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/crypto.h"

namespace platform::crypto {
namespace {

// Byte length of one P-256 coordinate, which the blob header's key size field holds; a public blob
// carries X then Y, and a private one carries X, Y and then the secret d.
constexpr ULONG kCoordinateSize = 32;

// Yields what followed by the status as eight hex digits; Sign passes an empty what to append the
// status to its own message.
std::string StatusText(const char* what, NTSTATUS status) {
  char text[64];
  std::snprintf(text, sizeof text, ": CNG status 0x%08lX", static_cast<unsigned long>(status));
  return what + std::string(text);
}

// Owns an opened CNG algorithm provider; a failed open leaves the handle null, so callers check
// status() before using get(), and the destructor closes only a handle that was opened.
class Algorithm {
 public:
  explicit Algorithm(LPCWSTR id) { status_ = BCryptOpenAlgorithmProvider(&handle_, id, nullptr, 0); }
  ~Algorithm() {
    if (handle_) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }
  NTSTATUS status() const { return status_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
  NTSTATUS status_;
};

// Owns a CNG key handle that out() lets an import or generate call fill; the key is destroyed when
// the object leaves scope.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_) BCryptDestroyKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  BCRYPT_KEY_HANDLE* out() { return &handle_; }
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// A key blob: the CNG header followed by the coordinates (and the secret for a private key).
std::vector<UCHAR> Blob(ULONG magic, std::string_view coordinates) {
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + coordinates.size());
  BCRYPT_ECCKEY_BLOB header{magic, kCoordinateSize};
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, coordinates.data(), coordinates.size());
  return blob;
}

// The blob is only read; the cast is there because the call's input pointer is not const.
NTSTATUS ImportKey(LPCWSTR blobType, const std::vector<UCHAR>& blob, const Algorithm& algorithm, Key& key) {
  return BCryptImportKeyPair(algorithm.get(), nullptr, blobType, key.out(), const_cast<UCHAR*>(blob.data()),
                             static_cast<ULONG>(blob.size()), 0);
}

}  // namespace

// Returns the 32-byte digest, or an empty string on any CNG failure, which is how Sign and Verify
// detect failure; empty data feeds no piece and still yields the digest of no bytes.
std::string Sha256(std::string_view data) {
  Algorithm algorithm(BCRYPT_SHA256_ALGORITHM);
  if (!BCRYPT_SUCCESS(algorithm.status())) return std::string();
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm.get(), &hash, nullptr, 0, nullptr, 0, 0))) return std::string();
  bool ok = true;
  // One call takes at most a ULONG of bytes.
  for (size_t at = 0; ok && at < data.size();) {
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(data.size() - at, 0x40000000));
    ok = BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + at)), piece, 0));
    at += piece;
  }
  std::string digest(kSha256Size, '\0');
  ok = ok && BCRYPT_SUCCESS(BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), kSha256Size, 0));
  // Freed on every path once created, whether hashing succeeded or not.
  BCryptDestroyHash(hash);
  return ok ? digest : std::string();
}

// The algorithm is declared first, so it is built before the hash object and outlives it; the
// stream's destructor frees the hash first.
struct Sha256Stream::State {
  Algorithm algorithm{BCRYPT_SHA256_ALGORITHM};
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;
};

// A provider or hash that cannot be created leaves ok false: Update then does nothing and Finish
// returns an empty string.
Sha256Stream::Sha256Stream() : state_(new State) {
  state_->ok = BCRYPT_SUCCESS(state_->algorithm.status()) &&
               BCRYPT_SUCCESS(BCryptCreateHash(state_->algorithm.get(), &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256Stream::~Sha256Stream() {
  if (state_->hash) BCryptDestroyHash(state_->hash);
}

void Sha256Stream::Update(std::string_view data) {
  for (size_t at = 0; state_->ok && at < data.size();) {
    const ULONG piece = static_cast<ULONG>(std::min<size_t>(data.size() - at, 0x40000000));
    state_->ok = BCRYPT_SUCCESS(
        BCryptHashData(state_->hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + at)), piece, 0));
    at += piece;
  }
}

// Finish works once: ok is cleared afterwards, so a later Update is ignored and a second Finish
// returns empty.
std::string Sha256Stream::Finish() {
  std::string digest(kSha256Size, '\0');
  bool ok = state_->ok &&
            BCRYPT_SUCCESS(BCryptFinishHash(state_->hash, reinterpret_cast<PUCHAR>(digest.data()), kSha256Size, 0));
  state_->ok = false;
  return ok ? digest : std::string();
}

// Generates a P-256 pair and exports the private blob, which holds the header and then X, Y and d;
// the private key kept is those 96 bytes, and the public key is 0x04 followed by X and Y, the
// uncompressed point.
bool GenerateKeyPair(KeyPair& keys, std::string& error) {
  Algorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  // The comma expression stores the message and returns false.
  if (!BCRYPT_SUCCESS(algorithm.status())) return error = StatusText("ECDSA P-256", algorithm.status()), false;
  Key key;
  NTSTATUS status = BCryptGenerateKeyPair(algorithm.get(), key.out(), 256, 0);
  if (BCRYPT_SUCCESS(status)) status = BCryptFinalizeKeyPair(key.get(), 0);
  if (!BCRYPT_SUCCESS(status)) return error = StatusText("key generation", status), false;
  UCHAR blob[sizeof(BCRYPT_ECCKEY_BLOB) + kPrivateKeySize];
  ULONG size = 0;
  status = BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob, sizeof blob, &size, 0);
  if (!BCRYPT_SUCCESS(status)) return error = StatusText("key export", status), false;
  // A shorter blob would leave part of the private key buffer unfilled.
  if (size != sizeof blob) return error = "key export: unexpected blob size", false;
  keys.privateKey.assign(reinterpret_cast<char*>(blob) + sizeof(BCRYPT_ECCKEY_BLOB), kPrivateKeySize);
  keys.publicKey = "\x04" + keys.privateKey.substr(0, 2 * kCoordinateSize);
  return true;
}

// Takes the 96-byte private key that GenerateKeyPair makes, hashes data with SHA-256 and signs the
// digest, giving a fixed-size signature of r followed by s.
bool Sign(std::string_view privateKey, std::string_view data, std::string& signature, std::string& error) {
  if (privateKey.size() != kPrivateKeySize) return error = "the private key is not 96 bytes", false;
  Algorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  if (!BCRYPT_SUCCESS(algorithm.status())) return error = StatusText("ECDSA P-256", algorithm.status()), false;
  Key key;
  NTSTATUS status = ImportKey(BCRYPT_ECCPRIVATE_BLOB, Blob(BCRYPT_ECDSA_PRIVATE_P256_MAGIC, privateKey), algorithm, key);
  if (!BCRYPT_SUCCESS(status)) return error = "the private key is not a P-256 key" + StatusText("", status), false;
  std::string digest = Sha256(data);
  if (digest.empty()) return error = "SHA-256 failed", false;
  UCHAR raw[kSignatureSize];
  ULONG size = 0;
  status = BCryptSignHash(key.get(), nullptr, reinterpret_cast<PUCHAR>(digest.data()), kSha256Size, raw, sizeof raw,
                          &size, 0);
  if (!BCRYPT_SUCCESS(status)) return error = StatusText("signing", status), false;
  if (size != sizeof raw) return error = "signing: unexpected signature size", false;
  signature.assign(reinterpret_cast<char*>(raw), sizeof raw);
  return true;
}

// Accepts only a 0x04-prefixed uncompressed key and a signature of the exact size, and returns
// false with no reason otherwise; the prefix is dropped to build the public blob of X and Y.
bool Verify(std::string_view publicKey, std::string_view data, std::string_view signature) {
  if (publicKey.size() != kPublicKeySize || publicKey[0] != '\x04' || signature.size() != kSignatureSize) return false;
  Algorithm algorithm(BCRYPT_ECDSA_P256_ALGORITHM);
  Key key;
  if (!BCRYPT_SUCCESS(algorithm.status()) ||
      !BCRYPT_SUCCESS(ImportKey(BCRYPT_ECCPUBLIC_BLOB, Blob(BCRYPT_ECDSA_PUBLIC_P256_MAGIC, publicKey.substr(1)),
                                algorithm, key)))
    return false;
  std::string digest = Sha256(data);
  // A copy, since the verify call takes a non-const pointer.
  std::string raw(signature);
  return !digest.empty() &&
         BCRYPT_SUCCESS(BCryptVerifySignature(key.get(), nullptr, reinterpret_cast<PUCHAR>(digest.data()),
                                              kSha256Size, reinterpret_cast<PUCHAR>(raw.data()), kSignatureSize, 0));
}

}  // namespace platform::crypto
