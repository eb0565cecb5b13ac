#include <gtest/gtest.h>

#include <vector>

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>
#endif

#include "platform/files.h"
#include "test_support.h"
#include "unzip/extractor.h"

namespace unzip {

// Leaves the re-entry guard set, as an extraction whose message handler threw leaves it, with its
// last pump at the given tick.
class ExtractorTestAccess {
 public:
  static void SetGuard(Extractor& engine, bool inUse, uint32_t lastPumpTick) {
    engine.inUse_ = inUse;
    engine.lastPumpTick_ = lastPumpTick;
  }
};

namespace {

using unzip_test::BuildZip;
using unzip_test::Deflated;
using unzip_test::kMissing;
using unzip_test::ReadFileOrMissing;
using unzip_test::Stored;
using unzip_test::WriteFile;

// Text that compresses only partly, so that deflated entries span many input refills.
std::string Text(size_t n) {
  std::string s;
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s += "abcdefgh ijklmnop"[(x >> 16) % 17];
  }
  return s;
}

class ExtractEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { cwd_ = platform::CurrentFolder(); }
  void TearDown() override {
    platform::SetCurrentFolder(cwd_);
    unzip_test::Harness().Reset();
  }
  std::string Archive(const std::vector<unzip_test::ZipEntry>& entries) {
    layout_ = BuildZip(entries);
    WriteFile(dir_ / "a.zip", layout_.bytes);
    return dir_ / "a.zip";
  }
  int32_t Extract(size_t index, const std::string& target, ProgressReceiver notify = {}, int16_t command = 0) {
    return unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / target, 0, static_cast<int32_t>(layout_.headerOffsets[index]),
                        std::move(notify), command);
  }

  unzip_test::ScratchFolder dir_;
  unzip_test::ZipLayout layout_;
  std::string cwd_;
};

TEST_F(ExtractEntryTest, StoredDeflatedStreamedAndEmptyEntries) {
  const std::string big = Text(100000);
  auto streamed = Deflated("streamed.txt", big);
  streamed.streamed = true;
  Archive({Stored("s.txt", big), Deflated("d.txt", big), streamed, Stored("empty.txt", "")});
  const char* names[] = {"s.txt", "d.txt", "streamed.txt", "empty.txt"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Extract(i, names[i]), unzip_Ok) << names[i];
    EXPECT_EQ(ReadFileOrMissing(dir_ / names[i]), i == 3 ? "" : big) << names[i];
  }
  EXPECT_FALSE(unzip_test::Engine().InUse());
  EXPECT_EQ(unzip_test::Engine().Window(), nullptr);
}

// The local header is read together with what follows it; the entry's data may begin inside that read,
// at its very end, or beyond it, and must decode the same with the same pumping either way.
TEST_F(ExtractEntryTest, DataAnywhereAfterTheLocalHeader) {
  const size_t extras[] = {0, 1001, 4096 - 30 - 5, 4096 - 30 - 5 + 1, 7000};
  for (const std::string& content : {Text(1500), Text(70000)}) {
    for (bool deflate : {false, true}) {
      std::vector<unzip_test::ZipEntry> entries;
      for (size_t extra : extras) {
        auto e = deflate ? Deflated("e.txt", content) : Stored("e.txt", content);
        e.extra = std::string(extra, 'x');
        entries.push_back(e);
      }
      Archive(entries);
      long pumps = -1;
      for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("extra " + std::to_string(extras[i]) + (deflate ? " deflated " : " stored ") +
                     std::to_string(content.size()));
        unzip_test::Harness().Reset();
        ASSERT_EQ(Extract(i, "e.txt"), unzip_Ok);
        EXPECT_EQ(ReadFileOrMissing(dir_ / "e.txt"), content);
        if (pumps < 0) pumps = unzip_test::Harness().pumps;
        EXPECT_EQ(unzip_test::Harness().pumps, pumps);
      }
    }
  }
}

TEST_F(ExtractEntryTest, RefusedEntriesLeaveNoFile) {
  std::vector<unzip_test::ZipEntry> entries;
  for (uint16_t method : {7, 9, 12, 14, 98}) {
    auto e = Stored("m" + std::to_string(method), "data");
    e.method = method;
    entries.push_back(e);
  }
  auto encryptedDeflate = Deflated("enc8", "data");
  encryptedDeflate.flags = 1;
  auto encrypted9 = Stored("enc9", "data");
  encrypted9.method = 9;
  encrypted9.flags = 1;
  entries.push_back(encryptedDeflate);
  entries.push_back(encrypted9);
  Archive(entries);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Extract(i, "out"), unzip_NotSupported) << entries[i].method;
    EXPECT_EQ(ReadFileOrMissing(dir_ / "out"), kMissing);
  }
  EXPECT_EQ(Extract(5, "out"), unzip_Encrypted);
  EXPECT_EQ(Extract(6, "out"), unzip_NotSupported);  // the method test comes first
  EXPECT_EQ(ReadFileOrMissing(dir_ / "out"), kMissing);

  // A refused entry does not touch a file already at the target (method 98 included).
  WriteFile(dir_ / "out", "keep");
  EXPECT_EQ(Extract(4, "out"), unzip_NotSupported);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "out"), "keep");
}

TEST_F(ExtractEntryTest, ArchiveAndHeaderFailures) {
  Archive({Stored("a.txt", "abc")});
  EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "missing.zip", dir_ / "x", 0, 0), unzip_ReadError);
  EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "x", 0, 5), unzip_ZipFileError);         // not a header
  EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "x", 0, 1 << 20), unzip_ZipFileError);   // past the end
  EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "x", 0, -1), unzip_ZipFileError);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "x"), kMissing);
  EXPECT_FALSE(unzip_test::Engine().InUse());
}

TEST_F(ExtractEntryTest, DamagedDataLeavesNoFile) {
  const std::string content = Text(5000);
  auto bad = Stored("bad.txt", content);
  bad.data[2500] ^= 0x20;  // the CRC is that of the intact content
  bad.plain = content;
  Archive({bad, Deflated("d.txt", content)});
  EXPECT_EQ(Extract(0, "bad.txt"), unzip_CrcError);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "bad.txt"), kMissing);

  // The archive cut in the middle of the stored data, and in the middle of deflated data.
  std::string whole = layout_.bytes;
  for (size_t entry : {0u, 1u}) {
    size_t cut = layout_.headerOffsets[entry] + 30 + 5 + 1000;
    WriteFile(dir_ / "a.zip", whole.substr(0, cut));
    EXPECT_EQ(Extract(entry, "cut.txt"), unzip_ReadError) << entry;
    EXPECT_EQ(ReadFileOrMissing(dir_ / "cut.txt"), kMissing);
  }
}

#if !defined(_WIN32)
// Targets that take no more than 40000 bytes (this process's file size limit, for the moment): the
// window flush of the stored copy and of the inflater's fast loop both report it, and nothing stays.
TEST_F(ExtractEntryTest, FailedWriteGives2AndLeavesNoFile) {
  const std::string big = Text(100000);
  Archive({Stored("s.txt", big), Deflated("d.txt", big)});
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit low = old;
  low.rlim_cur = 40000;
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // a failed write, not the end of the process
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  const int32_t stored = Extract(0, "s.txt");
  const int32_t deflated = Extract(1, "d.txt");
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(stored, unzip_WriteError);
  EXPECT_EQ(deflated, unzip_WriteError);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "s.txt"), kMissing);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "d.txt"), kMissing);
  EXPECT_FALSE(unzip_test::Engine().InUse());
}
#endif

TEST_F(ExtractEntryTest, ProgressAndAbort) {
  const std::string big = Text(300000);
  Archive({Stored("s.txt", big), Deflated("d.txt", big)});
  for (size_t i = 0; i < 2; ++i) {
    std::vector<uint16_t> seen;
    auto receiver = [&](int16_t command, uint16_t* percent) {
      EXPECT_EQ(command, 77);
      seen.push_back(*percent);
    };
    ASSERT_EQ(Extract(i, "p.txt", receiver, 77), unzip_Ok);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 100);
    for (size_t k = 1; k < seen.size(); ++k) {
      EXPECT_LE(seen[k], 100);
      EXPECT_GE(seen[k], seen[k - 1]);
    }

    int calls = 0;
    auto aborter = [&](int16_t, uint16_t* percent) {
      if (++calls == 3) *percent = 0xFFFF;
    };
    EXPECT_EQ(Extract(i, "abort.txt", aborter, 1), unzip_UserAbort);
    EXPECT_EQ(ReadFileOrMissing(dir_ / "abort.txt"), kMissing);
  }
  // The 0 % notification writes into LastPercent: a stored 0xFFFF there is no abort.
  EXPECT_EQ(Extract(0, "first.txt", [](int16_t, uint16_t* p) { if (*p == 0) *p = 0xFFFF; }, 1), unzip_Ok);

  // Without a receiver the command is a key whose held-down state aborts.
  EngineCallbacks callbacks = unzip_test::HarnessCallbacks();
  callbacks.keyDown = [](int16_t key) { return key == 0x1B; };
  Extractor engine(callbacks);
  auto extractWithKey = [&](int16_t key) {
    return engine.ExtractEntry(dir_ / "a.zip", dir_ / "key.txt", 0, static_cast<int32_t>(layout_.headerOffsets[0]), {},
                               key);
  };
  EXPECT_EQ(extractWithKey(0x1B), unzip_UserAbort);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "key.txt"), kMissing);
  EXPECT_EQ(extractWithKey(0x20), unzip_Ok);
}

TEST_F(ExtractEntryTest, NestedCallIsRefusedAndStaleGuardIsIgnored) {
  Archive({Deflated("d.txt", Text(60000)), Stored("s.txt", "small")});
  int32_t nested = 99;
  unzip_test::Harness().PostAction([&] { nested = Extract(1, "nested.txt"); });
  EXPECT_EQ(Extract(0, "d.txt"), unzip_Ok);
  EXPECT_EQ(nested, unzip_InUse);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "nested.txt"), kMissing);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "d.txt"), Text(60000));

  // A guard left set by an extraction whose last pump is more than 30 s old does not block.
  ExtractorTestAccess::SetGuard(unzip_test::Engine(), true, platform::TickCount() - 31000);
  EXPECT_EQ(Extract(1, "s.txt"), unzip_Ok);
  ExtractorTestAccess::SetGuard(unzip_test::Engine(), true, platform::TickCount() - 1000);
  EXPECT_EQ(Extract(1, "s2.txt"), unzip_InUse);
  ExtractorTestAccess::SetGuard(unzip_test::Engine(), false, 0);
}

TEST_F(ExtractEntryTest, TargetCreation) {
  Archive({Stored("a.txt", "abc")});
  // Missing folders are created one by one; the current folder ends in the deepest one.
  EXPECT_EQ(Extract(0, "Prg\\Data\\a.txt"), unzip_Ok);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "Prg\\Data\\a.txt"), "abc");
  EXPECT_TRUE(platform::DirectoryExists(dir_ / "Prg\\Data"));

  // A folder target (trailing backslash or attribute 0x10) makes folders and no file.
  EXPECT_EQ(Extract(0, "F1\\F2\\"), unzip_Ok);
  EXPECT_TRUE(platform::DirectoryExists(dir_ / "F1\\F2"));
  EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", dir_ / "G1\\G2", platform::kFolderAttribute, 0), unzip_Ok);
  EXPECT_TRUE(platform::DirectoryExists(dir_ / "G1\\G2"));
  EXPECT_FALSE(platform::FileExists(dir_ / "G1\\G2"));

  // A file where a folder should be: the walk cannot help, 2.
  WriteFile(dir_ / "file", "x");
  EXPECT_EQ(Extract(0, "file\\sub\\a.txt"), unzip_WriteError);

  // A target path longer than 259 bytes is refused.
  EXPECT_EQ(Extract(0, std::string(260, 'p')), unzip_WriteError);

  // A relative target lands under the current folder, not one level deeper after the walk.
  ASSERT_TRUE(platform::SetCurrentFolder(dir_.Path()));
  EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir_ / "a.zip", "Rel\\Sub\\r.txt", 0, 0), unzip_Ok);
  EXPECT_EQ(ReadFileOrMissing(dir_ / "Rel\\Sub\\r.txt"), "abc");
}

}  // namespace
}  // namespace unzip
