// Our side of the decode benchmark.
//   bench_unzip_decode decode <archive> <scratch folder>   every entry through ExtractEntry, MB/s of output
//   bench_unzip_decode crc                                 CRC-32 throughput, fast path and table
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "unzip/crc32.h"
#include "unzip/directory.h"
#include "unzip/extract_entry.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Decode(const std::string& archive, std::string scratch) {
  if (scratch.empty() || scratch.back() != '\\') scratch += '\\';
  struct Item {
    int32_t offset;
    uint32_t size;
  };
  std::vector<Item> items;
  unzip::EntrySearch s;
  for (int32_t r = unzip::FindFirstEntry(archive, s); r == 0; r = unzip::FindNextEntry(s))
    if (s.Name.empty() || s.Name.back() != '\\') items.push_back({s.HeaderOffset, static_cast<uint32_t>(s.UncompressedSize)});
  unzip::CloseEntrySearch(s);
  const std::string target = scratch + "bench.out";
  double best = 0;
  for (int round = 0; round < 3; ++round) {
    double bytes = 0;
    auto start = std::chrono::steady_clock::now();
    for (const Item& item : items) {
      int32_t code = unzip::ExtractEntry(archive, target, 0, item.offset);
      if (code != unzip::unzip_Ok) {
        std::fprintf(stderr, "entry at %d: code %d\n", item.offset, code);
        return 1;
      }
      bytes += item.size;
    }
    double rate = bytes / 1e6 / Seconds(start);
    if (rate > best) best = rate;
  }
  platform::DeleteFileAt(target);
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
  std::fprintf(stderr, "usage: bench_unzip_decode decode <archive> <scratch folder> | crc\n");
  return 2;
}
