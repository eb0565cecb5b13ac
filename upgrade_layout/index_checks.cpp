/*
 * Cuts a signed index at its trailing signature line and rebuilds one, splits a public-key
 * setting, converts UTC times to and from the fixed text form, parses publication numbers and
 * builds the path of the accepted-publication file. Time conversion runs through two day-count
 * helpers, and ParseUtcTime converts back and forth to reject dates that do not exist.
 */
#include "upgrade_layout/index_checks.h"

#include <algorithm>

#include "platform/crypto.h"
#include "platform/text.h"

namespace pkgstatus {
namespace {

constexpr std::string_view kIniSuffix = ".ini";

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the civil calendar algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count as months 13 and 14 of the year before, so a leap day falls at the
  // end of the counted year.
  y -= m <= 2;
  // Floors toward negative infinity; each 400-year era has 146097 days.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves day zero from 0000-03-01 to 1970-01-01: for 1970-01-01, y=1969, era 4, yoe 369,
  // doy 306, doe 135080, and 584388+135080-719468 gives 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

// Reads count digits from position from; the caller must keep that range inside text (ParseUtcTime
// checks the length first).
bool Digits(std::string_view text, size_t from, size_t count, int& value) {
  value = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

SignedIndexParts SplitSignedIndex(std::string_view indexBytes) {
  SignedIndexParts parts;
  parts.signedBytes = indexBytes;
  std::string_view text = indexBytes;
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  const size_t lineStart = text.find_last_of("\r\n");
  // A text of one line has no line before it, so it has no signature line and all of it counts as
  // signed.
  if (lineStart == std::string_view::npos) return parts;
  const std::string_view line = text.substr(lineStart + 1);
  if (line.substr(0, sizeof kSignatureLinePrefix - 1) != kSignatureLinePrefix) return parts;
  parts.hasSignatureLine = true;
  // The signed bytes keep the line break that ends the line before the signature line.
  parts.signedBytes = indexBytes.substr(0, lineStart + 1);
  std::string_view signature = line.substr(sizeof kSignatureLinePrefix - 1);
  while (!signature.empty() && (signature.front() == ' ' || signature.front() == '\t')) signature.remove_prefix(1);
  while (!signature.empty() && (signature.back() == ' ' || signature.back() == '\t')) signature.remove_suffix(1);
  parts.signature = signature;
  return parts;
}

std::string JoinSignedIndex(std::string_view signedBytes, std::string_view signature) {
  return std::string(signedBytes) + kSignatureLinePrefix + platform::crypto::Base64Encode(signature) + "\r\n";
}

std::vector<std::string> SplitPublicKeys(std::string_view setting) {
  std::vector<std::string> keys;
  size_t pos = 0;
  while (pos < setting.size()) {
    // A missing separator (npos) is clamped to the end; runs of separators yield no empty keys.
    const size_t end = std::min(setting.find_first_of(" \t;", pos), setting.size());
    if (end > pos) keys.emplace_back(setting.substr(pos, end - pos));
    pos = end + 1;
  }
  return keys;
}

std::string FormatUtcTime(int64_t unixSeconds) {
  // Floors for negative times: -1 gives day -1 and second 86399, so 1969-12-31T23:59:59Z.
  const int64_t days = (unixSeconds >= 0 ? unixSeconds : unixSeconds - 86399) / 86400;
  const int64_t second = unixSeconds - days * 86400;
  int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  char text[48];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(year), month, day,
                static_cast<int>(second / 3600), static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
  return text;
}

bool ParseUtcTime(std::string_view text, int64_t& unixSeconds) {
  // 2027-03-17T18:21:27Z
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z')
    return false;
  int year, month, day, hour, minute, second;
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second))
    return false;
  // Only the lower bound of day is checked here; the round trip below rejects days past the
  // month's end.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return false;
  const int64_t days = DaysFromCivil(year, month, day);
  int64_t checkYear = 0;
  int checkMonth = 0, checkDay = 0;
  CivilFromDays(days, checkYear, checkMonth, checkDay);
  if (checkMonth != month || checkDay != day) return false;  // 31 April and the like
  unixSeconds = days * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

bool ParsePublicationNumber(std::string_view text, int64_t& number) {
  // At most 18 digits keeps the value below 10^18, inside int64_t.
  if (text.empty() || text.size() > 18) return false;
  number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

std::string AcceptedPublicationPath(const std::string& upgradeDir, const std::string& indexFileName) {
  std::string_view stem = indexFileName;
  // The suffix matches in any case; a name that is only ".ini" keeps it. For "abc.INI" the result
  // is upgradeDir + "abcPublication.ini".
  if (stem.size() > kIniSuffix.size() &&
      platform::SameTextAscii(stem.substr(stem.size() - kIniSuffix.size()), kIniSuffix))
    stem.remove_suffix(kIniSuffix.size());
  return upgradeDir + std::string(stem) + "Publication.ini";
}

}  // namespace pkgstatus
