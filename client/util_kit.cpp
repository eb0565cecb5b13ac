/*
 * Helpers for the client: reading the strings of a file's version resource, splitting and
 * zero-padding dotted versions, small text helpers, and the /DEBUG level that decides whether the
 * unit's construction and destruction show trace messages.
 */
#include "client/util_kit.h"

#include <cstdio>

#include "client/texts.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/version_info.h"

namespace client {

void ReadVersionInfo(const std::string& path, TVerzePgmuInfo& info) {
  platform::VersionResource resource;
  if (!resource.Load(path)) return;
  std::vector<uint32_t> translations = resource.Translations();
  // The block name takes the first translation, language word then code-page word: 0x04B00409
  // gives "040904B0". With no translation it is "00000000".
  uint32_t first = translations.empty() ? 0 : translations.front();
  char block[9];
  std::snprintf(block, sizeof block, "%04X%04X", static_cast<unsigned>(first & 0xFFFF),
                static_cast<unsigned>(first >> 16));
  // Reset only once the resource has loaded, so a file without one leaves info as it was; a string
  // the block lacks stays empty.
  info = TVerzePgmuInfo{};
  const std::pair<const char*, std::string*> fields[] = {
      {"CompanyName", &info.CompanyName},       {"FileDescription", &info.FileDescription},
      {"FileVersion", &info.FileVersion},       {"InternalName", &info.InternalName},
      {"LegalCopyright", &info.LegalCopyright}, {"LegalTrademarks", &info.LegalTrademarks},
      {"OriginalFilename", &info.OriginalFilename}, {"ProductName", &info.ProductName},
      {"ProductVersion", &info.ProductVersion}, {"Comments", &info.Comments},
      {"PrivateBuild", &info.PrivateBuild},     {"SpecialBuild", &info.SpecialBuild},
  };
  for (const auto& [name, field] : fields) {
    std::string value;
    if (resource.QueryString(block, name, value)) *field = value;
  }
}

std::array<int, 4> SplitVersion(const std::string& version) {
  std::array<std::string, 4> parts;
  size_t part = 0;
  for (char c : version) {
    if (c == '.') {
      // At most four parts are read, because the fourth dot ends the scan: "1.2.3.4.5" gives
      // 1,2,3,4. An empty or non-numeric part is 0, so "5..x" gives 5,0,0,0.
      if (++part >= parts.size()) break;
    } else {
      parts[part] += c;
    }
  }
  std::array<int, 4> numbers{};
  for (size_t i = 0; i < parts.size(); ++i)
    if (!platform::TryParseInt(parts[i], numbers[i])) numbers[i] = 0;
  return numbers;
}

std::string NormalizeVersion(const std::string& version) {
  std::string result;
  for (int number : SplitVersion(version)) {
    if (!result.empty()) result += '.';
    // Each part gets five digits, so "5.12" becomes "00005.00012.00000.00000". PadLeft keeps only
    // the first five digits of a longer number.
    result += PadLeft(std::to_string(number), 5, "0");
  }
  return result;
}

std::string PadLeft(const std::string& text, int width, const std::string& fill) {
  // Whole strings are compared here: an empty fill, or one not above " ", pads with blanks;
  // otherwise its first character is used. PadLeft("7", 3, "0") gives "007", and a text longer
  // than width is cut to its first width characters.
  char fillChar = fill > " " ? fill[0] : ' ';
  size_t size = width > 0 ? static_cast<size_t>(width) : 0;
  if (text.size() >= size) return text.substr(0, size);
  return std::string(size - text.size(), fillChar) + text;
}

std::string WithTrailingBackslash(const std::string& path) {
  // An empty path becomes a lone backslash.
  if (!path.empty() && path.back() == '\\') return path;
  return path + '\\';
}

std::string ChooseStr(bool condition, const std::string& whenTrue, const std::string& whenFalse) {
  return condition ? whenTrue : whenFalse;
}

int DebugLevelFromCommandLine(const std::string& commandLine) {
  const std::string upper = platform::UpperAscii(commandLine);
  const size_t at = upper.find("/DEBUG");
  if (at == std::string::npos) return 0;
  // Reads the two characters after the first "/DEBUG", with trailing blanks dropped. "/DEBUG2
  // /AUTO" gives 2, while "/DEBUG" at the end, "/DEBUGX" or "/DEBUG0" gives 1. The switch alone
  // therefore always means at least level 1.
  std::string digits = upper.substr(at + 6, 2);
  if (digits.empty()) digits = " ";
  int level = 0;
  if (!platform::TryParseInt(platform::TrimRight(digits), level) || level <= 0) return 1;
  return level;
}

bool DebugLevelAtLeast(int level) {
  // The level is read once, at the first call, and kept for the process. A level of 1 or less asks
  // only whether the switch is present.
  static const int debugLevel = DebugLevelFromCommandLine(platform::CommandLineText());
  return level > 1 ? debugLevel >= level : debugLevel >= 1;
}

UtilKitUnit::UtilKitUnit() {
  // The trace messages appear only at /DEBUG2 or higher, both when the unit is made and when it is
  // destroyed.
  if (!DebugLevelAtLeast(2)) return;
  platform::PlainMessage(texts::kTraceInit1);
  platform::PlainMessage(texts::kTraceInit2);
}

UtilKitUnit::~UtilKitUnit() {
  if (!DebugLevelAtLeast(2)) return;
  platform::PlainMessage(texts::kTraceFinal1);
  platform::PlainMessage(texts::kTraceFinal2);
}

}  // namespace client
