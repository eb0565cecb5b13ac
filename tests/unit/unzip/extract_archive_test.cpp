#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "test_support.h"
#include "unzip/extract_archive.h"
#include "unzip/folder_cache.h"
#include "unzip/result_codes.h"

namespace unzip {
namespace {

using unzip_test::BuildZip;
using unzip_test::Deflated;
using unzip_test::kMissing;
using unzip_test::ReadFileOrMissing;
using unzip_test::Stored;
using unzip_test::WriteFile;

const std::string kQuestion = "\rPřejete si pokračovat dalším souborem  ?";

TEST(MaskSelects, Rules) {
  struct Case {
    const char* mask;
    const char* name;
    bool selected;
  };
  const Case cases[] = {
      {"", "bin\\a.dll", true},
      {"*", "bin\\a.dll", true},
      {"*.*", "readme", true},
      {"Setup.exe", "SETUP.EXE", true},
      {"Setup.exe", "bin\\Setup.exe", false},
      {"bin\\Setup.exe", "bin\\Setup.exe", true},
      {"*.dll", "bin\\A.DLL", true},
      {"*.dll", "a.dll.bak", false},
      {"*.dll", "dll", false},
      {"*.", "readme", true},
      {"*.", "bin\\readme", true},
      {"*.", "a.txt", false},
      {"setup.*", "SETUP.EXE", true},
      {"setup.*", "bin\\setup.ini", true},   // the last path component is compared
      {"setup.*", "setupx.exe", false},
      {"setup.*", "setup", false},
      {"*.abcdefghijklmnopqrstuvwxyz", "a.abcdefghijklmnopqrst", true},  // at most 20 characters
      {"Čas.txt", "čAS.TXT", false},  // only a-z fold
      {"čas.txt", "čAS.TXT", true},
      {"*.ččččččččččččččččččččč", "a.čččččččččččččččččččč", true},  // 20 characters, not bytes
      {"*.ččččččččččččččččččččč", "a.čččččččččč", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSelects(c.mask, c.name), c.selected) << c.mask << " / " << c.name;
}

TEST(IsUnsafeEntryName, Names) {
  for (const char* bad : {"..\\Set\\x.ini", "\\x.ini", "C:x.ini", "a\\..\\..\\x", "..", "a\\..\\", "...\\x", "a\\.\\x",
                          "CON", "nul.txt", "Prg\\aux.dll", "com1.ini", "LPT9", "CON\\x.txt", "conout$.log",
                          "x.", "x ", "dir.\\x", "dir \\x", "a*b", "a?b", "a\"b", "a<b", "a|b", "a\tb"})
    EXPECT_TRUE(IsUnsafeEntryName(bad)) << bad;
  for (const char* good : {"a..b\\x", "Prg\\Data\\x.dat", "dir\\", "a\\\\b", "CONTROL.txt", "com10", "LPT", "nul_x",
                           ".profile", " lead", "Čas.txt"})
    EXPECT_FALSE(IsUnsafeEntryName(good)) << good;
}

class ExtractArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override { unzip_test::Harness().Reset(); }
  void TearDown() override { unzip_test::Harness().Reset(); }
  unzip_test::ScratchFolder dir_;
  bool stop_ = false;
  int32_t errors_ = 0;
};

TEST_F(ExtractArchiveTest, FailedEntryAsksAndTheAnswerDecides) {
  auto third = Stored("three.txt", "third content");
  third.hasCrc = true;
  third.crc = 0x12345678;
  auto zip = BuildZip({Stored("Prg/", ""), Stored("Prg/one.txt", "1"), Deflated("two.txt", "2222222222"), third,
                       Stored("four.txt", "4"), Stored("Prg/five.txt", "5")});
  WriteFile(dir_ / "a.zip", zip.bytes);

  for (bool answer : {true, false}) {
    unzip_test::Harness().Reset();
    unzip_test::Harness().answer = answer;
    std::string target = dir_ / (answer ? "yes\\" : "no\\");
    stop_ = false;
    errors_ = 0;
    ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "*.*", target, stop_, errors_);
    EXPECT_EQ(errors_, 1);
    EXPECT_EQ(stop_, !answer);
    ASSERT_EQ(unzip_test::Harness().questions.size(), 1u);
    EXPECT_EQ(unzip_test::Harness().questions[0],
              "Chyba CRC ve zdrojovém zip souboru  !\r(zpracovává se three.txt)" + kQuestion);
    EXPECT_EQ(ReadFileOrMissing(target + "Prg\\one.txt"), "1");
    EXPECT_EQ(ReadFileOrMissing(target + "two.txt"), "2222222222");
    EXPECT_EQ(ReadFileOrMissing(target + "three.txt"), kMissing);
    bool rest = answer;
    EXPECT_EQ(ReadFileOrMissing(target + "four.txt"), rest ? "4" : kMissing);
    EXPECT_EQ(ReadFileOrMissing(target + "Prg\\five.txt"), rest ? "5" : kMissing);
  }
}

TEST_F(ExtractArchiveTest, HostileNamesWriteNothingOutsideTheTarget) {
  auto zip = BuildZip({Stored("../Set/x.ini", "evil"), Stored("\\x.ini", "evil"), Stored("C:x.ini", "evil"),
                       Stored("..\\up\\", ""), Stored("ok\\fine.txt", "fine")});
  WriteFile(dir_ / "a.zip", zip.bytes);
  unzip_test::Harness().answer = true;
  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "", dir_ / "App\\Prg\\", stop_, errors_);
  EXPECT_EQ(errors_, 4);
  EXPECT_FALSE(stop_);
  ASSERT_EQ(unzip_test::Harness().questions.size(), 4u);
  EXPECT_EQ(unzip_test::Harness().questions[0], "Chyba ve zdrojovém zip souboru  !\r(zpracovává se ..\\Set\\x.ini)" + kQuestion);
  EXPECT_EQ(unzip_test::Harness().questions[2], "Chyba ve zdrojovém zip souboru  !\r(zpracovává se C:x.ini)" + kQuestion);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "App\\Set\\x.ini"), kMissing);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "x.ini"), kMissing);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "App\\Prg\\x.ini"), kMissing);
  EXPECT_FALSE(platform::DirectoryExists(dir_ / "App\\up"));
  EXPECT_EQ(ReadFileOrMissing(dir_ / "App\\Prg\\ok\\fine.txt"), "fine");
}

// Names Windows would take as a device or change (trailing dots and blanks dropped) are refused, as the
// client refuses them; the rest of the archive goes on.
TEST_F(ExtractArchiveTest, DeviceNamesAndTrailingDotsAreRefused) {
  auto zip = BuildZip({Stored("CON", "evil"), Stored("Prg/nul.txt", "evil"), Stored("Prg/a.", "evil"),
                       Stored("Prg/b ", "evil"), Stored("Prg./c.txt", "evil"), Stored("Prg/ok.txt", "ok")});
  WriteFile(dir_ / "a.zip", zip.bytes);
  unzip_test::Harness().answer = true;
  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "", dir_ / "App\\", stop_, errors_);
  EXPECT_EQ(errors_, 5);
  ASSERT_EQ(unzip_test::Harness().questions.size(), 5u);
  EXPECT_EQ(unzip_test::Harness().questions[1], "Chyba ve zdrojovém zip souboru  !\r(zpracovává se Prg\\nul.txt)" + kQuestion);
  // Only the plain entry was made (a device cannot be read back as a missing file).
  EXPECT_EQ(dir_.Listing(), (std::vector<std::string>{"App/", "App/Prg/", "App/Prg/ok.txt", "a.zip"}));
  EXPECT_EQ(ReadFileOrMissing(dir_ / "App\\Prg\\ok.txt"), "ok");
}

TEST_F(ExtractArchiveTest, MaskSelectingNothingStillCreatesFolders) {
  auto secret = Stored("enc.dll", "x");
  secret.flags = 1;
  auto zip = BuildZip({Stored("Prg/Data/", ""), Stored("Prg/Data/x.dat", "x"), secret});
  WriteFile(dir_ / "a.zip", zip.bytes);
  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "nothing.here", dir_ / "App\\", stop_, errors_);
  EXPECT_TRUE(platform::DirectoryExists(dir_ / "App\\Prg\\Data"));
  EXPECT_EQ(ReadFileOrMissing(dir_ / "App\\Prg\\Data\\x.dat"), kMissing);
  EXPECT_TRUE(unzip_test::Harness().questions.empty());

  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "Prg\\Data\\x.dat", dir_ / "App\\", stop_, errors_);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "App\\Prg\\Data\\x.dat"), "x");

  // An encrypted entry; the default answer (no) stops.
  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "*.dll", dir_ / "App\\", stop_, errors_);
  ASSERT_EQ(unzip_test::Harness().questions.size(), 1u);
  EXPECT_EQ(unzip_test::Harness().questions[0], "Chyba \"unzip_Encrypted\" při zpracování souboru enc.dll  !" + kQuestion);
  EXPECT_TRUE(stop_);
  EXPECT_EQ(errors_, 1);

  // A stop flag already set: listed, nothing extracted.
  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "*.*", dir_ / "Other\\", stop_, errors_);
  EXPECT_FALSE(platform::DirectoryExists(dir_ / "Other\\Prg"));
  EXPECT_EQ(errors_, 1);
}

// A run takes the next local header from what the previous entry read ahead when it can: the files, the
// pumps (one per entry and per input refill) and the answers are those of entries extracted one by one.
TEST_F(ExtractArchiveTest, RunMatchesEntriesExtractedOneByOne) {
  std::vector<unzip_test::ZipEntry> entries;
  uint32_t seed = 7;
  auto text = [&](size_t n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) {
      seed = seed * 1103515245u + 12345u;
      t += "abcdefgh ijklmnop"[(seed >> 16) % 17];
    }
    return t;
  };
  for (int i = 0; i < 120; ++i) {
    const std::string name = "f" + std::to_string(i) + ".txt";
    const size_t size = i % 17 == 0 ? 70000 : i % 5 == 0 ? 0 : static_cast<size_t>(1 + (i * 397) % 3000);
    unzip_test::ZipEntry e = i % 3 == 0 ? Stored(name, text(size)) : Deflated(name, text(size));
    e.streamed = i % 3 == 2 && size > 0;
    e.extra = std::string(static_cast<size_t>((i * 131) % 900), 'x');
    entries.push_back(e);
  }
  auto broken = Stored("broken.txt", "damaged");
  broken.hasCrc = true;
  entries.insert(entries.begin() + 60, broken);
  auto zip = BuildZip(entries);
  WriteFile(dir_ / "a.zip", zip.bytes);

  unzip_test::Harness().answer = true;
  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "", dir_ / "Run\\", stop_, errors_);
  const long runPumps = unzip_test::Harness().pumps;
  EXPECT_EQ(errors_, 1);

  unzip_test::Harness().Reset();
  long onePumps = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string target = dir_ / ("One\\" + entries[i].name);
    const int32_t code = unzip_test::Engine().ExtractEntry(dir_ / "a.zip", target, 0,
                                                           static_cast<int32_t>(zip.headerOffsets[i]));
    EXPECT_EQ(code, entries[i].name == "broken.txt" ? unzip_CrcError : unzip_Ok) << entries[i].name;
    EXPECT_EQ(ReadFileOrMissing(dir_ / ("Run\\" + entries[i].name)), ReadFileOrMissing(target)) << entries[i].name;
  }
  onePumps = unzip_test::Harness().pumps;
  EXPECT_EQ(runPumps, onePumps);
}

TEST_F(ExtractArchiveTest, NotAnArchiveAndDamagedDirectoryAreResults) {
  EXPECT_EQ(ExtractArchive(unzip_test::Engine(), dir_ / "missing.zip", "*.*", dir_ / "App\\", stop_, errors_),
            SearchResult::Unreadable);
  EXPECT_FALSE(stop_);
  EXPECT_EQ(errors_, 0);
  EXPECT_TRUE(unzip_test::Harness().questions.empty());
  EXPECT_TRUE(platform::DirectoryExists(dir_ / "App"));

  WriteFile(dir_ / "noend.zip", std::string("PK\x03\x04", 4) + std::string(100, 'x'));
  EXPECT_EQ(ExtractArchive(unzip_test::Engine(), dir_ / "noend.zip", "*.*", dir_ / "App\\", stop_, errors_),
            SearchResult::Unreadable);
  EXPECT_EQ(errors_, 0);
}

// One archive, opened and listed once, extracted mask after mask into different folders.
TEST_F(ExtractArchiveTest, OneListingServesEveryMask) {
  auto zip = BuildZip({Stored("a.txt", "a"), Deflated("Forms/b.frm", "bbbbbbbb"), Stored("c.txt", "c")});
  WriteFile(dir_ / "a.zip", zip.bytes);
  ListedArchive archive;
  ASSERT_EQ(archive.Open(dir_ / "a.zip"), SearchResult::Found);
  EXPECT_EQ(archive.Entries().size(), 3u);
  ExtractArchive(unzip_test::Engine(), archive, "a.txt", dir_ / "One\\", stop_, errors_);
  ExtractArchive(unzip_test::Engine(), archive, "*.frm", dir_ / "Two\\", stop_, errors_);
  EXPECT_EQ(errors_, 0);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "One\\a.txt"), "a");
  EXPECT_EQ(ReadFileOrMissing(dir_ / "One\\c.txt"), kMissing);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "Two\\Forms\\b.frm"), "bbbbbbbb");
  EXPECT_EQ(ReadFileOrMissing(dir_ / "Two\\a.txt"), kMissing);
}

// The archive and the target folder given relative to the current folder: every entry is extracted,
// folders are made for entries without folder entries, and the current folder stays where it was.
TEST_F(ExtractArchiveTest, RelativeArchiveAndTargetPaths) {
  const std::string cwd = platform::CurrentFolder();
  auto zip = BuildZip({Stored("d1/x.txt", "x"), Deflated("d2/sub/y.txt", "yyyyyyyy"), Stored("z.txt", "z"),
                       Stored("d1/w.txt", "w")});
  WriteFile(dir_ / "a.zip", zip.bytes);
  ASSERT_TRUE(platform::SetCurrentFolder(dir_.Path()));
  const std::string before = platform::CurrentFolder();
  ExtractArchive(unzip_test::Engine(), "a.zip", "*.*", "out\\", stop_, errors_);
  const std::string after = platform::CurrentFolder();
  platform::SetCurrentFolder(cwd);
  EXPECT_EQ(errors_, 0);
  EXPECT_TRUE(unzip_test::Harness().questions.empty());
  EXPECT_EQ(ReadFileOrMissing(dir_ / "out\\d1\\x.txt"), "x");
  EXPECT_EQ(ReadFileOrMissing(dir_ / "out\\d2\\sub\\y.txt"), "yyyyyyyy");
  EXPECT_EQ(ReadFileOrMissing(dir_ / "out\\z.txt"), "z");
  EXPECT_EQ(ReadFileOrMissing(dir_ / "out\\d1\\w.txt"), "w");
  EXPECT_EQ(after, before);
}

// In folders the run made itself, a name the run already used is still a real target: a second entry
// of the same name replaces the first, and a file entry named like a folder entry fails with code 2.
TEST_F(ExtractArchiveTest, NamesUsedTwiceInFoldersOfTheRun) {
  auto zip = BuildZip({Stored("new/", ""), Stored("new/a.txt", "first"), Deflated("new/a.txt", "second"),
                       Stored("new/sub/", ""), Stored("new/sub", "file over a folder"), Stored("new/b.txt", "b")});
  WriteFile(dir_ / "a.zip", zip.bytes);
  unzip_test::Harness().answer = true;
  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "*.*", dir_ / "Out\\", stop_, errors_);
  EXPECT_EQ(errors_, 1);
  ASSERT_EQ(unzip_test::Harness().questions.size(), 1u);
  EXPECT_EQ(unzip_test::Harness().questions[0], "Chyba zápisu do cílového souboru new\\sub  !" + kQuestion);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "Out\\new\\a.txt"), "second");
  EXPECT_TRUE(platform::DirectoryExists(dir_ / "Out\\new\\sub"));
  EXPECT_EQ(ReadFileOrMissing(dir_ / "Out\\new\\b.txt"), "b");
}

// The run remembers every file it placed, also past the first thousands, in any case of the name:
// only names it has not used yet in a folder it made are surely free.
TEST_F(ExtractArchiveTest, FolderCacheKnowsEveryPlacedName) {
  FolderCache folders;
  const std::string made = dir_ / "Many\\";
  folders.Force(made);
  for (int i = 0; i < 3000; ++i) {
    const std::string name = made + "f" + std::to_string(i) + ".txt";
    ASSERT_TRUE(folders.SurelyAbsent(name)) << i;
    folders.Placed(name);
  }
  for (int i = 0; i < 3000; ++i) EXPECT_FALSE(folders.SurelyAbsent(made + "F" + std::to_string(i) + ".TXT")) << i;
  EXPECT_TRUE(folders.SurelyAbsent(made + "f3000.txt"));
  EXPECT_FALSE(folders.SurelyAbsent(dir_ / "elsewhere.txt"));  // a folder the run did not make
}

// A file that appears at the target while the entry is decoded (from a pumped message) is replaced
// like any other, although the run had made that folder itself.
TEST_F(ExtractArchiveTest, TargetThatAppearsDuringTheEntryIsReplaced) {
  std::string big;
  for (int i = 0; i < 60000; ++i) big += static_cast<char>('a' + (i * 7 + i / 100) % 26);
  WriteFile(dir_ / "a.zip", BuildZip({Stored("new/", ""), Deflated("new/x.txt", big)}).bytes);
  unzip_test::Harness().PostAction([&] {
    unzip_test::Harness().PostAction([&] { WriteFile(dir_ / "Out\\new\\x.txt", "in the way"); });
  });
  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "*.*", dir_ / "Out\\", stop_, errors_);
  EXPECT_EQ(errors_, 0);
  EXPECT_TRUE(ReadFileOrMissing(dir_ / "Out\\new\\x.txt") == big);
}

TEST_F(ExtractArchiveTest, ForceFolder) {
  ForceFolder(dir_ / "a\\b\\c\\");
  EXPECT_TRUE(platform::DirectoryExists(dir_ / "a\\b\\c"));
  ForceFolder("");
  ForceFolder("C:\\");
}

}  // namespace
}  // namespace unzip
