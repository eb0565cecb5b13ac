/*
 * Provides the key and checksum pieces the tool puts into a server index: size and SHA-256 entries
 * per published file, creation and reading of the base64 private key file, derivation of the
 * public key, and the text of the detached signature file.
 */
#include "tools/pkgtool/index_signature.h"

#include "platform/crypto.h"
#include "platform/files.h"
#include "upgrade_layout/index_checks.h"

namespace pkgtool {

namespace crypto = platform::crypto;

IndexKeys FileCheckKeys(const std::vector<std::string>& files) {
  IndexKeys keys;
  // File n gets a size key and a hash key numbered n, so entry 0 is the program and the parts
  // follow; the hash is lower-case hex.
  for (size_t n = 0; n < files.size(); ++n) {
    keys.emplace_back(pkgstatus::FileSizeKey(static_cast<int>(n)), std::to_string(files[n].size()));
    keys.emplace_back(pkgstatus::FileHashKey(static_cast<int>(n)), crypto::HexLower(crypto::Sha256(files[n])));
  }
  return keys;
}

bool MakeKeyFile(const std::string& privateKeyPath, std::string& publicKeyText, std::string& error) {
  crypto::KeyPair keys;
  if (!crypto::GenerateKeyPair(keys, error)) return false;
  platform::SystemError writeError;
  // Both "exists" error codes are reported as a name clash; any other failure reports the system's
  // text.
  if (!platform::WritePrivateFile(privateKeyPath, crypto::Base64Encode(keys.privateKey) + "\r\n", &writeError)) {
    if (writeError.code == platform::kErrorFileExists || writeError.code == platform::kErrorAlreadyExists)
      return error = "\"" + privateKeyPath + "\" exists already (a file, a folder or a link); a key file is "
                     "never overwritten nor written through a link", false;
    return error = "cannot write \"" + privateKeyPath + "\": " + writeError.text, false;
  }
  // publicKeyText is set only after the private key file was written.
  publicKeyText = crypto::Base64Encode(keys.publicKey);
  return true;
}

bool ReadPrivateKeyFile(const std::string& privateKeyPath, std::string& privateKey, std::string& error) {
  std::string text;
  platform::SystemError readError;
  if (!platform::ReadWholeFile(privateKeyPath, text, &readError))
    return error = "cannot read \"" + privateKeyPath + "\": " + readError.text, false;
  // Text whose decoded length is not kPrivateKeySize is refused as not a key of this tool.
  if (!crypto::Base64Decode(text, privateKey) || privateKey.size() != crypto::kPrivateKeySize)
    return error = "\"" + privateKeyPath + "\" is not a private key file of this tool", false;
  return true;
}

std::string PublicKeyOf(const std::string& privateKey) {
  // The private key holds X and Y before d; the public key is the uncompressed point 0x04, X, Y.
  return '\x04' + privateKey.substr(0, crypto::kPublicKeySize - 1);
}

bool IndexSignatureFile(const std::string& privateKey, const std::string& indexBytes, std::string& fileText,
                        std::string& error) {
  std::string signature;
  if (!crypto::Sign(privateKey, indexBytes, signature, error)) return false;
  // One line: the base64 signature followed by CRLF.
  fileText = crypto::Base64Encode(signature) + "\r\n";
  return true;
}

}  // namespace pkgtool
