// Our side of the decode benchmark.
//   bench_unzip_decode decode <archive> <null device>      every entry decoded, CRC checked, MB/s of output
//   bench_unzip_decode crc                                 CRC-32 throughput, fast path and table
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "unzip/crc32.h"
#include "unzip/directory.h"
#include "unzip/extractor.h"
#include "unzip/result_codes.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One entry the way ExtractEntry runs it, from the archive's bytes in memory, with the output going to
// the null device: the decode (and CRC) cost without the file system's. Returns false unless the entry
// decoded and its CRC matched.
bool DecodeEntry(unzip::Extractor& engine, const std::string& archive, const unzip::EntrySearch& entry,
                 platform::File& sink) {
  unzip::FileSink out(sink);
  return engine.DecodeEntry(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), entry.HeaderOffset,
                            out) == unzip::unzip_Ok;
}

int Decode(const std::string& archive, const std::string& sink) {
  std::vector<unzip::EntrySearch> items;
  unzip::EntrySearch s;
  for (auto r = unzip::FindFirstEntry(archive, s); r == unzip::SearchResult::Found; r = unzip::FindNextEntry(s)) {
    if (!s.Name.empty() && s.Name.back() == '\\') continue;
    items.emplace_back();
    unzip::EntrySearch& copy = items.back();
    copy.Name = s.Name;
    copy.HeaderOffset = s.HeaderOffset;
    copy.Method = s.Method;
    copy.Flags = s.Flags;
    copy.CompressedSize = s.CompressedSize;
    copy.UncompressedSize = s.UncompressedSize;
    copy.Crc = s.Crc;
  }
  unzip::CloseEntrySearch(s);
  std::string contents;
  platform::File out;
  if (!platform::ReadWholeFile(archive, contents) || !out.Open(sink, platform::File::Mode::CreateWrite)) {
    std::fprintf(stderr, "%s: cannot read, or %s cannot be written\n", archive.c_str(), sink.c_str());
    return 1;
  }
  unzip::Extractor engine;
  double best = 0;
  for (int round = 0; round < 3; ++round) {
    double bytes = 0;
    auto start = std::chrono::steady_clock::now();
    for (const auto& item : items) {
      if (!DecodeEntry(engine, contents, item, out)) {
        std::fprintf(stderr, "%s: decoding failed\n", item.Name.c_str());
        return 1;
      }
      bytes += static_cast<uint32_t>(item.UncompressedSize);
    }
    double rate = bytes / 1e6 / Seconds(start);
    if (rate > best) best = rate;
  }
  std::printf("%.1f\n", best);
  return 0;
}

int Crc() {
  std::vector<uint8_t> data(64u << 20);
  uint32_t x = 1;
  for (auto& b : data) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  auto rate = [&](uint32_t (*fn)(uint32_t, const uint8_t*, size_t), int rounds) {
    double best = 0;
    for (int r = 0; r < rounds; ++r) {
      auto start = std::chrono::steady_clock::now();
      volatile uint32_t crc = fn(0xFFFFFFFF, data.data(), data.size());
      (void)crc;
      double gbs = data.size() / 1e9 / Seconds(start);
      if (gbs > best) best = gbs;
    }
    return best;
  };
  std::printf("%.2f %.2f\n", rate(unzip::Crc32Update, 5), rate(unzip::Crc32Bytewise, 1));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "decode") return Decode(argv[2], argv[3]);
  if (argc == 2 && std::string(argv[1]) == "crc") return Crc();
  std::fprintf(stderr, "usage: bench_unzip_decode decode <archive> <null device> | crc\n");
  return 2;
}
