/*
 * Joins numbered archive parts into one file, checks the joined file against an expected SHA-256
 * hex text, and splits a file into numbered parts. Copying goes through a 64 KiB buffer. Each
 * failure sets an error text built from the failing path and its error.
 */
#include "installer/split_join.h"

#include <algorithm>
#include <vector>

#include "installer/file_errors.h"
#include "installer/texts.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"

namespace installer {
namespace {
constexpr size_t kCopyBuffer = 64 * 1024;

// Appends the whole of source to the open target; false with the error text on failure.
bool AppendFile(const std::string& sourcePath, platform::File& target, const std::string& targetPath,
                std::string& errorText) {
  platform::File source;
  if (!source.Open(sourcePath, platform::File::Mode::Read)) {
    errorText = OpenErrorText(sourcePath, source.LastError());
    return false;
  }
  std::vector<char> buffer(kCopyBuffer);
  for (;;) {
    // A negative count is a read error, and zero is the end of the source.
    const long long got = source.Read(buffer.data(), buffer.size());
    if (got < 0) {
      errorText = ReadErrorText(sourcePath, source.LastError());
      return false;
    }
    if (got == 0) return true;
    if (!target.Write(buffer.data(), static_cast<size_t>(got))) {
      errorText = WriteErrorText(targetPath, target.LastError());
      return false;
    }
  }
}
}  // namespace

// Only "00" goes before the number: part 3 of "Zip" is "Zip.003", and part 12 is "Zip.0012".
std::string PartName(const std::string& base, int number) { return base + ".00" + std::to_string(number); }

std::string FindPartFile(const std::string& base, int number) {
  const std::string name = PartName(base, number);
  // The exact name is preferred, then the same name with ".zip" or "..zip" appended. For part 1, a
  // plain base.zip is also accepted.
  for (const std::string& candidate : {name, name + ".zip", name + "..zip"})
    if (platform::FileExists(candidate)) return candidate;
  if (number == 1 && platform::FileExists(base + ".zip")) return base + ".zip";
  return {};
}

bool JoinParts(const std::string& destination, const std::string& base, int32_t partCount, std::string& errorText) {
  // This is checked before the destination is created, so a non-positive count leaves no file.
  if (partCount <= 0) {
    errorText = texts::kPartCountNotPositive;
    return false;
  }
  platform::File target;
  if (!target.Open(destination, platform::File::Mode::CreateWrite)) {
    errorText = CreateErrorText(destination, target.LastError());
    return false;
  }
  // Parts are appended in order from 1, and at most kMaxParts are read. A missing part stops the
  // join, leaving the destination as far as it got.
  for (int number = 1; number <= std::min(partCount, kMaxParts); ++number) {
    const std::string part = FindPartFile(base, number);
    if (part.empty()) {
      errorText = texts::kPartMissingBegin + std::to_string(number) + texts::kPartMissingEnd;
      return false;
    }
    if (!AppendFile(part, target, destination, errorText)) return false;
  }
  target.Close();
  return true;
}

bool JoinedPartsMatch(platform::File& archive, const std::string& expectedHex) {
  const std::string expected = platform::LowerAscii(platform::Trim(expectedHex));
  // An empty expected text means no check, so the archive passes.
  if (expected.empty()) return true;
  std::string digest;
  // The trimmed expected text is lower-cased, so case and surrounding blanks do not matter.
  return platform::crypto::Sha256OfFile(archive, digest) && !digest.empty() &&
         platform::crypto::HexLower(digest) == expected;
}

SplitResult SplitFile(const std::string& sourcePath, const std::string& folder, int32_t partSize,
                      std::string& errorText) {
  platform::File source;
  if (!source.Open(sourcePath, platform::File::Mode::Read)) {
    errorText = OpenErrorText(sourcePath, source.LastError());
    return SplitResult::FileError;
  }
  const long long size = source.Size();
  long long done = 0;
  std::vector<char> buffer(kCopyBuffer);
  for (int number = 1;; ++number) {
    if (number > kMaxParts) return SplitResult::TooManyParts;
    const std::string partPath = folder + "Zip.00" + std::to_string(number);
    platform::File part;
    if (!part.Open(partPath, platform::File::Mode::CreateWrite)) {
      errorText = CreateErrorText(partPath, part.LastError());
      return SplitResult::FileError;
    }
    // Each part takes partSize bytes and the last one takes what remains: 250 bytes with partSize
    // 100 give parts of 100, 100 and 50.
    long long left = std::min<long long>(partSize, size - done);
    while (left > 0) {
      const long long got = source.Read(buffer.data(), static_cast<size_t>(std::min<long long>(left, kCopyBuffer)));
      // A read that returns nothing before the expected size is reached is treated as a failure.
      if (got <= 0) {
        errorText = ReadErrorText(sourcePath, source.LastError());
        return SplitResult::FileError;
      }
      if (!part.Write(buffer.data(), static_cast<size_t>(got))) {
        errorText = WriteErrorText(partPath, part.LastError());
        return SplitResult::FileError;
      }
      left -= got;
      done += got;
    }
    // An empty source still gets one empty part, Zip.001, because this check comes after the part
    // is opened.
    if (done >= size) return SplitResult::Done;
  }
}

}  // namespace installer
