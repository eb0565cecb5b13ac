/*
 * Builds ZIP archives in memory for the unzip tests: each entry gets a local header, its data and,
 * when streamed, a data descriptor, followed by a central directory and end record. Compressed
 * entries come from a small encoder that writes one fixed-code deflate block through BitWriter and
 * FixedBlockWriter. One extractor and one harness are shared by every test in the process; the
 * harness's callbacks record each question and run posted actions on each pump. ScratchFolder
 * gives each test a new folder, reachable on non-Windows builds through a mapped drive, and
 * removes it afterwards.
 */
#include "test_support.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/files.h"
#include "unzip/crc32.h"
#include "unzip/extract_archive.h"

namespace unzip_test {
namespace {

// Deflate length symbols 257 to 285: the base length of each symbol, then the count of extra bits
// after it; the two distance tables do the same for distance codes 0 to 29.
const unsigned kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const unsigned kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const unsigned kDistBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const unsigned kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Little-endian, as every ZIP field is: 0x1234 appends the byte 0x34, then 0x12.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

// Packs bits least significant first into acc_ and flushes each full byte; Bits(5,3) then
// Bits(1,2) leaves acc_ at 0b01101 with count_ 5.
void BitWriter::Bits(uint32_t value, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    acc_ |= ((value >> i) & 1u) << count_;
    if (++count_ == 8) {
      out_ += static_cast<char>(acc_);
      acc_ = 0;
      count_ = 0;
    }
  }
}

// Huffman codes go out most significant bit first, the reverse of Bits, so they are fed one bit at
// a time from the top.
void BitWriter::Code(uint32_t code, unsigned length) {
  for (unsigned i = length; i-- > 0;) Bits((code >> i) & 1u, 1);
}

void BitWriter::AlignToByte() {
  if (count_ > 0) Bits(0, 8 - count_);
}

void BitWriter::Byte(uint8_t b) { Bits(b, 8); }

// Pads the last partial byte with zeros and hands over the buffer, leaving the writer empty.
std::string BitWriter::Take() {
  AlignToByte();
  std::string r;
  r.swap(out_);
  return r;
}

// The block header is written at construction, so the block must be made before any symbol is
// written.
FixedBlockWriter::FixedBlockWriter(BitWriter& w, bool last) : w_(w) {
  w_.Bits(last ? 1 : 0, 1);  // last-block flag
  w_.Bits(1, 2);             // block type: fixed codes
}

// Fixed code ranges: 'A' (65) becomes the 8-bit code 0x71, end-of-block (256) the 7-bit code 0.
void FixedBlockWriter::Symbol(unsigned v) {
  if (v < 144)
    w_.Code(0x30 + v, 8);
  else if (v < 256)
    w_.Code(0x190 + (v - 144), 9);
  else if (v < 280)
    w_.Code(v - 256, 7);
  else
    w_.Code(0xC0 + (v - 280), 8);
}

void FixedBlockWriter::Literal(uint8_t b) { Symbol(b); }

// Scans down from the last row for the largest base not above the value: length 12 picks row 8
// (base 11), symbol 265 with one extra bit set to 1. Callers pass lengths 3 to 258 and distances 1
// to 32768, which DeflateFixed keeps.
void FixedBlockWriter::Match(unsigned length, unsigned distance) {
  int i = 28;
  while (kLengthBase[i] > length) --i;
  Symbol(257 + i);
  w_.Bits(length - kLengthBase[i], kLengthExtra[i]);
  int d = 29;
  while (kDistBase[d] > distance) --d;
  w_.Code(d, 5);
  w_.Bits(distance - kDistBase[d], kDistExtra[d]);
}

// Writes a bare 5-bit distance code with no extra bits, letting a test choose the code directly.
void FixedBlockWriter::DistanceCode(unsigned code) { w_.Code(code, 5); }

void FixedBlockWriter::End() { Symbol(256); }

// After alignment, LEN and NLEN written LSB-first come out as little-endian bytes, then the raw
// bytes follow.
void StoredBlock(BitWriter& w, bool last, const std::string& bytes) {
  w.Bits(last ? 1 : 0, 1);
  w.Bits(0, 2);  // block type: stored
  w.AlignToByte();
  w.Bits(static_cast<uint32_t>(bytes.size()), 16);           // LEN
  w.Bits(~static_cast<uint32_t>(bytes.size()) & 0xFFFF, 16);  // NLEN
  for (char c : bytes) w.Byte(static_cast<uint8_t>(c));
}

// Greedy matching into one final fixed-code block; a match may overlap the bytes it copies, so a
// run of one repeated byte becomes distance-1 matches.
std::string DeflateFixed(const std::string& data) {
  BitWriter w;
  FixedBlockWriter block(w, true);
  // Hash chains over 3-byte prefixes, a few candidates each: enough matches for the tests, and fast.
  const size_t kHashSize = 1 << 15;
  // head holds the latest position for each hash and prev links each position to the previous one
  // with the same hash; -1 ends a chain.
  std::vector<long> head(kHashSize, -1), prev(data.size(), -1);
  auto hash = [&](size_t i) {
    return ((static_cast<uint8_t>(data[i]) << 10) ^ (static_cast<uint8_t>(data[i + 1]) << 5) ^
            static_cast<uint8_t>(data[i + 2])) & (kHashSize - 1);
  };
  // Positions with fewer than three bytes left are not hashed, since hash reads i+2.
  auto insert = [&](size_t i) {
    if (i + 2 >= data.size()) return;
    size_t h = hash(i);
    prev[i] = head[h];
    head[h] = static_cast<long>(i);
  };
  size_t i = 0;
  while (i < data.size()) {
    size_t bestLength = 0, bestDistance = 0;
    if (i + 2 < data.size()) {
      long j = head[hash(i)];
      // At most 16 candidates, newest first, and none farther back than the 32768-byte window.
      for (int tries = 0; j >= 0 && tries < 16 && i - static_cast<size_t>(j) <= 32768; ++tries, j = prev[j]) {
        size_t l = 0;
        while (l < 258 && i + l < data.size() && data[j + l] == data[i + l]) ++l;
        if (l > bestLength) {
          bestLength = l;
          bestDistance = i - static_cast<size_t>(j);
        }
      }
    }
    if (bestLength >= 3) {
      block.Match(static_cast<unsigned>(bestLength), static_cast<unsigned>(bestDistance));
      // Every covered position is hashed too, so later matches can start inside this one.
      for (size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      insert(i);
      block.Literal(static_cast<uint8_t>(data[i++]));
    }
  }
  block.End();
  return w.Take();
}

// Starts from all ones and inverts the result, the usual CRC-32 convention around a bytewise
// update.
uint32_t Crc32Of(const std::string& data) {
  return ~unzip::Crc32Bytewise(0xFFFFFFFF, reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

ZipLayout BuildZip(const std::vector<ZipEntry>& entries, const std::string& archiveComment,
                   const std::string& prefix) {
  ZipLayout z;
  z.bytes = prefix;
  std::string central;
  for (const ZipEntry& e : entries) {
    // A stored entry with no plain text set uses its data as the plain text.
    const std::string& plain = e.plain.empty() && e.method == 0 ? e.data : e.plain;
    // hasCrc lets a test write a CRC that does not match the content.
    uint32_t crc = e.hasCrc ? e.crc : Crc32Of(plain);
    uint32_t offset = static_cast<uint32_t>(z.bytes.size());
    z.headerOffsets.push_back(offset);
    std::string& l = z.bytes;
    Put32(l, 0x04034B50);
    Put16(l, 20);
    // Streamed entries set flag bit 3, zero the CRC and sizes here and write them in a data
    // descriptor after the data.
    Put16(l, e.flags | (e.streamed ? 8 : 0));
    Put16(l, e.method);
    Put32(l, e.dosDateTime);
    Put32(l, e.streamed ? 0 : crc);
    Put32(l, e.streamed ? 0 : static_cast<uint32_t>(e.data.size()));
    Put32(l, e.streamed ? 0 : static_cast<uint32_t>(plain.size()));
    Put16(l, static_cast<uint32_t>(e.name.size()));
    Put16(l, static_cast<uint32_t>(e.extra.size()));
    l += e.name + e.extra + e.data;
    if (e.streamed) {
      Put32(l, 0x08074B50);
      Put32(l, crc);
      Put32(l, static_cast<uint32_t>(e.data.size()));
      Put32(l, static_cast<uint32_t>(plain.size()));
    }
    // The central record always carries the real CRC and sizes, streamed or not, and points back
    // to the local header's offset.
    Put32(central, 0x02014B50);
    central += static_cast<char>(20);
    central += static_cast<char>(e.hostSystem);
    Put16(central, 20);
    Put16(central, e.flags | (e.streamed ? 8 : 0));
    Put16(central, e.method);
    Put32(central, e.dosDateTime);
    Put32(central, crc);
    Put32(central, static_cast<uint32_t>(e.data.size()));
    Put32(central, static_cast<uint32_t>(plain.size()));
    Put16(central, static_cast<uint32_t>(e.name.size()));
    Put16(central, static_cast<uint32_t>(e.extra.size()));
    Put16(central, static_cast<uint32_t>(e.comment.size()));
    Put16(central, 0);
    Put16(central, 0);
    Put32(central, e.externalAttributes);
    Put32(central, offset);
    central += e.name + e.extra + e.comment;
  }
  // Single-disk end record: both entry counts are the entry total, then the directory's size, its
  // offset and the archive comment.
  uint32_t directoryOffset = static_cast<uint32_t>(z.bytes.size());
  z.bytes += central;
  Put32(z.bytes, 0x06054B50);
  Put16(z.bytes, 0);
  Put16(z.bytes, 0);
  Put16(z.bytes, static_cast<uint32_t>(entries.size()));
  Put16(z.bytes, static_cast<uint32_t>(entries.size()));
  Put32(z.bytes, static_cast<uint32_t>(central.size()));
  Put32(z.bytes, directoryOffset);
  Put16(z.bytes, static_cast<uint32_t>(archiveComment.size()));
  z.bytes += archiveComment;
  return z;
}

ZipEntry Stored(const std::string& name, const std::string& content) {
  ZipEntry e;
  e.name = name;
  e.data = content;
  e.plain = content;
  return e;
}

ZipEntry Deflated(const std::string& name, const std::string& content) {
  ZipEntry e;
  e.name = name;
  e.data = DeflateFixed(content);
  e.plain = content;
  e.method = 8;
  return e;
}

// One harness for the process; the tests reset it before and after each case.
EngineHarness& Harness() {
  static EngineHarness harness;
  return harness;
}

unzip::EngineCallbacks HarnessCallbacks() {
  unzip::EngineCallbacks callbacks;
  callbacks.pump = [] {
    EngineHarness& h = Harness();
    ++h.pumps;
    // Actions posted while these run wait for the next pump, as messages posted by a handler would.
    std::vector<std::function<void()>> now;
    // Swapping first means actions posted during this pump wait for the next one.
    now.swap(h.posted);
    for (auto& action : now) action();
  };
  callbacks.askToContinue = [](const std::string& question) {
    Harness().questions.push_back(question);
    // Gives the answer set at the time of asking, so a test sets it before extracting.
    return Harness().answer;
  };
  return callbacks;
}

unzip::Extractor& Engine() {
  // A single extractor shared by all tests, built once with the harness callbacks.
  static unzip::Extractor engine(HarnessCallbacks());
  return engine;
}

namespace {
std::atomic<int> scratchCounter{0};
}

ScratchFolder::ScratchFolder() {
  namespace fs = std::filesystem;
  // Made afresh, never taken over: the unzip suites run side by side, and a folder another process
  // also uses fills with its files.
  static std::random_device entropy;
  fs::path dir;
  do {
    std::ostringstream name;
    name << "zorvo-unzip-" << platform::TickCount() << "-" << entropy() << "-" << scratchCounter++;
    dir = fs::temp_directory_path() / name.str();
  } while (!fs::create_directory(dir));
  native_ = dir.string();
#ifdef _WIN32
  path_ = native_;
  for (char& c : path_)
    if (c == '/') c = '\\';
  path_ += '\\';
#else
  // The engine takes backslash paths with a drive, so drive T is mapped onto the folder; Windows
  // uses the native path with backslashes and a trailing one instead.
  platform::MapDrive('T', native_);
  path_ = "T:\\";
#endif
}

ScratchFolder::~ScratchFolder() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // Adds owner write to everything first, so files a test made read-only can be removed; each
  // error is ignored.
  for (auto it = fs::recursive_directory_iterator(native_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove_all(native_, ec);
}

std::string ScratchFolder::Native(const std::string& relative) const {
  std::string r = relative;
#ifndef _WIN32
  for (char& c : r)
    if (c == '\\') c = '/';
#endif
  // Joins with exactly one separator whether or not native_ ends in one.
  return native_ + (native_.back() == '/' || native_.back() == '\\' ? "" : "/") + r;
}

// Sorted relative names with a trailing slash on folders, so comparing two listings shows any
// leftover file or folder.
std::vector<std::string> ScratchFolder::Listing() const {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  for (const auto& item : fs::recursive_directory_iterator(native_)) {
    std::string name = fs::relative(item.path(), native_).generic_string();
    if (item.is_directory()) name += '/';
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFileOrMissing(const std::string& path) {
  std::string content;
  // Unreadable or absent files give kMissing rather than an empty string.
  if (!platform::ReadWholeFile(path, content)) return kMissing;
  return content;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Throws, so a failed setup stops the test instead of testing the wrong files.
  if (!platform::WriteWholeFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

std::string FixturesFolder() {
  std::string p = ZORVO_SOURCE_DIR "/tests/fixtures/";
#ifdef _WIN32
  for (char& c : p)
    if (c == '/') c = '\\';
  // A path beginning with a backslash gets the Z: drive on Windows.
  if (p.size() > 1 && p[0] == '\\') p = "Z:" + p;
#endif
  return p;
}

// The table's rows: | # | name | bytes | CRC-32 | SHA-256 | what it is |
std::vector<PlainFile> ManifestPlainFiles() {
  std::string manifest = ReadFileOrMissing(FixturesFolder() + "MANIFEST.md");
  std::vector<PlainFile> files;
  std::istringstream lines(manifest);
  std::string line;
  bool inTable = false;
  while (std::getline(lines, line)) {
    // Only rows under the heading "## Plain contents" count; any other "## " heading ends the
    // table.
    if (line.rfind("## ", 0) == 0) inTable = line == "## Plain contents";
    if (!inTable || line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    std::string cell;
    while (std::getline(row, cell, '|')) cells.push_back(cell);
    // The first cell must hold only digits and spaces, which skips the heading and separator rows.
    if (cells.size() < 4 || cells[0].find_first_not_of(" 0123456789") != std::string::npos) continue;
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(" `"));
      s.erase(s.find_last_not_of(" `") + 1);
      return s;
    };
    // A row like | 1 | `a.txt` | 12 | 0A1B2C3D | … gives name a.txt, size 12 and that CRC read as
    // hexadecimal.
    files.push_back({trim(cells[1]), std::stoul(trim(cells[2])), static_cast<uint32_t>(std::stoul(trim(cells[3]), nullptr, 16))});
  }
  return files;
}

// Extracts every entry of a fixture into the folder and returns the count of failed entries.
int32_t ExtractFixture(const std::string& archive, const ScratchFolder& dir) {
  bool stop = false;
  int32_t errors = 0;
  unzip::ExtractArchive(Engine(), FixturesFolder() + archive, "*.*", dir.Path(), stop, errors);
  return errors;
}

}  // namespace unzip_test
