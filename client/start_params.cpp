/*
 * Turns the client's command-line arguments into StartParams and maps module codes to display
 * names. Every argument is tested against each switch in turn, so a later argument overwrites an
 * earlier value of the same switch, and anything matching no switch changes nothing; values are
 * cut to 250 characters first and trimmed after.
 */
#include "client/start_params.h"

#include "platform/text.h"

namespace client {
namespace {

// The length of each name in switches below, such as "/AGE=": an argument's first five characters
// are upper-cased and compared whole with them, so "/age=x" matches too.
constexpr size_t kSwitchLength = 5;
constexpr size_t kMaxValueLength = 250;
constexpr char kTimeoutSwitch[] = "/TIMEOUT=";

// The first count characters of a UTF-8 text: the rule counts characters of the ANSI code page, one
// byte each there, so code points are counted here.
std::string FirstCharacters(const std::string& text, size_t count) {
  size_t at = 0;
  // Each step moves past one lead byte and then every continuation byte (10xxxxxx); for "žab",
  // where ž takes two bytes, and count 1, at ends at 2 and the result is "ž".
  for (size_t seen = 0; at < text.size() && seen < count; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

}  // namespace

void ReadStartParams(const std::vector<std::string>& arguments, StartParams& params) {
  const std::pair<const char*, std::string*> switches[] = {
      {"/AGE=", &params.ModuleCode},
      {"/BLD=", &params.InstalledBuild},
      {"/KEY=", &params.KeyParam},
      {"/VER=", &params.VersionParam},
  };
  for (const std::string& argument : arguments) {
    if (platform::SameTextAscii(platform::Trim(argument), "/AUTO")) params.Unattended = true;
    constexpr char kSpread[] = "/SPREAD=";
    if (platform::SameTextAscii(argument.substr(0, sizeof kSpread - 1), kSpread)) {
      int minutes = 0;
      // A value that is not a number, or lies outside 0 to 1440, sets 0 rather than keeping an
      // earlier /SPREAD= value.
      params.SpreadMinutes = platform::TryParseInt(platform::Trim(argument.substr(sizeof kSpread - 1)), minutes) &&
                                     minutes >= 0 && minutes <= 1440
                                 ? minutes
                                 : 0;
    }
    const size_t timeoutLength = sizeof kTimeoutSwitch - 1;
    if (platform::SameTextAscii(argument.substr(0, timeoutLength), kTimeoutSwitch))
      params.RunTimeout = platform::Trim(FirstCharacters(argument.substr(timeoutLength), kMaxValueLength));
    const std::string head = platform::UpperAscii(argument.substr(0, kSwitchLength));
    for (const auto& [name, field] : switches) {
      if (head != name) continue;
      *field = platform::Trim(FirstCharacters(argument.substr(kSwitchLength), kMaxValueLength));
    }
  }
}

std::string ModuleDisplayName(const std::string& moduleCode) {
  static const std::pair<const char*, const char*> names[] = {
      {"Wage", "wages"},  {"Empl", "staffing"},      {"Staf", "staffing"}, {"Ledg", "ledger"},
      {"Stock", "stock"}, {"Cli", "clients"},        {"StockLite", "stock"}, {"WageLite", "wages"},
      {"Asset", "assets"}, {"Ord", "orders"},
  };
  // Case is ignored and the first match wins, so "ORD" gives "orders", while "Xyz" falls through
  // to "xyz".
  for (const auto& [code, name] : names)
    if (platform::SameTextAscii(moduleCode, code)) return name;
  return platform::LowerAscii(moduleCode);
}

}  // namespace client
