/*
 * Computes the ZIP CRC-32 on the raw register and picks the fastest way the processor allows.
 * Sixteen lookup tables are built at compile time from the polynomial. Table 0 drives the
 * byte-at-a-time loop and is exported as kCrc32Table. On x86, Crc32Update folds with carry-less
 * multiplication, probing the processor once; otherwise it slices 16 bytes per step.
 * Crc32VariantsForThisCpu hands out every runnable path so each can be compared against the
 * bytewise reference.
 */
#include "unzip/crc32.h"

#include <cstring>
#include <vector>

namespace unzip {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

struct SlicingTables {
  uint32_t t[16][256];
};

// Entry i of table 0 is byte i shifted through eight reflected steps. Table j gives the same byte
// followed by j zero bytes: t[1][i] = (t[0][i] >> 8) ^ t[0][t[0][i] & 0xFF]. That is what lets 16
// bytes be combined in one step.
constexpr SlicingTables MakeTables() {
  SlicingTables s{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
    s.t[0][i] = c;
  }
  for (int j = 1; j < 16; ++j)
    for (int i = 0; i < 256; ++i) s.t[j][i] = (s.t[j - 1][i] >> 8) ^ s.t[0][s.t[j - 1][i] & 0xFF];
  return s;
}

constexpr SlicingTables kTables = MakeTables();

// Little-endian on any host, because the reflected CRC consumes the lowest byte first.
inline uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t Crc32Slicing16(uint32_t crc, const uint8_t* p, size_t n) {
  const auto& t = kTables.t;
  while (n >= 16) {
    // The register only meets the first four bytes. Byte p[0] lies 15 bytes before the block's end
    // and so uses t[15]; p[15] uses t[0].
    uint32_t a = Load32(p) ^ crc, b = Load32(p + 4), c = Load32(p + 8), d = Load32(p + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
    p += 16;
    n -= 16;
  }
  // The 0 to 15 bytes left over.
  return Crc32Bytewise(crc, p, n);
}

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
// crc32_clmul.cpp: folding with carry-less multiplication, on 128-bit or 256-bit registers; needs at
// least 64 bytes.
uint32_t Crc32Clmul(uint32_t crc, const uint8_t* p, size_t n);
uint32_t Crc32Vpclmul(uint32_t crc, const uint8_t* p, size_t n);

namespace {
using Folding = uint32_t (*)(uint32_t, const uint8_t*, size_t);
bool HasClmul() {
  // GCC's feature probes need this initialisation before __builtin_cpu_supports is used.
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}
bool HasVpclmul() { return HasClmul() && __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("avx2"); }

// The fastest folding function this processor runs, or null.
Folding FoldingForThisCpu() {
  // A function-local static, so the processor is probed once, on the first call.
  static const Folding folding = HasVpclmul() ? Crc32Vpclmul : HasClmul() ? Crc32Clmul : nullptr;
  return folding;
}

// The whole 16-byte blocks folded (at least 64 bytes), the rest through the table.
uint32_t FoldThenBytewise(Folding folding, uint32_t crc, const uint8_t* p, size_t n) {
  // Folding needs 64 bytes. For n = 100, bulk = 96 bytes are folded and the last 4 go through the
  // table.
  if (n < 64) return Crc32Slicing16(crc, p, n);
  const size_t bulk = n & ~size_t{15};
  return Crc32Bytewise(folding(crc, p, bulk), p + bulk, n - bulk);
}
}  // namespace
#endif

// Sixteen ROW16 expansions of 16 entries each copy all 256 entries of table 0.
const uint32_t kCrc32Table[256] = {
#define ROW(i) kTables.t[0][i], kTables.t[0][i + 1], kTables.t[0][i + 2], kTables.t[0][i + 3]
#define ROW16(i) ROW(i), ROW(i + 4), ROW(i + 8), ROW(i + 12)
    ROW16(0),   ROW16(16),  ROW16(32),  ROW16(48),  ROW16(64),  ROW16(80),  ROW16(96),  ROW16(112),
    ROW16(128), ROW16(144), ROW16(160), ROW16(176), ROW16(192), ROW16(208), ROW16(224), ROW16(240),
#undef ROW16
#undef ROW
};

uint32_t Crc32Bytewise(uint32_t crc, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ kTables.t[0][(crc ^ p[i]) & 0xFF];
  return crc;
}

uint32_t Crc32Update(uint32_t crc, const uint8_t* p, size_t n) {
#if defined(__x86_64__) || defined(__i386__)
  if (const Folding folding = FoldingForThisCpu()) return FoldThenBytewise(folding, crc, p, n);
#endif
  return Crc32Slicing16(crc, p, n);
}

std::vector<Crc32Function> Crc32VariantsForThisCpu() {
  // Slicing is always first, then the 128-bit folding, then the 256-bit one, each only when
  // supported.
  std::vector<Crc32Function> variants = {Crc32Slicing16};
#if defined(__x86_64__) || defined(__i386__)
  if (HasClmul())
    variants.push_back([](uint32_t crc, const uint8_t* p, size_t n) { return FoldThenBytewise(Crc32Clmul, crc, p, n); });
  if (HasVpclmul())
    variants.push_back([](uint32_t crc, const uint8_t* p, size_t n) { return FoldThenBytewise(Crc32Vpclmul, crc, p, n); });
#endif
  return variants;
}

}  // namespace unzip
