// The signed server index: with a public key set, an index counts only when the signed-index check
// accepts it (signed_index.h); a refusal is said here in Czech, and an accepted publication number is
// kept so that an older one is never taken again.
#include <string>

#include "client/main_form.h"
#include "client/signed_index.h"
#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "upgrade_layout/index_checks.h"

namespace client {
namespace {

// "dd.mm.yyyy hh:nn" of a UTC time, as the installation log writes local times.
std::string ShownUtcTime(int64_t unixSeconds) {
  const std::string iso = pkgstatus::FormatUtcTime(unixSeconds);  // yyyy-mm-ddThh:mm:ssZ
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4) + " " + iso.substr(11, 5);
}

std::string RefusalText(const IndexCheck& check, const std::string& quotedIndex) {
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

bool TMainForm::AcceptSignedIndex(const std::string& indexFileName, const std::string& indexBytes,
                                  std::string& indexText) {
  const IndexCheck check =
      CheckSignedIndex(PublicKey, indexFileName, indexBytes, AcceptedPublicationNumber(UpgradeDir, indexFileName),
                       platform::UnixTime());
  if (check.verdict != IndexVerdict::Accepted) {
    platform::MessageDlg(RefusalText(check, "\"" + indexFileName + "\""), platform::DialogType::Error);
    return false;
  }
  std::string error;
  if (check.number > check.highestAccepted &&
      !KeepAcceptedPublicationNumber(UpgradeDir, indexFileName, check.number, error))
    LogMessage("Publication", indexFileName + " number " + std::to_string(check.number) + " not kept: " + error);
  indexText = check.signedText;
  return true;
}

}  // namespace client
