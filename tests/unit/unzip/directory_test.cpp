/*
 * Tests the archive directory reader, which opens a zip, locates its end record and walks the
 * central directory. Each test builds an archive in a scratch folder with BuildZip, then reads it
 * back in one of two ways: as a whole list with ListArchiveEntries, or entry by entry with
 * FindFirstEntry and FindNextEntry. Header offsets from the listing are passed to an extraction to
 * show that they point at real local headers.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "unzip/directory.h"
#include "unzip/extractor.h"

namespace unzip {
namespace {

using unzip_test::BuildZip;
using unzip_test::ScratchFolder;
using unzip_test::Stored;
using unzip_test::WriteFile;

// A listing that does not return Found records a test failure, but the partly filled list is still
// returned.
EntryList List(const std::string& path) {
  EntryList list;
  EXPECT_EQ(ListArchiveEntries(path, list), SearchResult::Found) << path;
  return list;
}

// The number the listing's failure prints, or 99 when it listed the whole directory.
int32_t ListingError(const std::string& path) {
  EntryList list;
  const SearchResult result = ListArchiveEntries(path, list);
  return result == SearchResult::Found ? 99 : ErrorNumber(result);
}

TEST(Directory, ListsNamesAndOffsetsInDirectoryOrder) {
  ScratchFolder dir;
  auto a = Stored("Prg/Data/", "");
  auto b = Stored("Prg/Data/x.dat", "xyz");
  b.extra = std::string(9, 'e');  // extra field and comment are skipped
  b.comment = "a comment";
  auto c = Stored(std::string(300, 'n'), "long");
  auto d = Stored("\xE8\x61s.txt", "cp1250 name");  // "čas.txt"
  d.hostSystem = 3;
  d.externalAttributes = 0x81A40001;
  auto zip = BuildZip({a, b, c, d}, std::string(30000, 'c'));  // comment behind the end record
  WriteFile(dir / "a.zip", zip.bytes);

  EntryList list = List(dir / "a.zip");
  ASSERT_EQ(list.size(), 4u);
  // Forward slashes in stored names come back as backslashes.
  EXPECT_EQ(list[0].Name, "Prg\\Data\\");
  EXPECT_EQ(list[1].Name, "Prg\\Data\\x.dat");
  // The 300-character name comes back cut to 259 characters.
  EXPECT_EQ(list[2].Name, std::string(259, 'n'));
  EXPECT_EQ(list[3].Name, "čas.txt");
  // Each listed offset must equal the local-header position that BuildZip recorded for the same
  // entry.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(list[i].HeaderOffset, static_cast<int32_t>(zip.headerOffsets[i]));

  EntrySearch s;
  ASSERT_EQ(FindFirstEntry(dir / "a.zip", s), SearchResult::Found);
  EXPECT_EQ(s.Attributes, 0x20);  // made on MS-DOS: low byte of the external attributes
  EXPECT_EQ(s.CompressedSize, 0);
  ASSERT_EQ(FindNextEntry(s), SearchResult::Found);
  EXPECT_EQ(s.Crc, unzip_test::Crc32Of("xyz"));
  EXPECT_EQ(s.UncompressedSize, 3);
  ASSERT_EQ(FindNextEntry(s), SearchResult::Found);
  // This skips the third entry, the one with the long name, to reach the fourth.
  ASSERT_EQ(FindNextEntry(s), SearchResult::Found);
  // Entry d has hostSystem 3, so the low byte 0x01 of its external attributes 0x81A40001 is not
  // reported.
  EXPECT_EQ(s.Attributes, 0);  // made elsewhere: no MS-DOS attributes
  EXPECT_EQ(FindNextEntry(s), SearchResult::End);
  EXPECT_EQ(FindNextEntry(s), SearchResult::Closed);  // closed by the end before
}

TEST(Directory, StreamsADirectoryLargerThanItsBuffer) {
  ScratchFolder dir;
  std::vector<unzip_test::ZipEntry> entries;
  // Each central record is 46 bytes plus a 53–55 byte name plus a comment of 0–49 bytes. The 700
  // records therefore come to roughly 85 KB, which forces the directory to be read in pieces.
  for (int i = 0; i < 700; ++i) {
    auto e = Stored("folder/" + std::string(40, 'a' + i % 26) + "-" + std::to_string(i) + ".txt", std::to_string(i));
    e.comment = std::string(i % 50, 'k');
    entries.push_back(e);
  }
  auto zip = BuildZip(entries);
  WriteFile(dir / "big.zip", zip.bytes);
  EntrySearch s;
  ASSERT_EQ(FindFirstEntry(dir / "big.zip", s), SearchResult::Found);
  EXPECT_EQ(s.BufferSize, kStreamingBufferSize);
  CloseEntrySearch(s);

  EntryList list = List(dir / "big.zip");
  ASSERT_EQ(list.size(), 700u);
  EXPECT_EQ(list[699].Name, "folder\\" + std::string(40, 'a' + 699 % 26) + "-699.txt");
  EXPECT_EQ(list[699].HeaderOffset, static_cast<int32_t>(zip.headerOffsets[699]));
  // Extracting the last entry from its listed offset confirms that offsets stay right across
  // buffer refills.
  EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir / "big.zip", dir / "last.txt", 0, list[699].HeaderOffset), unzip_Ok);
  EXPECT_EQ(unzip_test::ReadFileOrMissing(dir / "last.txt"), "699");
}

TEST(Directory, SelfExtractingArchives) {
  ScratchFolder dir;
  for (int gap : {0, 1}) {
    std::string stub = "MZ";
    // The page count of 1 and the 100 bytes in the last page together make the executable image
    // end at byte 100. With gap 1, one padding byte sits between that image and the archive, and
    // the archive must be found in both cases.
    stub += static_cast<char>(100);  // bytes in the last page
    stub += '\0';
    stub += static_cast<char>(1);    // pages: the image ends at 100
    stub += '\0';
    stub.resize(100 + gap, '\x90');
    auto zip = BuildZip({Stored("setup.exe", "program")}, "", stub);
    std::string path = dir / ("sfx" + std::to_string(gap) + ".exe");
    WriteFile(path, zip.bytes);
    EXPECT_TRUE(IsZipArchive(path)) << gap;
    EntryList list = List(path);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(unzip_test::Engine().ExtractEntry(path, dir / "out.exe", 0, list[0].HeaderOffset), unzip_Ok);
    EXPECT_EQ(unzip_test::ReadFileOrMissing(dir / "out.exe"), "program");
  }
  // This has the same header with no archive behind it, so the file must not be taken for a zip.
  std::string notZip = "MZ";
  notZip += static_cast<char>(100);
  notZip += '\0';
  notZip += static_cast<char>(1);
  notZip.resize(300, 'x');
  WriteFile(dir / "plain.exe", notZip);
  EXPECT_FALSE(IsZipArchive(dir / "plain.exe"));
}

TEST(Directory, WhatIsNotAnArchiveListsNothingAndFailsAsUnreadable) {
  ScratchFolder dir;
  auto zip = BuildZip({Stored("a.txt", "a")});
  // These are valid zip bytes under a name with no extension, yet the file is still rejected.
  WriteFile(dir / "noextension", zip.bytes);
  WriteFile(dir / "empty.zip", BuildZip({}).bytes);  // a bare 22-byte end record
  WriteFile(dir / "short.zip", "PK\x03\x04");
  for (const char* name : {"noextension", "empty.zip", "short.zip", "missing.zip"}) {
    EXPECT_FALSE(IsZipArchive(dir / name)) << name;
    EntryList list;
    EXPECT_EQ(ListArchiveEntries(dir / name, list), SearchResult::Unreadable) << name;
    EXPECT_TRUE(list.empty()) << name;
  }
  EXPECT_FALSE(IsZipArchive(dir.Path()));  // a folder
}

TEST(Directory, DamagedDirectories) {
  ScratchFolder dir;
  // A local header and an end record, but no central record: 1.
  std::string local = BuildZip({Stored("a.txt", std::string(20, 'a'))}).bytes;
  // The local header is 30 bytes, plus the 5-byte name "a.txt", plus 20 data bytes, for 55 in all.
  std::string onlyLocal = local.substr(0, 30 + 5 + 20);
  std::string end = BuildZip({}).bytes;
  // Byte 16 of the end record is the low byte of the directory offset, and 55 fits in it.
  end[16] = static_cast<char>(onlyLocal.size());  // directory offset: right at the end record
  WriteFile(dir / "nocentral.zip", onlyLocal + end);
  EXPECT_EQ(ListingError(dir / "nocentral.zip"), 1);

  // No end record at all: -1.
  WriteFile(dir / "noend.zip", onlyLocal + std::string(100, '\0'));
  EXPECT_EQ(ListingError(dir / "noend.zip"), -1);

  // End record within the first 46 bytes: -2.
  WriteFile(dir / "early.zip", std::string("PK\x03\x04", 4) + std::string(6, '\0') + BuildZip({}).bytes);
  EXPECT_EQ(ListingError(dir / "early.zip"), -2);

  // A damaged second record ends the list quietly after the first.
  auto zip = BuildZip({Stored("one.txt", "1"), Stored("two.txt", "2"), Stored("three.txt", "3")});
  // This finds the second central-record signature by searching again from just past the first
  // one.
  size_t second = zip.bytes.find(std::string("PK\x01\x02", 4), zip.bytes.find(std::string("PK\x01\x02", 4)) + 1);
  // Overwriting the third signature byte breaks the second record, so the listing stops after
  // "one.txt".
  zip.bytes[second + 2] = 'X';
  WriteFile(dir / "damaged.zip", zip.bytes);
  EntryList list = List(dir / "damaged.zip");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Name, "one.txt");
}

}  // namespace
}  // namespace unzip
