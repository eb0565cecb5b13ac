#pragma once
// Archives and deflate streams built by the tests themselves, and a scratch folder per test.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "unzip/extractor.h"

namespace unzip_test {

// Writes bits least significant first, the bit order of deflate.
class BitWriter {
 public:
  void Bits(uint32_t value, unsigned count);
  // A Huffman code: its bits go out most significant first.
  void Code(uint32_t code, unsigned length);
  void AlignToByte();
  void Byte(uint8_t b);
  std::string Take();

 private:
  std::string out_;
  uint32_t acc_ = 0;
  unsigned count_ = 0;
};

// Fixed-code deflate blocks, written symbol by symbol.
class FixedBlockWriter {
 public:
  explicit FixedBlockWriter(BitWriter& w, bool last);
  void Literal(uint8_t b);
  void Symbol(unsigned literalLength);  // any of 0..287, 286 and 287 included
  void Match(unsigned length, unsigned distance);
  void DistanceCode(unsigned code);      // raw distance code 0..31 with no extra bits
  void End();

 private:
  BitWriter& w_;
};

// A stored deflate block (LEN, NLEN and the bytes).
void StoredBlock(BitWriter& w, bool last, const std::string& bytes);
// Deflates data with fixed codes: literals plus matches found by a small search (the tests' own encoder).
std::string DeflateFixed(const std::string& data);

uint32_t Crc32Of(const std::string& data);

struct ZipEntry {
  std::string name;          // ANSI bytes as stored
  std::string data;          // stored bytes (compressed already when method is not 0)
  std::string plain;         // uncompressed content, for CRC and size (defaults to data)
  uint16_t method = 0;
  uint16_t flags = 0;
  bool hasCrc = false;       // use crc instead of the CRC of the plain content
  uint32_t crc = 0;
  uint32_t dosDateTime = 0x58C16000;  // 2024-06-01 12:00:00
  std::string extra;
  std::string comment;
  uint8_t hostSystem = 0;
  uint32_t externalAttributes = 0x20;
  bool streamed = false;     // local header with zero CRC and sizes, data descriptor behind the data
};

struct ZipLayout {
  std::string bytes;
  std::vector<uint32_t> headerOffsets;
};

// prefix: bytes before the first local header (a self-extracting stub); offsets count from the file start.
ZipLayout BuildZip(const std::vector<ZipEntry>& entries, const std::string& archiveComment = "",
                   const std::string& prefix = "");
ZipEntry Stored(const std::string& name, const std::string& content);
ZipEntry Deflated(const std::string& name, const std::string& content);

// Stands in for the program around the engine: records the questions it asks and gives one answer to
// all of them (no unless a test says otherwise), and runs the actions a test posted at the next pump.
struct EngineHarness {
  std::vector<std::string> questions;
  bool answer = false;
  long pumps = 0;
  std::vector<std::function<void()>> posted;
  void PostAction(std::function<void()> action) { posted.push_back(std::move(action)); }
  void Reset() { *this = EngineHarness(); }
};
EngineHarness& Harness();
// Callbacks that go to Harness().
unzip::EngineCallbacks HarnessCallbacks();
// One engine for the test program, as the installer keeps one for its window.
unzip::Extractor& Engine();

// A fresh folder for one test, as a Windows path text ending in a backslash (natively on a mapped drive).
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + relative; }
  // The same file as the C runtime names it (for stat).
  std::string Native(const std::string& relative) const;
  // Every file and folder below it as relative names with "/", sorted; folders end in "/".
  std::vector<std::string> Listing() const;

 private:
  std::string path_;
  std::string native_;
};

inline constexpr char kMissing[] = "<missing>";
std::string ReadFileOrMissing(const std::string& path);  // kMissing when it cannot be read
void WriteFile(const std::string& path, const std::string& bytes);
std::string FixturesFolder();  // Windows path text of tests/fixtures, ending in a backslash

// A row of the "Plain contents" table of the shared fixtures' MANIFEST.md: the files every fixture
// archive holds.
struct PlainFile {
  std::string name;
  size_t bytes;
  uint32_t crc;
};
std::vector<PlainFile> ManifestPlainFiles();
// Extracts every entry of a shared fixture archive into dir; the error count of the run.
int32_t ExtractFixture(const std::string& archive, const ScratchFolder& dir);

}  // namespace unzip_test
