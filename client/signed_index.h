#pragma once
// The signed server index under a public key, without a window: whether a fetched index file may be
// used, as a value (format in upgrade_layout/index_checks.h). The search says a refusal in its Czech
// text (index_search.cpp).
#include <cstdint>
#include <string>
#include <string_view>

namespace client {

enum class IndexVerdict {
  Accepted,
  PublicKeyInvalid,  // the PublicKey setting holds no key, or something that is not one
  SignatureMissing,  // no signature line at the end of the file
  SignatureInvalid,  // a signature that no key of the setting verifies
  FieldsMissing,     // signed, but without a readable name, number or expiry
  WrongName,         // signed for another index file (a swap)
  Replayed,          // a publication number below the highest accepted before for this name
  Expired,
};

struct IndexCheck {
  IndexVerdict verdict = IndexVerdict::SignatureMissing;
  std::string signedText;  // the bytes the signature covers: the index to read (when accepted)
  std::string statedName;  // what the index says it is
  int64_t number = 0;      // its publication number
  int64_t expires = 0;     // its expiry, seconds since 1970 (UTC)
  int64_t highestAccepted = 0;
};

// askedFileName: the file name the client asked the server for; highestAccepted: the highest number
// accepted before for that name (0: none); now: seconds since 1970 (UTC).
IndexCheck CheckSignedIndex(std::string_view publicKeySetting, std::string_view askedFileName,
                            std::string_view indexBytes, int64_t highestAccepted, int64_t now);

// The highest publication number accepted for an index file, kept in the Upgrade folder; 0 when none
// was kept (or the file cannot be read).
int64_t AcceptedPublicationNumber(const std::string& upgradeDir, const std::string& indexFileName);
// Keeps number as that highest one; false with the system's text when it cannot be written.
bool KeepAcceptedPublicationNumber(const std::string& upgradeDir, const std::string& indexFileName, int64_t number,
                                   std::string& error);

}  // namespace client
