// Text forms of keys, hashes and signatures; the same in both builds.
#include <cstdint>

#include "platform/crypto.h"

namespace platform::crypto {
namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for any other character, '=' and blanks included, which Base64Decode then refuses.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

// Two lower-case digits per byte, high nibble first: 0xA5 gives "a5".
std::string HexLower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// Three bytes give four characters; a last single byte gives two plus "==" and a last pair three
// plus "=": "M" (0x4D) gives "TQ==".
std::string Base64Encode(std::string_view bytes) {
  std::string text;
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) text += kBase64Alphabet[(v >> shift) & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    text += kBase64Alphabet[(v >> 18) & 63];
    text += kBase64Alphabet[(v >> 12) & 63];
    text += rest == 2 ? kBase64Alphabet[(v >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

// Blanks are allowed only at the ends; bytes is left alone when the length is not a multiple of
// four, but holds partial output after a later failure, and empty text gives empty bytes.
bool Base64Decode(std::string_view text, std::string& bytes) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.size() % 4 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // Only the last group may be padded; an '=' elsewhere fails in Base64Value.
    const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    // One '=' in the third place with a data character after it is refused.
    if (padding == 1 && text[i + 2] == '=') return false;  // "x=y=" and the like
    uint32_t v = 0;
    for (int k = 0; k < 4 - padding; ++k) {
      const int d = Base64Value(text[i + k]);
      if (d < 0) return false;
      v |= static_cast<uint32_t>(d) << (18 - 6 * k);
    }
    // Bits below the last whole byte must be zero, so that every byte string has one text.
    if ((padding == 1 && (v & 0xFF)) || (padding == 2 && (v & 0xFFFF))) return false;
    bytes += static_cast<char>(v >> 16);
    if (padding < 2) bytes += static_cast<char>(v >> 8);
    if (padding < 1) bytes += static_cast<char>(v);
  }
  return true;
}

}  // namespace platform::crypto
