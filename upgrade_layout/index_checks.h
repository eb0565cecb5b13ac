#pragma once
// What a server index says about the files it lists and about itself, for the client to check and the
// packaging tool to write. Clients without a public key ignore all of it.
//
// In a package's section, per file (0 the program <package>.exe, n the attachment <package>.00n):
//   Size.exe=<bytes>   SHA256.exe=<SHA-256, 64 lower-case hex digits>
//   Size.001=<bytes>   SHA256.001=<...>
//
// A signed index says which index it is and how fresh, in a section that is neither "UPGRADE" nor a
// package (old clients never look it up):
//   [Publication]
//   Name=<the file name the client asks for: lower case, the individual key included, ".ini">
//   Number=<decimal, grows with every signing of that index>
//   Expires=<UTC time, yyyy-mm-ddThh:mm:ssZ>
// and carries its signature as its last line, a comment that every reader skips:
//   ;Signature=<base64 of the 64-byte ECDSA P-256 signature (r, s)>
// The signature covers every byte before that line, line end of the line before included; the line
// itself may end with CR LF. Index and signature are thus one file, replaced by one rename.
//
// For clients of the earlier round, the tool also writes <name>.ini.sig beside the index: one line,
// the base64 signature over the whole index file as served. Newer clients read only the embedded one.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pkgstatus {

inline std::string FileKeySuffix(int fileNumber) {
  if (fileNumber == 0) return ".exe";
  char digits[16];
  std::snprintf(digits, sizeof digits, ".%03d", fileNumber);
  return digits;
}
inline std::string FileSizeKey(int fileNumber) { return "Size" + FileKeySuffix(fileNumber); }
inline std::string FileHashKey(int fileNumber) { return "SHA256" + FileKeySuffix(fileNumber); }

inline std::string IndexSignatureName(const std::string& indexFileName) { return indexFileName + ".sig"; }

inline constexpr char kPublicationSection[] = "Publication";
inline constexpr char kPublicationNameKey[] = "Name";
inline constexpr char kPublicationNumberKey[] = "Number";
inline constexpr char kPublicationExpiresKey[] = "Expires";
inline constexpr char kSignatureLinePrefix[] = ";Signature=";

// An index file cut at its signature line.
struct SignedIndexParts {
  bool hasSignatureLine = false;
  std::string_view signedBytes;  // the bytes the signature covers (the whole text without that line)
  std::string_view signature;    // the base64 text after the prefix, blanks stripped
};
// The last line counts as the signature line only when it begins with the prefix (no blanks before)
// and the line before it ends with a line break.
SignedIndexParts SplitSignedIndex(std::string_view indexBytes);
// signedBytes followed by the signature line for this signature (raw 64 bytes).
std::string JoinSignedIndex(std::string_view signedBytes, std::string_view signature);

// The keys of a PublicKey setting: base64 texts separated by blanks or ";" (two during a change of keys).
std::vector<std::string> SplitPublicKeys(std::string_view setting);

// "yyyy-mm-ddThh:mm:ssZ" for seconds since 1970 (UTC), and back; false for any other text.
std::string FormatUtcTime(int64_t unixSeconds);
bool ParseUtcTime(std::string_view text, int64_t& unixSeconds);
// A publication number: decimal digits only, no sign, at most 18 of them.
bool ParsePublicationNumber(std::string_view text, int64_t& number);

// Where the client keeps the highest publication number it accepted for an index file:
// upgradeDir + the index file name without ".ini" + "Publication.ini", section "Publication", key "Number".
std::string AcceptedPublicationPath(const std::string& upgradeDir, const std::string& indexFileName);

}  // namespace pkgstatus
