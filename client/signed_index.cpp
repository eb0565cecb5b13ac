/*
 * Checks a downloaded index against the configured public keys and its publication fields. It also
 * reads and writes, per index file, a kept publication number of the kind CheckSignedIndex
 * compares against. The signature covers only signedBytes, and the publication name, number and
 * expiry are read from that signed part alone. Only an Accepted check carries the signed text.
 */
#include "client/signed_index.h"

#include "client/index_file.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "upgrade_layout/index_checks.h"

namespace client {

namespace crypto = platform::crypto;

IndexCheck CheckSignedIndex(std::string_view publicKeySetting, std::string_view askedFileName,
                            std::string_view indexBytes, int64_t highestAccepted, int64_t now) {
  IndexCheck check;
  check.highestAccepted = highestAccepted;
  std::vector<std::string> publicKeys;
  for (const std::string& text : pkgstatus::SplitPublicKeys(publicKeySetting)) {
    std::string key;
    // One undecodable key, or a key of the wrong size, rejects the whole setting even when other
    // keys are valid.
    if (!crypto::Base64Decode(text, key) || key.size() != crypto::kPublicKeySize) {
      check.verdict = IndexVerdict::PublicKeyInvalid;
      return check;
    }
    publicKeys.push_back(key);
  }
  // A setting that splits into no keys is treated like an invalid one.
  if (publicKeys.empty()) {
    check.verdict = IndexVerdict::PublicKeyInvalid;
    return check;
  }

  const pkgstatus::SignedIndexParts parts = pkgstatus::SplitSignedIndex(indexBytes);
  if (!parts.hasSignatureLine) {
    check.verdict = IndexVerdict::SignatureMissing;
    return check;
  }
  std::string signature;
  bool verified = false;
  // A signature that is not valid base64 leaves verified false; otherwise one matching key is
  // enough, and the || skips the rest.
  if (crypto::Base64Decode(parts.signature, signature))
    for (const std::string& key : publicKeys) verified = verified || crypto::Verify(key, parts.signedBytes, signature);
  if (!verified) {
    check.verdict = IndexVerdict::SignatureInvalid;
    return check;
  }

  IndexFile index;
  index.SetText(parts.signedBytes);
  check.statedName = index.ReadString(pkgstatus::kPublicationSection, pkgstatus::kPublicationNameKey, "");
  if (check.statedName.empty() ||
      !pkgstatus::ParsePublicationNumber(
          index.ReadString(pkgstatus::kPublicationSection, pkgstatus::kPublicationNumberKey, ""), check.number) ||
      !pkgstatus::ParseUtcTime(
          index.ReadString(pkgstatus::kPublicationSection, pkgstatus::kPublicationExpiresKey, ""), check.expires)) {
    check.verdict = IndexVerdict::FieldsMissing;
    return check;
  }
  // The name is checked first, then the number, then the expiry. With a kept 7, number 7 passes
  // and 6 is Replayed; an expiry equal to now already counts as Expired.
  if (!platform::SameTextAscii(check.statedName, askedFileName))
    check.verdict = IndexVerdict::WrongName;
  else if (check.number < highestAccepted)
    check.verdict = IndexVerdict::Replayed;
  else if (check.expires <= now)
    check.verdict = IndexVerdict::Expired;
  else
    check.verdict = IndexVerdict::Accepted;
  if (check.verdict == IndexVerdict::Accepted) check.signedText.assign(parts.signedBytes);
  return check;
}

int64_t AcceptedPublicationNumber(const std::string& upgradeDir, const std::string& indexFileName) {
  const platform::IniFile kept(pkgstatus::AcceptedPublicationPath(upgradeDir, indexFileName));
  // A missing file, a missing key or an unparsable number all give 0.
  int64_t number = 0;
  if (!pkgstatus::ParsePublicationNumber(
          platform::Trim(kept.ReadString(pkgstatus::kPublicationSection, pkgstatus::kPublicationNumberKey, "")),
          number))
    return 0;
  return number;
}

bool KeepAcceptedPublicationNumber(const std::string& upgradeDir, const std::string& indexFileName, int64_t number,
                                   std::string& error) {
  const std::string path = pkgstatus::AcceptedPublicationPath(upgradeDir, indexFileName);
  platform::SystemError failure;
  // Replaced whole: a cut-off write never leaves a number lower than the one before.
  if (platform::WriteWholeFileReplacing(path,
                                        std::string("[") + pkgstatus::kPublicationSection + "]\r\n" +
                                            pkgstatus::kPublicationNumberKey + "=" + std::to_string(number) + "\r\n",
                                        &failure))
    return true;
  // error is set only on failure and left untouched on success.
  error = failure.text;
  return false;
}

}  // namespace client
