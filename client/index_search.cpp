/*
 * Fetches one server index, checks its signature when the place has a public key, and walks it for
 * packages to download. Scan builds the file name from the index name and the place's key and
 * takes the text through fetchIndex_. AcceptSigned then replaces that text with its signed part.
 * Scan loads the result into the cached IndexFile for that name and hands it to WalkIndex; names
 * the walk skipped are logged or shown in an error dialog. A failed fetch or a refused index
 * yields no walk.
 */
#include "client/index_search.h"

#include "client/signed_index.h"
#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "upgrade_layout/index_checks.h"

namespace client {
namespace {

// "dd.mm.yyyy hh:nn" of a UTC time, as the installation log writes local times.
std::string ShownUtcTime(int64_t unixSeconds) {
  const std::string iso = pkgstatus::FormatUtcTime(unixSeconds);  // yyyy-mm-ddThh:mm:ssZ
  // Slices the ISO text by position into day, month, year, hours and minutes; the seconds are
  // dropped.
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4) + " " + iso.substr(11, 5);
}

std::string RefusalText(const IndexCheck& check, const std::string& quotedIndex) {
  // Key and signature verdicts have complete messages of their own; the other verdicts follow this
  // general refusal line.
  const std::string refused = texts::kIndexRefusedPrefix + quotedIndex + texts::kIndexRefusedSuffix + "\r";
  switch (check.verdict) {
    case IndexVerdict::Accepted: return std::string();
    case IndexVerdict::PublicKeyInvalid:
      return texts::kPublicKeyInvalidPrefix + quotedIndex + texts::kPublicKeyInvalidSuffix;
    case IndexVerdict::SignatureMissing:
      return texts::kSignatureMissingPrefix + quotedIndex + texts::kSignatureMissingSuffix;
    case IndexVerdict::SignatureInvalid:
      return texts::kSignatureInvalidPrefix + quotedIndex + texts::kSignatureInvalidSuffix;
    case IndexVerdict::FieldsMissing: return refused + texts::kIndexFieldsMissing;
    case IndexVerdict::WrongName:
      return refused + texts::kIndexWrongNamePrefix + "\"" + check.statedName + "\"" + texts::kIndexWrongNameSuffix;
    case IndexVerdict::Replayed:
      return refused + texts::kIndexReplayedPrefix + std::to_string(check.number) + texts::kIndexReplayedMiddle +
             std::to_string(check.highestAccepted) + texts::kIndexReplayedSuffix;
    case IndexVerdict::Expired:
      return refused + texts::kIndexExpiredPrefix + ShownUtcTime(check.expires) + texts::kIndexExpiredSuffix;
  }
  return std::string();
}

}  // namespace

IndexSearch::IndexSearch(FetchIndexFn fetchIndex, LogFn log)
    : fetchIndex_(std::move(fetchIndex)), log_(std::move(log)) {}

std::optional<IndexWalk> IndexSearch::Scan(const std::string& indexName, const std::string& installedBuild,
                                           const Place& place) {
  const std::string fileName = platform::LowerAscii(indexName + place.key) + ".ini";
  std::string text;
  if (!fetchIndex_(fileName, text)) return std::nullopt;
  const bool signedIndexes = !place.publicKey.empty();
  if (signedIndexes) {
    std::string signedText;
    if (!AcceptSigned(fileName, text, place, signedText)) return std::nullopt;
    text.swap(signedText);
  }

  IndexFile& index = Cached(indexName);
  // The cached index is replaced whole at every scan, so the walk and later readers see only the
  // text just accepted.
  index.SetText(text);
  // Under a key a package is taken only from its own index, so that its build and hashes are the ones
  // of the index that listed it.
  IndexWalk walk = WalkIndex(index, installedBuild, place.upgradeDir, signedIndexes ? indexName : std::string(),
                             [] { platform::ProcessMessages(); });
  for (const std::string& name : walk.foreignNames)
    log_("Index", fileName + " lists the package " + name + " of another index; skipped");
  for (const std::string& name : walk.refusedNames)
    platform::MessageDlg(texts::kBadPackageNamePrefix + ("\"" + name + "\"") + texts::kBadPackageNameSuffix,
                         platform::DialogType::Error);
  return walk;
}

bool IndexSearch::AcceptSigned(const std::string& indexFileName, const std::string& indexBytes, const Place& place,
                               std::string& indexText) {
  // The highest publication number already accepted for this file goes in with the current time;
  // the Replayed and Expired verdicts report against these.
  const IndexCheck check =
      CheckSignedIndex(place.publicKey, indexFileName, indexBytes,
                       AcceptedPublicationNumber(place.upgradeDir, indexFileName), platform::UnixTime());
  if (check.verdict != IndexVerdict::Accepted) {
    platform::MessageDlg(RefusalText(check, "\"" + indexFileName + "\""), platform::DialogType::Error);
    return false;
  }
  std::string error;
  // Only a higher number is stored; a failure to store it is only logged, and the index is still
  // accepted.
  if (check.number > check.highestAccepted &&
      !KeepAcceptedPublicationNumber(place.upgradeDir, indexFileName, check.number, error))
    log_("Publication", indexFileName + " number " + std::to_string(check.number) + " not kept: " + error);
  // From here on, only the signed part of the text is used.
  indexText = check.signedText;
  return true;
}

IndexFile& IndexSearch::Cached(const std::string& indexName) {
  // A linear walk over the cached names; each IndexFile sits behind a unique_ptr, so a reference
  // handed out stays valid when the vector grows.
  for (auto& entry : cache_)
    if (platform::SameTextAscii(entry.first, indexName)) return *entry.second;
  cache_.emplace_back(indexName, std::make_unique<IndexFile>());
  return *cache_.back().second;
}

}  // namespace client
