#include "client/file_check.h"

#include "client/index_file.h"
#include "client/texts.h"
#include "platform/crypto.h"
#include "platform/text.h"
#include "upgrade_layout/index_checks.h"

namespace client {

ExpectedFile ExpectedFileOf(const IndexFile& index, const std::string& package, int fileNumber) {
  ExpectedFile expected;
  expected.size = index.ReadString(package, pkgstatus::FileSizeKey(fileNumber), "");
  expected.sha256 = index.ReadString(package, pkgstatus::FileHashKey(fileNumber), "");
  expected.hasSize = !expected.size.empty();
  expected.hasHash = !expected.sha256.empty();
  return expected;
}

std::string FileMismatch(const ExpectedFile& expected, std::string_view bytes) {
  const std::string received = std::to_string(bytes.size());
  if (expected.hasSize && expected.size != received)
    return texts::kSizeMismatchPrefix + received + texts::kSizeMismatchMiddle + expected.size +
           texts::kSizeMismatchSuffix;
  if (expected.hasHash &&
      platform::crypto::HexLower(platform::crypto::Sha256(bytes)) != platform::LowerAscii(expected.sha256))
    return texts::kHashMismatch;
  return std::string();
}

}  // namespace client
