#pragma once
// Decodes one compressed stream in memory as the single entry of an archive.
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"
#include "unzip/result_codes.h"

namespace legacy_test {

struct Outcome {
  int32_t code;
  std::string content;  // "<missing>" when no file was left
};

// plain gives the entry's uncompressed size and CRC. streamed writes the entry with sizes 0 and a data
// descriptor. A headerCompressedSize other than -1 replaces the compressed size in the local header.
Outcome Extract(uint16_t method, uint16_t flags, const std::string& compressed, const std::string& plain,
                bool streamed = false, int64_t headerCompressedSize = -1);

// The plain contents of the shared fixtures, for round trips through our encoders.
std::vector<std::string> FixtureContents();

// Varied content: text, runs, ramps and noise, so that every kind of code gets used.
std::string MixedData(size_t n, uint32_t seed);

}  // namespace legacy_test
