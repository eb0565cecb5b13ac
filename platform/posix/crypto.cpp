// Hashes and signatures through OpenSSL (native build).
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>

#include "platform/crypto.h"

namespace platform::crypto {
namespace {

// The size of one P-256 coordinate, of the secret scalar, and of each of the two signature halves
// r and s.
constexpr size_t kCoordinateSize = 32;
// OpenSSL's name for the NIST P-256 curve.
constexpr char kCurveName[] = "prime256v1";

// Turns an OpenSSL free function into a unique_ptr deleter, so that every object is released on
// each early return.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PKeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Number = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;
using EcdsaSignature = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;
// Releases buffers that OpenSSL allocated itself, such as the DER output of i2d_ECDSA_SIG.
struct OpenSslFree {
  void operator()(unsigned char* p) const { OPENSSL_free(p); }
};

const unsigned char* Bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Takes the oldest error in this thread's OpenSSL queue and removes it from the queue.
std::string OpenSslError(const char* what) {
  char text[256];
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  return std::string(what) + ": " + text;
}

// point: 0x04, X, Y; secret: d or empty for a public key alone. Null for a malformed key or a point
// that is not on the curve.
PKey MakeKey(std::string_view point, std::string_view secret) {
  ParamBuilder builder(OSSL_PARAM_BLD_new());
  if (!builder) return nullptr;
  Number d;
  if (!secret.empty()) d.reset(BN_bin2bn(Bytes(secret), static_cast<int>(secret.size()), nullptr));
  // A length of 0 lets OpenSSL measure the curve name itself.
  if (!OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0) ||
      !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) ||
      (!secret.empty() && (!d || !OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d.get()))))
    return nullptr;
  Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  PKeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  EVP_PKEY* key = nullptr;
  // The secret decides the selection: a public key alone for Verify, or a key pair for Sign.
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) <= 0 ||
      EVP_PKEY_fromdata(context.get(), &key, secret.empty() ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR,
                        params.get()) <= 0)
    return nullptr;
  return PKey(key);
}

}  // namespace

// Gives the 32 raw digest bytes, or an empty string on failure. A real digest is never empty, so
// the empty string marks the failure.
std::string Sha256(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha256(), nullptr)) return std::string();
  return std::string(reinterpret_cast<char*>(digest), size);
}

// After a failed init or update, or after Finish, ok is false. Later calls then skip OpenSSL, and
// Finish gives an empty string.
struct Sha256Stream::State {
  DigestContext context{EVP_MD_CTX_new()};
  bool ok = false;
};

Sha256Stream::Sha256Stream() : state_(new State) {
  state_->ok = state_->context && EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr);
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Update(std::string_view data) {
  state_->ok = state_->ok && EVP_DigestUpdate(state_->context.get(), data.data(), data.size());
}

std::string Sha256Stream::Finish() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  bool ok = state_->ok && EVP_DigestFinal_ex(state_->context.get(), digest, &size);
  // A second Finish never touches the finalised context and gives an empty string.
  state_->ok = false;
  return ok ? std::string(reinterpret_cast<char*>(digest), size) : std::string();
}

bool GenerateKeyPair(KeyPair& keys, std::string& error) {
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurveName));
  if (!key) return error = OpenSslError("key generation"), false;
  unsigned char point[kPublicKeySize];
  size_t pointSize = 0;
  BIGNUM* d = nullptr;
  // The point must be the uncompressed form 0x04, X, Y at the full public key size. Any other form
  // is refused as an export failure.
  if (!EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &pointSize) ||
      pointSize != kPublicKeySize || point[0] != 0x04 ||
      !EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d))
    return error = OpenSslError("key export"), false;
  // Takes ownership of the BIGNUM that EVP_PKEY_get_bn_param allocated.
  Number secret(d);
  unsigned char scalar[kCoordinateSize];
  // Left-pads with zeros to 32 bytes; a scalar that fits in 31 bytes gets one leading zero. The
  // result is -1 if the scalar does not fit.
  if (BN_bn2binpad(secret.get(), scalar, sizeof scalar) != static_cast<int>(sizeof scalar))
    return error = "key export: secret too long", false;
  keys.publicKey.assign(reinterpret_cast<char*>(point), pointSize);
  // The private key is X, Y, d (64 + 32 = 96 bytes). Sign rebuilds the public point from it
  // without computing one.
  keys.privateKey = keys.publicKey.substr(1) + std::string(reinterpret_cast<char*>(scalar), sizeof scalar);
  return true;
}

bool Sign(std::string_view privateKey, std::string_view data, std::string& signature, std::string& error) {
  if (privateKey.size() != kPrivateKeySize) return error = "the private key is not 96 bytes", false;
  // Rebuilds 0x04, X, Y from the first 64 bytes and takes d from the last 32.
  PKey key = MakeKey("\x04" + std::string(privateKey.substr(0, 2 * kCoordinateSize)),
                     privateKey.substr(2 * kCoordinateSize));
  if (!key) return error = "the private key is not a P-256 key", false;
  DigestContext context(EVP_MD_CTX_new());
  size_t size = 0;
  // The first EVP_DigestSign has no buffer and only reports the largest DER size.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) <= 0 ||
      EVP_DigestSign(context.get(), nullptr, &size, Bytes(data), data.size()) <= 0)
    return error = OpenSslError("signing"), false;
  std::string der(size, '\0');
  // This call lowers size to the actual DER length. DER drops leading zero bytes, so it can be
  // shorter, and parsing uses size rather than der.size().
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(der.data()), &size, Bytes(data), data.size()) <= 0)
    return error = OpenSslError("signing"), false;
  const unsigned char* p = Bytes(der);
  EcdsaSignature parsed(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(size)));
  if (!parsed) return error = OpenSslError("signing"), false;
  unsigned char raw[kSignatureSize];
  // Turns the DER pair into fixed-width r then s, each padded to 32 bytes, as Verify expects.
  if (BN_bn2binpad(ECDSA_SIG_get0_r(parsed.get()), raw, kCoordinateSize) != kCoordinateSize ||
      BN_bn2binpad(ECDSA_SIG_get0_s(parsed.get()), raw + kCoordinateSize, kCoordinateSize) != kCoordinateSize)
    return error = "signing: value too long", false;
  signature.assign(reinterpret_cast<char*>(raw), sizeof raw);
  return true;
}

bool Verify(std::string_view publicKey, std::string_view data, std::string_view signature) {
  // Wrong sizes are refused before any OpenSSL call. Verify only answers true or false and gives
  // no reason.
  if (publicKey.size() != kPublicKeySize || signature.size() != kSignatureSize) return false;
  PKey key = MakeKey(publicKey, std::string_view());
  EcdsaSignature parsed(ECDSA_SIG_new());
  Number r(BN_bin2bn(Bytes(signature), kCoordinateSize, nullptr));
  Number s(BN_bin2bn(Bytes(signature) + kCoordinateSize, kCoordinateSize, nullptr));
  // ECDSA_SIG_set0 takes r and s only when it succeeds. So they are released from their Numbers
  // only after that; on failure the Numbers still free them.
  if (!key || !parsed || !r || !s || !ECDSA_SIG_set0(parsed.get(), r.get(), s.get())) return false;
  r.release();
  s.release();
  unsigned char* der = nullptr;
  // With *der null, i2d allocates the buffer. EVP_DigestVerify needs the DER form of the
  // signature.
  const int derSize = i2d_ECDSA_SIG(parsed.get(), &der);
  if (derSize <= 0) return false;
  std::unique_ptr<unsigned char, OpenSslFree> derOwner(der);
  DigestContext context(EVP_MD_CTX_new());
  // EVP_DigestVerify gives 1 for a valid signature, 0 for an invalid one and a negative value on
  // error; only 1 counts.
  return context && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) > 0 &&
         EVP_DigestVerify(context.get(), der, static_cast<size_t>(derSize), Bytes(data), data.size()) == 1;
}

}  // namespace platform::crypto
