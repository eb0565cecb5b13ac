// The in-memory entry point against the file one, engines that do not share anything, and the
// buffered output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "test_support.h"
#include "unzip/directory.h"
#include "unzip/extractor.h"

namespace unzip {
namespace {

using unzip_test::FixturesFolder;
using unzip_test::ReadFileOrMissing;

// What the program around the engine sees of one entry.
struct Observed {
  ResultCode code;
  std::string bytes;
  std::vector<uint16_t> progress;
  // Read from the harness right after the call; the harness is reset before each call, so this
  // counts the pumps of that one extraction only.
  long pumps;
};

// Collects every percent value handed to a progress receiver. The lambda captures this, so the
// Recorder must outlive any call that uses its receiver.
class Recorder {
 public:
  ProgressReceiver Receiver() {
    // The first argument is ignored; only the value behind the percent pointer is recorded.
    return [this](int16_t, uint16_t* percent) { progress.push_back(*percent); };
  }
  std::vector<uint16_t> progress;
};

// Views the string's characters as bytes without copying; the pointer stays valid only while the
// string is unchanged.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Every entry of every fixture archive, each method included: the same bytes, codes, progress values and
// pumps from memory as from the file, and the same directory from memory as from the file.
TEST(InMemory, DecodeEntryMatchesExtractEntryForEveryMethod) {
  // Covers methods 0, 1, 2, 3, 4, 5, 6 and 8.
  for (const char* name : {"m0_stored.zip", "m1_shrink.zip", "m2_reduce1.zip", "m3_reduce2.zip", "m4_reduce3.zip",
                           "m5_reduce4.zip", "m6_implode_4k_2trees.zip", "m6_implode_8k_3trees.zip",
                           "m8_deflate_l9.zip", "m8_deflate_l6_datadesc.zip"}) {
    const std::string path = FixturesFolder() + name;
    const std::string archive = ReadFileOrMissing(path);
    EntryList fromFile, fromMemory;
    ListArchiveEntries(path, fromFile);
    // The same archive bytes, read through a MemorySource, must list the same entries as the file.
    MemorySource source(Bytes(archive), archive.size());
    ListArchiveEntries(source, fromMemory);
    ASSERT_EQ(fromFile.size(), fromMemory.size()) << name;
    ASSERT_FALSE(fromFile.empty()) << name;

    unzip_test::ScratchFolder dir;
    // Entries are paired by index, so both listings must come in the same order.
    for (size_t i = 0; i < fromFile.size(); ++i) {
      EXPECT_EQ(fromFile[i].Name, fromMemory[i].Name) << name;
      EXPECT_EQ(fromFile[i].HeaderOffset, fromMemory[i].HeaderOffset) << name;

      Observed onDisk, inMemory;
      Recorder diskProgress, memoryProgress;
      unzip_test::Harness().Reset();
      onDisk.code = unzip_test::Engine().ExtractEntry(path, dir / "out.bin", 0, fromFile[i].HeaderOffset,
                                                      diskProgress.Receiver(), 1);
      // The same out.bin serves every entry; each extraction replaces it before it is read back.
      onDisk.bytes = ReadFileOrMissing(dir / "out.bin");
      onDisk.pumps = unzip_test::Harness().pumps;

      unzip_test::Harness().Reset();
      StringSink sink;
      inMemory.code = unzip_test::Engine().DecodeEntry(Bytes(archive), archive.size(), fromMemory[i].HeaderOffset,
                                                       sink, memoryProgress.Receiver(), 1);
      inMemory.pumps = unzip_test::Harness().pumps;

      const std::string what = std::string(name) + " " + fromFile[i].Name;
      EXPECT_EQ(onDisk.code, unzip_Ok) << what;
      EXPECT_EQ(inMemory.code, onDisk.code) << what;
      EXPECT_TRUE(sink.Bytes() == onDisk.bytes) << what;
      EXPECT_EQ(memoryProgress.progress, diskProgress.progress) << what;
      // The file path's progress must end at 100; the memory path's equality with it implies the
      // same.
      EXPECT_EQ(diskProgress.progress.back(), 100) << what;
      EXPECT_EQ(inMemory.pumps, onDisk.pumps) << what;
      EXPECT_GE(onDisk.pumps, 1) << what;
    }
  }
}

// For each damaged or refused entry, the memory path returns the code the file path gives.
TEST(InMemory, RefusalsAndDamageGiveTheFileCodes) {
  auto encrypted = unzip_test::Deflated("e.txt", "secret");
  // Flag bit 0 marks the entry as encrypted.
  encrypted.flags = 1;
  auto method9 = unzip_test::Stored("n.txt", "x");
  method9.method = 9;
  auto badCrc = unzip_test::Stored("c.txt", "content");
  badCrc.hasCrc = true;
  // A stored CRC of 1 does not match the content's CRC, so decoding ends in the CRC error.
  badCrc.crc = 1;
  const auto zip = unzip_test::BuildZip({encrypted, method9, badCrc, unzip_test::Deflated("t.txt", std::string(5000, 'a'))});
  // The local header is 30 bytes plus the 5-byte name "t.txt", so cutting 40 bytes past it leaves
  // 5 bytes of deflated data. Decoding runs out of input and gives the read error. The offsets 3,
  // 1 << 30 and -1 point into a header, past the buffer and below it.
  const std::string truncated = zip.bytes.substr(0, zip.headerOffsets[3] + 40);
  struct Case {
    const std::string* archive;
    int32_t offset;
    ResultCode code;
  } cases[] = {{&zip.bytes, static_cast<int32_t>(zip.headerOffsets[0]), unzip_Encrypted},
               {&zip.bytes, static_cast<int32_t>(zip.headerOffsets[1]), unzip_NotSupported},
               {&zip.bytes, static_cast<int32_t>(zip.headerOffsets[2]), unzip_CrcError},
               {&zip.bytes, 3, unzip_ZipFileError},
               {&zip.bytes, 1 << 30, unzip_ZipFileError},
               {&zip.bytes, -1, unzip_ZipFileError},
               {&truncated, static_cast<int32_t>(zip.headerOffsets[3]), unzip_ReadError}};
  for (const Case& c : cases) {
    StringSink sink;
    EXPECT_EQ(unzip_test::Engine().DecodeEntry(Bytes(*c.archive), c.archive->size(), c.offset, sink), c.code)
        << c.offset;
    // Every failure releases the engine, so the next case can start.
    EXPECT_FALSE(unzip_test::Engine().InUse());
  }
}

// A second engine runs a whole extraction from inside the first one's pump; neither disturbs the other,
// while the first engine itself still refuses to be re-entered.
TEST(InMemory, EnginesAreIndependent) {
  // 300000 and 200000 bytes of patterned data deflate to enough input for more than three pumps.
  std::string first(300000, '\0'), second(200000, '\0');
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>((i * 7 + i / 300) & 0xFF);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<char>("zorvo "[i % 6] + (i / 5000));
  const auto zipA = unzip_test::BuildZip({unzip_test::Deflated("a.bin", first)});
  const auto zipB = unzip_test::BuildZip({unzip_test::Deflated("b.bin", second)});

  Extractor other;
  StringSink otherSink, sameSink;
  // The starting values are the opposite of the expected results, so the checks fail if the third
  // pump never runs.
  ResultCode otherCode = unzip_InUse, sameCode = unzip_Ok;
  int pumpsSeen = 0;
  EngineCallbacks callbacks;
  Extractor* self = nullptr;
  // Only the third pump acts: a separate engine decodes zipB in full, then the running engine is
  // called again from inside its own pump.
  callbacks.pump = [&] {
    if (++pumpsSeen != 3) return;
    otherCode = other.DecodeEntry(Bytes(zipB.bytes), zipB.bytes.size(), 0, otherSink);
    sameCode = self->DecodeEntry(Bytes(zipB.bytes), zipB.bytes.size(), 0, sameSink);
  };
  Extractor engine(callbacks);
  // The lambda captures self by reference and reads it only when a pump runs, so it must be set
  // before DecodeEntry.
  self = &engine;
  StringSink sink;
  EXPECT_EQ(engine.DecodeEntry(Bytes(zipA.bytes), zipA.bytes.size(), 0, sink), unzip_Ok);
  EXPECT_GT(pumpsSeen, 3);
  EXPECT_TRUE(sink.Bytes() == first);
  EXPECT_EQ(otherCode, unzip_Ok);
  EXPECT_TRUE(otherSink.Bytes() == second);
  EXPECT_EQ(sameCode, unzip_InUse);
  // A refused re-entry writes nothing.
  EXPECT_TRUE(sameSink.Bytes().empty());
}

// Small writes are gathered and leave in one piece; a write that fails, early or in Finish, fails
// every later call.
TEST(BufferedFileSink, GathersWritesAndKeepsAFailure) {
  unzip_test::ScratchFolder dir;
  // The caller supplies the 8-byte buffer; the sink gathers writes in it.
  uint8_t buffer[8];
  const uint8_t bytes[] = "abcdefghijklmnopqrstuvwxyz";
  {
    platform::File file;
    ASSERT_TRUE(file.Open(dir / "ok.bin", platform::File::Mode::CreateWrite));
    BufferedFileSink sink(file, buffer, sizeof buffer);
    // 3 bytes fit in the buffer, so nothing reaches the file yet.
    EXPECT_TRUE(sink.Write(bytes, 3));
    EXPECT_EQ(ReadFileOrMissing(dir / "ok.bin"), "") << "held in the buffer";
    EXPECT_TRUE(sink.Write(bytes + 3, 20));  // fills the buffer, then passes on
    EXPECT_TRUE(sink.Write(bytes + 23, 3));
    EXPECT_TRUE(sink.Finish());
  }
  EXPECT_EQ(ReadFileOrMissing(dir / "ok.bin"), "abcdefghijklmnopqrstuvwxyz");

  unzip_test::WriteFile(dir / "ro.bin", "");
  // With 3 bytes the write fits in the buffer and reports success, so the failure shows only in
  // Finish. With 20 bytes, more than the 8-byte buffer holds, the write reaches the file, which is
  // opened for reading only, and fails at once.
  for (size_t first : {size_t{3}, size_t{20}}) {
    platform::File readOnly;
    ASSERT_TRUE(readOnly.Open(dir / "ro.bin", platform::File::Mode::Read));
    BufferedFileSink sink(readOnly, buffer, sizeof buffer);
    const bool early = sink.Write(bytes, first);
    EXPECT_EQ(early, first < sizeof buffer) << first;
    EXPECT_FALSE(sink.Finish()) << first;
    // After any failure even a 1-byte write fails, so the failure is kept.
    EXPECT_FALSE(sink.Write(bytes, 1)) << first;
  }
}

}  // namespace
}  // namespace unzip
