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

// A new key pair. The private key file (one line of base64) is created new, readable by its owner only,
// and never when anything of that name exists (a link included); publicKeyText is the value of the
// client's PublicKey setting.
bool MakeKeyFile(const std::string& privateKeyPath, std::string& publicKeyText, std::string& error);
bool ReadPrivateKeyFile(const std::string& privateKeyPath, std::string& privateKey, std::string& error);
// The public key (raw, 65 bytes) that belongs to a private key of this tool.
std::string PublicKeyOf(const std::string& privateKey);

// The content of the signature file for an index file of exactly these bytes.
bool IndexSignatureFile(const std::string& privateKey, const std::string& indexBytes, std::string& fileText,
                        std::string& error);

}  // namespace pkgtool
