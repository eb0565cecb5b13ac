// An entry takes its target's place only complete and checked: whatever fails on the way leaves the old
// file byte for byte and no temporary file beside it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/files.h"
#include "test_support.h"
#include "unzip/extract_archive.h"
#include "unzip/extractor.h"

namespace unzip {
namespace {

using unzip_test::BuildZip;
using unzip_test::Deflated;
using unzip_test::ReadFileOrMissing;
using unzip_test::Stored;
using unzip_test::WriteFile;

const std::string kOld = "old content that must survive\r\n";

// Text that compresses only partly, so that deflated entries span many input refills.
std::string Text(size_t n) {
  std::string s;
  uint32_t x = 987654;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s += "abcdefgh ijklmnop"[(x >> 16) % 17];
  }
  return s;
}

// The temporary files of the engine in the folder.
std::vector<std::string> Temporaries(const unzip_test::ScratchFolder& dir) {
  std::vector<std::string> found;
  for (const std::string& name : dir.Listing())
    if (name.rfind("~zu", 0) == 0) found.push_back(name);
  return found;
}

class TargetReplacement : public ::testing::Test {
 protected:
  void SetUp() override { unzip_test::Harness().Reset(); }
  void TearDown() override { unzip_test::Harness().Reset(); }
  unzip_test::ScratchFolder dir_;
};

TEST_F(TargetReplacement, FailedEntryLeavesTheOldFileAndNoTemporary) {
  const std::string big = Text(70000);
  auto crc = Stored("crc.txt", big);
  crc.data[40000] ^= 0x01;  // the CRC stays that of the intact content
  crc.plain = big;
  auto damaged = Deflated("damaged.txt", big);
  damaged.data[0] = 0x07;  // a last block of the reserved type 3
  auto layout = BuildZip({crc, damaged, Stored("cut.txt", big), Deflated("abort.txt", big), Stored("good.txt", big)});
  WriteFile(dir_ / "a.zip", layout.bytes);
  WriteFile(dir_ / "cut.zip", layout.bytes.substr(0, layout.headerOffsets[2] + 30 + 7 + 3000));

  struct Case {
    const char* what;
    const char* archive;
    size_t entry;
    int32_t code;
  };
  const Case cases[] = {
      {"CRC mismatch", "a.zip", 0, unzip_CrcError},
      {"invalid deflate data", "a.zip", 1, unzip_ZipFileError},
      {"input ends early", "cut.zip", 2, unzip_ReadError},
      {"aborted while writing", "a.zip", 3, unzip_UserAbort},
  };
  for (const Case& c : cases) {
    WriteFile(dir_ / "x.txt", kOld);
    const auto before = dir_.Listing();
    int calls = 0;
    auto abortLate = [&](int16_t, uint16_t* percent) {
      if (++calls == 3) *percent = 0xFFFF;
    };
    const int32_t code = unzip_test::Engine().ExtractEntry(dir_ / c.archive, dir_ / "x.txt", 0,
                                      static_cast<int32_t>(layout.headerOffsets[c.entry]),
                                      c.code == unzip_UserAbort ? ProgressReceiver(abortLate) : ProgressReceiver(), 1);
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_TRUE(ReadFileOrMissing(dir_ / "x.txt") == kOld) << c.what;
    EXPECT_EQ(dir_.Listing(), before) << c.what;
  }

  const auto before = dir_.Listing();
  ASSERT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "x.txt", 0, static_cast<int32_t>(layout.headerOffsets[4])), unzip_Ok);
  EXPECT_TRUE(ReadFileOrMissing(dir_ / "x.txt") == big);
  EXPECT_EQ(dir_.Listing(), before);
  EXPECT_FALSE(unzip_test::Engine().InUse());
}

// A temporary file that cannot be removed (made read-only by another program on Windows, where the
// engine's handle keeps others from opening it; natively a folder has taken its name) is a failed entry
// like any other: its code, its question, and the next entries.
TEST_F(TargetReplacement, UndeletableTemporaryIsAFailedEntryWithItsQuestion) {
  auto bad = Stored("three.txt", "new three");
  bad.hasCrc = true;
  bad.crc = 0x12345678;
  WriteFile(dir_ / "a.zip", BuildZip({bad, Stored("four.txt", "4")}).bytes);
  WriteFile(dir_ / "three.txt", kOld);

  std::string heldName;
  unzip_test::Harness().PostAction([&] {
    const auto temporaries = Temporaries(dir_);
    ASSERT_EQ(temporaries.size(), 1u);
    heldName = temporaries[0];
#ifdef _WIN32
    ASSERT_TRUE(platform::SetFileAttributesAt(dir_ / heldName, 0x01));
#else
    ASSERT_TRUE(platform::DeleteFileAt(dir_ / heldName));
    ASSERT_TRUE(platform::CreateFolder(dir_ / heldName));
    WriteFile(dir_ / heldName + "\\inside", "x");
#endif
  });
  unzip_test::Harness().answer = true;
  bool stop = false;
  int32_t errors = 0;
  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "*.*", dir_.Path(), stop, errors);

  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(stop);
  ASSERT_EQ(unzip_test::Harness().questions.size(), 1u);
  EXPECT_EQ(unzip_test::Harness().questions[0],
            "Chyba CRC ve zdrojovém zip souboru  !\r(zpracovává se three.txt)\rPřejete si pokračovat dalším souborem  ?");
  EXPECT_EQ(ReadFileOrMissing(dir_ / "three.txt"), kOld);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "four.txt"), "4");
  EXPECT_FALSE(unzip_test::Engine().InUse());
  EXPECT_TRUE(platform::FileExists(dir_ / heldName) || platform::DirectoryExists(dir_ / heldName))
      << "the temporary file could not be removed, so this case was tested";
#ifdef _WIN32
  platform::SetFileAttributesAt(dir_ / heldName, 0x20);
#endif
}

// With a journal, the driver tells it of every folder and file first, and the journal places the entry.
class RecordingJournal : public OutputJournal {
 public:
  std::vector<std::string> created;
  std::vector<std::string> placed;
  std::vector<std::string> temporaries;
  bool accept = true;
  void WillCreate(const std::string& path) override { created.push_back(path); }
  std::string TemporaryName(const std::string& target) override {
    temporaries.push_back(target.substr(0, target.find_last_of('\\') + 1) + "~zu" + std::to_string(temporaries.size()) + ".tmp");
    return temporaries.back();
  }
  bool Place(platform::File& finished, const std::string& target) override {
    placed.push_back(target);
    return accept && finished.MoveTo(target, true);
  }
};

TEST_F(TargetReplacement, JournalIsToldAndPlaces) {
  const auto layout = BuildZip({Stored("Sub/", ""), Stored("Sub/a.txt", "A"), Stored("b.txt", "B")});
  WriteFile(dir_ / "a.zip", layout.bytes);
  RecordingJournal journal;
  bool stop = false;
  int32_t errors = 0;
  ExtractArchive(unzip_test::Engine(), dir_ / "a.zip", "*.*", dir_ / "Out\\", stop, errors, {}, &journal);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(journal.created, (std::vector<std::string>{dir_ / "Out\\", dir_ / "Out\\Sub\\", dir_ / "Out\\Sub\\a.txt",
                                                       dir_ / "Out\\b.txt"}));
  EXPECT_EQ(journal.placed, (std::vector<std::string>{dir_ / "Out\\Sub\\a.txt", dir_ / "Out\\b.txt"}));
  // The temporary files have the names the journal gave, known to it before they existed.
  EXPECT_EQ(journal.temporaries, (std::vector<std::string>{dir_ / "Out\\Sub\\~zu0.tmp", dir_ / "Out\\~zu1.tmp"}));
  EXPECT_EQ(ReadFileOrMissing(dir_ / "Out\\b.txt"), "B");

  // A journal that cannot place the entry makes it a write error; the temporary file goes.
  journal.accept = false;
  WriteFile(dir_ / "Out\\b.txt", kOld);
  const auto before = dir_.Listing();
  EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "Out\\b.txt", 0, static_cast<int32_t>(layout.headerOffsets[2]), {}, 0,
                         &journal),
            unzip_WriteError);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "Out\\b.txt"), kOld);
  EXPECT_EQ(dir_.Listing(), before);
}

}  // namespace
}  // namespace unzip
