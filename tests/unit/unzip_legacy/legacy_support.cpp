/*
 * Wraps one compressed stream as the only entry of an archive built in memory and hands that
 * archive to the shared engine's DecodeEntry, which yields a result code and the decoded bytes or
 * kMissing. FixtureContents and MixedData supply the plain inputs that the encoder round trips
 * compress and then compare against.
 */
#include "legacy_support.h"

#include "unzip/extractor.h"

namespace legacy_test {

Outcome Extract(uint16_t method, uint16_t flags, const std::string& compressed, const std::string& plain,
                bool streamed, int64_t headerCompressedSize) {
  unzip_test::ZipEntry e;
  e.name = "entry.bin";
  e.method = method;
  e.flags = flags;
  e.data = compressed;
  e.plain = plain;
  // The CRC comes from plain, so any wrong output byte surfaces as a CRC failure.
  e.hasCrc = true;
  e.crc = unzip_test::Crc32Of(plain);
  e.streamed = streamed;
  unzip_test::ZipLayout zip = unzip_test::BuildZip({e});
  // The compressed size sits at offset 18 of a local header, in four little-endian bytes.
  if (headerCompressedSize >= 0)
    for (int i = 0; i < 4; ++i) zip.bytes[zip.headerOffsets[0] + 18 + i] = static_cast<char>(headerCompressedSize >> (8 * i));
  unzip::StringSink sink;
  int32_t code = unzip_test::Engine().DecodeEntry(reinterpret_cast<const uint8_t*>(zip.bytes.data()), zip.bytes.size(),
                                                  static_cast<int32_t>(zip.headerOffsets[0]), sink);
  // As on disk, a failed entry leaves nothing.
  return {code, code == unzip::unzip_Ok ? sink.Bytes() : std::string(unzip_test::kMissing)};
}

// An unreadable fixture becomes the kMissing text rather than being skipped.
std::vector<std::string> FixtureContents() {
  std::vector<std::string> contents;
  for (const char* name : {"prose_cp1250.txt", "settings.ini", "records.bin", "runs.bin", "ramps.bin", "exact32769.bin"})
    contents.push_back(unzip_test::ReadFileOrMissing(unzip_test::FixturesFolder() + "plain\\" + name));
  return contents;
}

std::string MixedData(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"vyhledat ", "instalovat ", "soubor ", "balík ", "aktualizace\r\n", "ZIP "};
  std::string s;
  uint32_t x = seed;
  // A linear congruential generator, so each seed always yields the same data.
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  while (s.size() < n) {
    // The top three bits choose the next piece. Values 0 to 2 add a word. Value 3 adds a run of 1
    // to 300 equal bytes. Value 4 adds the ramp 0, 3, ..., 255. Values 5 to 7 add 1 to 40 noise
    // bytes.
    switch (next() >> 29) {
      case 0:
      case 1:
      case 2:
        s += kWords[(next() >> 16) % 6];
        break;
      case 3:
        s.append((next() >> 20) % 300 + 1, static_cast<char>(next() >> 24));
        break;
      case 4:
        for (int i = 0; i < 256; i += 3) s += static_cast<char>(i);
        break;
      default:
        for (int i = (next() >> 24) % 40; i >= 0; --i) s += static_cast<char>(next() >> 24);
        break;
    }
  }
  // The last piece may overshoot, so the result is cut to exactly n bytes.
  s.resize(n);
  return s;
}

}  // namespace legacy_test
