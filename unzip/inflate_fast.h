#pragma once
// The hot loop of inflate and its flat decoding tables. It runs on an explicit input range, bit buffer
// and linear window, and stops wherever the careful loop must take over (near a refill, at the end of a
// block, on bad data, where output is due to be flushed), so that refills, pumps and flushes stay where
// the careful loop has them.
#include <cstddef>
#include <cstdint>

namespace unzip {

constexpr unsigned kFastLiteralBits = 11;
constexpr unsigned kFastDistanceBits = 8;
// Room for the first level and the worst case of sub-tables (every symbol alone under a prefix).
constexpr size_t kFastLiteralSize = (1u << kFastLiteralBits) + 288 * (1u << (15 - kFastLiteralBits + 1));
constexpr size_t kFastDistanceSize = (1u << kFastDistanceBits) + 32 * (1u << (15 - kFastDistanceBits + 1));
// A pass of the loop starts only while this many input bytes remain: it loads at most three times (the
// first pass tops the bit buffer up before its own two loads), each load taking at most 7 bytes, so the
// last 8-byte load ends at most 22 bytes on, inside the input, and no refill can fall inside a pass.
constexpr int kFastInputMargin = 24;

struct FastTables {
  uint32_t literals[kFastLiteralSize];
  uint32_t distances[kFastDistanceSize];  // all invalid when the block has no distance code
};

// Builds a table from code lengths that BuildHuffmanTable accepted (none above 16, not
// over-subscribed; n at most 288). Symbols below s are literals (256: end of block); a symbol v >= s is
// the base bases[v - s] with extraBits[v - s] extra bits, 99 extra bits marking an invalid code. Codes
// the set does not contain are invalid. All lengths zero gives a table of invalid codes.
void BuildFastLiteralTable(const uint16_t* lengths, unsigned n, const uint16_t* bases, const uint16_t* extraBits,
                           uint32_t* table);
void BuildFastDistanceTable(const uint16_t* lengths, unsigned n, const uint16_t* bases, const uint16_t* extraBits,
                            uint32_t* table);

struct FastStream {
  const uint8_t* in;       // next input byte not yet in bitBuf
  const uint8_t* inLimit;  // a pass starts only while in <= inLimit (kFastInputMargin bytes before the end)
  uint64_t bitBuf;         // bit 0 is the next bit of the stream
  unsigned bitCount;
  uint8_t* window;         // linear: at least 32768 bytes of history before pos
  unsigned pos;            // where the next byte goes
  unsigned outLimit;       // a pass starts only while pos < outLimit; kFastOutputRoom bytes past it are free
};

// What one pass may write past outLimit: three literals and the longest match, whose copy may run up to
// 31 bytes further.
constexpr unsigned kFastOutputRoom = 3 + 258 + 32;

enum class FastResult { Continue, EndOfBlock, BadData };

// Decodes symbols until the input margin or the output limit is reached (Continue) or the block ends.
// On return bitBuf may hold whole bytes loaded ahead of the symbols decoded; the caller hands them back.
FastResult InflateFast(FastStream& s, const FastTables& t);

}  // namespace unzip
