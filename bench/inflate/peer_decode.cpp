// The peers of the decode benchmark, on the same archive:
//   bench_peer_decode zlib <archive>        zlib inflate, 32 KiB window, 2 KiB input reads, CRC checked
//   bench_peer_decode libdeflate <archive>  libdeflate on whole buffers, CRC checked
// Prints MB/s of output (best of three).
#include <libdeflate.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One central-directory record: method 0 is stored and anything else is inflated. packed is the
// compressed size, size the uncompressed size, and offset the position of the local header.
struct Entry {
  uint16_t method;
  uint32_t crc, packed, size, offset;
};

// Little-endian reads: the bytes 0x34 0x12 give 0x1234.
uint32_t Get16(const unsigned char* p) { return p[0] | p[1] << 8; }
uint32_t Get32(const unsigned char* p) { return Get16(p) | Get16(p + 2) << 16; }

// Reads at most the last 70000 bytes, which covers the 22-byte end record plus the largest
// possible archive comment. It scans backwards for the end record, whose directory size sits at
// +12 and offset at +16. Any failure gives an empty list, and the benchmark then times nothing.
std::vector<Entry> Directory(FILE* f) {
  std::vector<Entry> entries;
  fseek(f, 0, SEEK_END);
  long size = ftell(f);
  long tail = size < 70000 ? size : 70000;
  std::vector<unsigned char> buf(tail);
  fseek(f, size - tail, SEEK_SET);
  if (fread(buf.data(), 1, tail, f) != static_cast<size_t>(tail)) return entries;
  long end = -1;
  for (long i = tail - 22; i >= 0; --i)
    if (std::memcmp(&buf[i], "PK\x05\x06", 4) == 0) {
      end = i;
      break;
    }
  if (end < 0) return entries;
  uint32_t dirSize = Get32(&buf[end + 12]), dirOffset = Get32(&buf[end + 16]);
  std::vector<unsigned char> dir(dirSize);
  fseek(f, dirOffset, SEEK_SET);
  if (fread(dir.data(), 1, dirSize, f) != dirSize) return entries;
  // The walk stops at the first record without the signature, or at one that would run past the
  // directory.
  for (size_t p = 0; p + 46 <= dir.size() && std::memcmp(&dir[p], "PK\x01\x02", 4) == 0;) {
    const unsigned char* r = &dir[p];
    // Offsets inside the 46-byte record: method at 10, CRC at 16, compressed size at 20,
    // uncompressed size at 24, local header offset at 42.
    entries.push_back({static_cast<uint16_t>(Get16(r + 10)), Get32(r + 16), Get32(r + 20), Get32(r + 24), Get32(r + 42)});
    // Skips the variable name, extra field and comment, whose lengths sit at 28, 30 and 32.
    p += 46 + Get16(r + 28) + Get16(r + 30) + Get16(r + 32);
  }
  return entries;
}

// The local header is 30 bytes, and its own name and extra lengths (at 26 and 28) can differ from
// the directory's. Returns -1 on a short read.
long DataStart(FILE* f, const Entry& e) {
  unsigned char h[30];
  fseek(f, e.offset, SEEK_SET);
  if (fread(h, 1, 30, f) != 30) return -1;
  return e.offset + 30 + Get16(h + 26) + Get16(h + 28);
}

bool Zlib(FILE* f, const Entry& e) {
  fseek(f, DataStart(f, e), SEEK_SET);
  if (e.method == 0) {
    unsigned char out[32768];
    uLong crc = crc32(0, nullptr, 0);
    for (uint32_t left = e.size; left > 0;) {
      size_t n = left < sizeof out ? left : sizeof out;
      if (fread(out, 1, n, f) != n) return false;
      crc = crc32(crc, out, static_cast<uInt>(n));
      left -= static_cast<uint32_t>(n);
    }
    return crc == e.crc;
  }
  z_stream z{};
  // Negative window bits select raw deflate with no zlib header and a 32 KiB window.
  if (inflateInit2(&z, -15) != Z_OK) return false;
  unsigned char in[2048], out[32768];
  uLong crc = crc32(0, nullptr, 0);
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    // Input is refilled only once it is fully consumed. A zero-byte read ends the loop, and the
    // entry then fails unless the stream end was reached.
    if (z.avail_in == 0) {
      z.avail_in = static_cast<uInt>(fread(in, 1, sizeof in, f));
      z.next_in = in;
      if (z.avail_in == 0) break;
    }
    z.next_out = out;
    z.avail_out = sizeof out;
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    // The CRC covers only the bytes this pass produced, which is 32768 minus what is left in
    // avail_out.
    crc = crc32(crc, out, static_cast<uInt>(sizeof out - z.avail_out));
  }
  inflateEnd(&z);
  return status == Z_STREAM_END && crc == e.crc;
}

// Works on the whole archive in memory. With a null actual-size pointer, libdeflate succeeds only
// if the output fills exactly e.size bytes.
bool Libdeflate(const std::vector<unsigned char>& archive, const Entry& e, std::vector<unsigned char>& out,
                libdeflate_decompressor* d) {
  const unsigned char* h = archive.data() + e.offset;
  const unsigned char* data = h + 30 + Get16(h + 26) + Get16(h + 28);
  out.resize(e.size);
  if (e.method == 0) {
    std::memcpy(out.data(), data, e.size);
  } else if (libdeflate_deflate_decompress(d, data, e.packed, out.data(), e.size, nullptr) != LIBDEFLATE_SUCCESS) {
    return false;
  }
  return libdeflate_crc32(0, out.data(), e.size) == e.crc;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_peer_decode zlib|libdeflate <archive>\n");
    return 2;
  }
  std::string mode = argv[1];
  FILE* f = std::fopen(argv[2], "rb");
  if (!f) return 1;
  std::vector<Entry> entries = Directory(f);
  std::vector<unsigned char> archive, out;
  // Only this mode loads the whole file; zlib mode reads from f for each entry.
  if (mode == "libdeflate") {
    fseek(f, 0, SEEK_END);
    archive.resize(ftell(f));
    fseek(f, 0, SEEK_SET);
    if (fread(archive.data(), 1, archive.size(), f) != archive.size()) return 1;
  }
  // One decompressor is reused for every entry and round.
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  double best = 0;
  // Three rounds over every entry keep the best rate. bytes sums uncompressed sizes, so the rate
  // is MB/s of output.
  for (int round = 0; round < 3; ++round) {
    double bytes = 0;
    auto start = std::chrono::steady_clock::now();
    for (const Entry& e : entries) {
      bool ok = mode == "zlib" ? Zlib(f, e) : Libdeflate(archive, e, out, d);
      if (!ok) {
        std::fprintf(stderr, "entry at %u failed\n", e.offset);
        return 1;
      }
      bytes += e.size;
    }
    double rate = bytes / 1e6 / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rate > best) best = rate;
  }
  libdeflate_free_decompressor(d);
  std::fclose(f);
  std::printf("%.1f\n", best);
  return 0;
}
