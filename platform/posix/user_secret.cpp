#include "platform/user_secret.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {
namespace {

constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

std::string KeyFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return std::string(config) + "/zorvo";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/zorvo";
}

bool ReadKey(const std::string& path, unsigned char* key) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n = read(fd, key, kKeySize);
  close(fd);
  return n == static_cast<ssize_t>(kKeySize);
}

// The user's key, made on first use with the user's rights only.
bool UserKey(unsigned char* key, bool create, std::string& error) {
  const std::string folder = KeyFolder(), path = folder + "/user.key";
  if (ReadKey(path, key)) return true;
  if (!create) return error = "no key for this user in " + path, false;
  mkdir((folder.substr(0, folder.rfind('/'))).c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  if (RAND_bytes(key, kKeySize) != 1) return error = "no random bytes for a key", false;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Another process made it meanwhile: that one counts.
    if (errno == EEXIST && ReadKey(path, key)) return true;
    return error = path + ": " + std::strerror(errno), false;
  }
  bool written = write(fd, key, kKeySize) == static_cast<ssize_t>(kKeySize);
  close(fd);
  if (!written) unlink(path.c_str());
  return written || (error = path + ": the key could not be written", false);
}

}  // namespace

bool ProtectForUser(std::string_view secret, std::string& sealed, std::string& error) {
  unsigned char key[kKeySize], nonce[kNonceSize], tag[kTagSize];
  if (!UserKey(key, true, error)) return false;
  if (RAND_bytes(nonce, kNonceSize) != 1) return error = "no random bytes for a nonce", false;
  Context context(EVP_CIPHER_CTX_new());
  std::string cipher(secret.size(), '\0');
  int length = 0, last = 0;
  if (!context || !EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key, nonce) ||
      !EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(cipher.data()), &length,
                         reinterpret_cast<const unsigned char*>(secret.data()), static_cast<int>(secret.size())) ||
      !EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(cipher.data()) + length, &last) ||
      !EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag))
    return error = "encryption failed", false;
  sealed.assign(reinterpret_cast<char*>(nonce), kNonceSize);
  sealed += cipher;
  sealed.append(reinterpret_cast<char*>(tag), kTagSize);
  return true;
}

bool UnprotectForUser(std::string_view sealed, std::string& secret, std::string& error) {
  unsigned char key[kKeySize];
  if (sealed.size() < kNonceSize + kTagSize) return error = "the protected data is too short", false;
  if (!UserKey(key, false, error)) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  const size_t size = sealed.size() - kNonceSize - kTagSize;
  std::string plain(size, '\0');
  std::string tag(sealed.substr(sealed.size() - kTagSize));
  Context context(EVP_CIPHER_CTX_new());
  int length = 0, last = 0;
  if (!context || !EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key, bytes) ||
      !EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, bytes + kNonceSize,
                         static_cast<int>(size)) ||
      !EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) ||
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &last) != 1)
    return error = "the protected data is not this user's or was changed", false;
  secret = plain;
  return true;
}

}  // namespace platform
