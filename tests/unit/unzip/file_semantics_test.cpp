// File semantics of the extraction core on real files: in the MinGW tree these run under Wine on a
// Windows file system (drive letters, read-only attribute, file times in local time).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/files.h"
#include "test_support.h"
#include "unzip/extractor.h"

namespace unzip {
namespace {

using unzip_test::BuildZip;
using unzip_test::ReadFileOrMissing;
using unzip_test::Stored;
using unzip_test::WriteFile;

class FileSemantics : public ::testing::Test {
 protected:
  void SetUp() override { cwd_ = platform::CurrentFolder(); }
  void TearDown() override { platform::SetCurrentFolder(cwd_); }
  unzip_test::ScratchFolder dir_;
  std::string cwd_;
};

uint32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
  uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
  uint32_t time = static_cast<uint32_t>(hour << 11 | minute << 5 | second / 2);
  return date << 16 | time;
}

std::tm LocalModificationTime(const std::string& nativePath) {
  struct stat st {};
  EXPECT_EQ(stat(nativePath.c_str(), &st), 0) << nativePath;
  time_t when = st.st_mtime;
  return *std::localtime(&when);
}

TEST_F(FileSemantics, FolderWalkEndsInTheDeepestFolder) {
  WriteFile(dir_ / "a.zip", BuildZip({Stored("x.txt", "walk")}).bytes);
  ASSERT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "One\\Two\\Three\\x.txt", 0, 0), unzip_Ok);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "One\\Two\\Three\\x.txt"), "walk");
  std::string cwd = platform::CurrentFolder();
  while (!cwd.empty() && cwd.back() == '\\') cwd.pop_back();
  const std::string tail = "\\One\\Two\\Three";
  ASSERT_GE(cwd.size(), tail.size());
  EXPECT_EQ(cwd.substr(cwd.size() - tail.size()), tail);
}

TEST_F(FileSemantics, ReadOnlyTargetIsNotReplaced) {
  WriteFile(dir_ / "a.zip", BuildZip({Stored("x.txt", "new")}).bytes);
  WriteFile(dir_ / "x.txt", "old");
  ASSERT_TRUE(platform::SetFileAttributesAt(dir_ / "x.txt", 0x01));
  WriteFile(dir_ / "probe.txt", "probe");
  ASSERT_TRUE(platform::SetFileAttributesAt(dir_ / "probe.txt", 0x01));
  {
    platform::File probe;
    if (probe.Open(dir_ / "probe.txt", platform::File::Mode::CreateWrite))
      GTEST_SKIP() << "this file system replaces read-only files (Wine running as root)";
  }
  EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "x.txt", 0, 0), unzip_WriteError);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "x.txt"), "old");
  platform::SetFileAttributesAt(dir_ / "x.txt", 0x20);
}

#ifdef _WIN32
// A target held open by another program cannot be replaced: the write error, the old file untouched and
// no temporary file left beside it.
TEST_F(FileSemantics, TargetInUseGivesTheWriteError) {
  WriteFile(dir_ / "a.zip", BuildZip({Stored("x.txt", "new")}).bytes);
  WriteFile(dir_ / "x.txt", "old");
  {
    platform::File user;
    ASSERT_TRUE(user.Open(dir_ / "x.txt", platform::File::Mode::Read));
    EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "x.txt", 0, 0), unzip_WriteError);
  }
  EXPECT_EQ(ReadFileOrMissing(dir_ / "x.txt"), "old");
  EXPECT_EQ(dir_.Listing(), (std::vector<std::string>{"a.zip", "x.txt"}));
}
#endif

TEST_F(FileSemantics, TimeAndAttributes) {
  auto stamped = Stored("t.txt", "time");
  stamped.dosDateTime = DosDateTime(2024, 6, 1, 12, 34, 56);
  auto invalid = Stored("bad.txt", "time");
  invalid.dosDateTime = DosDateTime(2024, 13, 40, 25, 0, 0);  // not a calendar time
  auto zip = BuildZip({stamped, invalid});
  WriteFile(dir_ / "a.zip", zip.bytes);

  ASSERT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "t.txt", 0x21, 0), unzip_Ok);
  std::tm t = LocalModificationTime(dir_.Native("t.txt"));
  EXPECT_EQ(t.tm_year + 1900, 2024);
  EXPECT_EQ(t.tm_mon + 1, 6);
  EXPECT_EQ(t.tm_mday, 1);
  EXPECT_EQ(t.tm_hour, 12);
  EXPECT_EQ(t.tm_min, 34);
  EXPECT_EQ(t.tm_sec, 56);
  EXPECT_EQ(platform::FileAttributesAt(dir_ / "t.txt") & 0x01, 0x01u);  // read-only, as asked
  platform::SetFileAttributesAt(dir_ / "t.txt", 0x20);

  // Times in turn within one hour, across hours, days and years, and a leap day: each file its own.
  const int times[][6] = {{2024, 6, 1, 12, 0, 0},    {2024, 6, 1, 12, 59, 58}, {2024, 6, 1, 13, 0, 2},
                          {2023, 12, 31, 23, 59, 58}, {2024, 1, 1, 0, 0, 0},   {2024, 2, 29, 6, 30, 10},
                          {2024, 6, 1, 12, 34, 56}};
  for (const auto& c : times) {
    auto entry = Stored("m.txt", "time");
    entry.dosDateTime = DosDateTime(c[0], c[1], c[2], c[3], c[4], c[5]);
    WriteFile(dir_ / "m.zip", BuildZip({entry}).bytes);
    ASSERT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "m.zip", dir_ / "m.txt", 0x20, 0), unzip_Ok);
    std::tm m = LocalModificationTime(dir_.Native("m.txt"));
    EXPECT_EQ((std::vector<int>{m.tm_year + 1900, m.tm_mon + 1, m.tm_mday, m.tm_hour, m.tm_min, m.tm_sec}),
              (std::vector<int>(c, c + 6)));
    EXPECT_EQ(platform::FileAttributesAt(dir_ / "m.txt") & 0x01, 0u);
  }

  // An impossible date leaves the time of creation.
  std::time_t before = std::time(nullptr);
  ASSERT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "bad.txt", 0x20, static_cast<int32_t>(zip.headerOffsets[1])), unzip_Ok);
  std::tm b = LocalModificationTime(dir_.Native("bad.txt"));
  EXPECT_GE(std::mktime(&b), before - 5);
}

// The open file itself takes its new name: not over an existing file unless asked, never over a read-only
// one, and it stays open and writable under the new name.
TEST_F(FileSemantics, OpenFileMovesIntoPlace) {
  WriteFile(dir_ / "taken.txt", "taken");
  platform::File file;
  ASSERT_TRUE(file.Open(dir_ / "new.tmp", platform::File::Mode::CreateNew));
  ASSERT_TRUE(file.Write("first ", 6));
  platform::SystemError error;
  EXPECT_FALSE(file.MoveTo(dir_ / "taken.txt", false, &error));
  EXPECT_TRUE(error.code == platform::kErrorAlreadyExists || error.code == platform::kErrorFileExists) << error.code;
  EXPECT_EQ(ReadFileOrMissing(dir_ / "taken.txt"), "taken");
  ASSERT_TRUE(file.MoveTo(dir_ / "fresh.txt", false));
  ASSERT_TRUE(file.MoveTo(dir_ / "taken.txt", true));
  ASSERT_TRUE(file.Write("second", 6));
  file.Close();
  EXPECT_EQ(ReadFileOrMissing(dir_ / "taken.txt"), "first second");
  EXPECT_EQ(dir_.Listing(), (std::vector<std::string>{"taken.txt"}));

  WriteFile(dir_ / "locked.txt", "locked");
  ASSERT_TRUE(platform::SetFileAttributesAt(dir_ / "locked.txt", 0x01));
  ASSERT_TRUE(file.Open(dir_ / "other.tmp", platform::File::Mode::CreateNew));
  EXPECT_FALSE(file.MoveTo(dir_ / "locked.txt", true, &error));
  EXPECT_EQ(error.code, platform::kErrorAccessDenied);
  file.Close();
  EXPECT_EQ(ReadFileOrMissing(dir_ / "locked.txt"), "locked");
  platform::SetFileAttributesAt(dir_ / "locked.txt", 0x20);
}

}  // namespace
}  // namespace unzip
