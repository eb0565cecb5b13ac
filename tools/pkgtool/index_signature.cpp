#include "tools/pkgtool/index_signature.h"

#include "platform/crypto.h"
#include "platform/files.h"
#include "upgrade_layout/index_checks.h"

namespace pkgtool {

namespace crypto = platform::crypto;

IndexKeys FileCheckKeys(const std::vector<std::string>& files) {
  IndexKeys keys;
  for (size_t n = 0; n < files.size(); ++n) {
    keys.emplace_back(pkgstatus::FileSizeKey(static_cast<int>(n)), std::to_string(files[n].size()));
    keys.emplace_back(pkgstatus::FileHashKey(static_cast<int>(n)), crypto::HexLower(crypto::Sha256(files[n])));
  }
  return keys;
}

bool MakeKeyFile(const std::string& privateKeyPath, std::string& publicKeyText, std::string& error) {
  if (platform::FileExists(privateKeyPath) || platform::DirectoryExists(privateKeyPath))
    return error = "\"" + privateKeyPath + "\" exists already; a key file is never overwritten", false;
  crypto::KeyPair keys;
  if (!crypto::GenerateKeyPair(keys, error)) return false;
  platform::SystemError writeError;
  if (!platform::WriteWholeFile(privateKeyPath, crypto::Base64Encode(keys.privateKey) + "\r\n", &writeError))
    return error = "cannot write \"" + privateKeyPath + "\": " + writeError.text, false;
  publicKeyText = crypto::Base64Encode(keys.publicKey);
  return true;
}

bool ReadPrivateKeyFile(const std::string& privateKeyPath, std::string& privateKey, std::string& error) {
  std::string text;
  platform::SystemError readError;
  if (!platform::ReadWholeFile(privateKeyPath, text, &readError))
    return error = "cannot read \"" + privateKeyPath + "\": " + readError.text, false;
  if (!crypto::Base64Decode(text, privateKey) || privateKey.size() != crypto::kPrivateKeySize)
    return error = "\"" + privateKeyPath + "\" is not a private key file of this tool", false;
  return true;
}

bool IndexSignatureFile(const std::string& privateKey, const std::string& indexBytes, std::string& fileText,
                        std::string& error) {
  std::string signature;
  if (!crypto::Sign(privateKey, indexBytes, signature, error)) return false;
  fileText = crypto::Base64Encode(signature) + "\r\n";
  return true;
}

}  // namespace pkgtool
