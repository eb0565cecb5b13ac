#pragma once
// Text helpers shared by every layer. Internal text is UTF-8; conversion to the system ANSI code page
// (1250 on a Czech Windows, and in the headless backend) happens only at the platform boundary.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Case folding touches the letters a-z only, as the programs' comparison rules say.
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
bool SameTextAscii(std::string_view a, std::string_view b);

// Removes leading and/or trailing blanks and control characters (bytes up to 0x20).
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// Conversion between UTF-8 and the system ANSI code page. Characters the code page lacks become "?".
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

// Decimal integer as the programs read numbers: optional sign, digits only, no blanks; false otherwise
// (also on overflow of 32 bits).
bool TryParseInt(std::string_view s, int& value);

// Appends one Unicode code point as UTF-8 (one to four bytes).
void AppendUtf8(std::string& out, uint32_t codePoint);

}  // namespace platform
