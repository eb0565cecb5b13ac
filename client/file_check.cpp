/*
 * Builds what the index states about one package file and checks a received file against that.
 * ExpectedFileOf reads the size and hash keys of file number n from the package's section.
 * FileMismatch runs the index checks first, and asks PublisherMismatch only when they pass and a
 * publisher is set, so an empty result means every stated check held.
 */
#include "client/file_check.h"

#include <vector>

#include "client/index_file.h"
#include "client/publisher_check.h"
#include "client/texts.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"
#include "upgrade_layout/index_checks.h"

namespace client {

ExpectedFile ExpectedFileOf(const IndexFile& index, const std::string& package, int fileNumber) {
  ExpectedFile expected;
  expected.size = index.ReadString(package, pkgstatus::FileSizeKey(fileNumber), "");
  expected.sha256 = index.ReadString(package, pkgstatus::FileHashKey(fileNumber), "");
  // A key missing from the index reads as the empty default, so an empty value counts as nothing
  // stated.
  expected.hasSize = !expected.size.empty();
  expected.hasHash = !expected.sha256.empty();
  return expected;
}

namespace {

std::string IndexMismatch(const ExpectedFile& expected, const std::string& path) {
  if (!expected.hasSize && !expected.hasHash) return std::string();
  platform::File file;
  if (!file.Open(path, platform::File::Mode::Read)) return file.LastError().text;
  const std::string received = std::to_string(file.Size());
  // Sizes are compared as decimal text, and the file is hashed only when the sizes agree.
  if (expected.hasSize && expected.size != received)
    return texts::kSizeMismatchPrefix + received + texts::kSizeMismatchMiddle + expected.size +
           texts::kSizeMismatchSuffix;
  if (!expected.hasHash) return std::string();
  std::string digest;
  if (!platform::crypto::Sha256OfFile(file, digest)) return file.LastError().text;
  if (platform::crypto::HexLower(digest) != platform::LowerAscii(expected.sha256)) return texts::kHashMismatch;
  return std::string();
}

}  // namespace

std::string FileMismatch(const ExpectedFile& expected, const std::string& path) {
  const std::string mismatch = IndexMismatch(expected, path);
  if (!mismatch.empty() || expected.publisher.empty()) return mismatch;
  return PublisherMismatch(expected.publisher, path);
}

}  // namespace client
