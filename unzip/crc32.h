#pragma once
// CRC-32 of the ZIP format (reflected 0xEDB88320). The functions work on the raw register: the caller
// presets it to 0xFFFFFFFF and complements it at the end.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace unzip {

extern const uint32_t kCrc32Table[256];

// One byte at a time through the table; the reference the fast paths are checked against.
uint32_t Crc32Bytewise(uint32_t crc, const uint8_t* data, size_t n);
// Fastest variant the processor supports (carry-less multiply on 256-bit or 128-bit registers, else
// slicing by 16).
uint32_t Crc32Update(uint32_t crc, const uint8_t* data, size_t n);
// Every variant the processor can run, Crc32Update's among them: each must agree with the table.
using Crc32Function = uint32_t (*)(uint32_t crc, const uint8_t* data, size_t n);
std::vector<Crc32Function> Crc32VariantsForThisCpu();

}  // namespace unzip
