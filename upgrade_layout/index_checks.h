#pragma once
// What a server index says about the files it lists, for the client to check and the packaging tool to
// write. Old clients ignore all of it.
//
// In a package's section, per file (0 the program <package>.exe, n the attachment <package>.00n):
//   Size.exe=<bytes>   SHA256.exe=<SHA-256, 64 lower-case hex digits>
//   Size.001=<bytes>   SHA256.001=<...>
// Beside an index <name>.ini lies its signature <name>.ini.sig: one line, the base64 of the 64-byte
// ECDSA P-256 signature (r, s) over the index file's bytes exactly as served.
#include <cstdio>
#include <string>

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

}  // namespace pkgstatus
