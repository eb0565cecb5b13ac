#pragma once
// What the packaging tool adds to make an index trustworthy: the size and SHA-256 keys of a package's
// files, the signing key pair and the signature file beside the index (formats in
// upgrade_layout/index_checks.h and platform/crypto.h).
#include <string>
#include <utility>
#include <vector>

namespace pkgtool {

using IndexKeys = std::vector<std::pair<std::string, std::string>>;

// files: the bytes of <package>.exe, then of each part in order.
IndexKeys FileCheckKeys(const std::vector<std::string>& files);

// A new key pair. The private key file (one line of base64) is written only when no file of that name
// exists; publicKeyText is the value of the client's PublicKey setting.
bool MakeKeyFile(const std::string& privateKeyPath, std::string& publicKeyText, std::string& error);
bool ReadPrivateKeyFile(const std::string& privateKeyPath, std::string& privateKey, std::string& error);

// The content of the signature file for an index file of exactly these bytes.
bool IndexSignatureFile(const std::string& privateKey, const std::string& indexBytes, std::string& fileText,
                        std::string& error);

}  // namespace pkgtool
