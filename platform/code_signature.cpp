/*
 * Treats the trimmed setting as a thumbprint when it holds only hex digits, spaces, colons and
 * left-to-right marks with exactly 40 digits, and otherwise as a signer name that must match
 * exactly; an empty setting never matches.
 */
#include "platform/code_signature.h"

#include <cctype>

#include "platform/text.h"

namespace platform {

bool PublisherMatches(const std::string& publisher, const std::string& signerName, const std::string& sha1Hex) {
  const std::string wanted = Trim(publisher);
  if (wanted.empty()) return false;
  static const std::string kLeftToRightMark = "\xE2\x80\x8E";
  std::string digits;
  bool allHex = true;
  for (size_t at = 0; at < wanted.size(); ++at) {
    const char c = wanted[at];
    if (wanted.compare(at, kLeftToRightMark.size(), kLeftToRightMark) == 0) {
      at += kLeftToRightMark.size() - 1;
    } else if (c == ' ' || c == ':') {
      continue;
    } else if (std::isxdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else {
      allHex = false;
      break;
    }
  }
  // Hex text of another length, as "ABC", falls through to the name check.
  if (allHex && digits.size() == 40) return LowerAscii(digits) == LowerAscii(sha1Hex);
  return wanted == signerName;
}

}  // namespace platform
