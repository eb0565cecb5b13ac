/*
 * Compresses bytes into one raw DEFLATE block that uses the fixed Huffman codes, with no stream
 * header or checksum. Matches are found greedily: at each position, hash chains over the last 32
 * KiB give earlier positions sharing the next three bytes, and the longest match up to 258 bytes
 * is taken. PutSymbol and PutMatch turn literals and matches into codes. BitWriter packs those
 * codes into bytes in DEFLATE's bit order, and Finish flushes the last partial byte.
 */
#include "tools/pkgtool/deflate_encoder.h"

#include <cstdint>
#include <vector>

namespace zipwriter {
namespace {

constexpr int kWindow = 32768;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr int kHashBits = 15;
// Bounds the chain walk for each position, trading compression for speed.
constexpr int kMaxChain = 128;

// Example: length 12 selects code 8 (base 11, 1 extra bit), so it is sent as symbol 265 followed
// by extra bit value 1.
constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

class BitWriter {
 public:
  // Extra bits and header fields go in least significant bit first.
  void Put(uint32_t value, int count) {
    // Bits are placed above those already held. Fewer than 8 remain after each call, so a 32-bit
    // value still fits in the 64-bit buffer.
    buffer_ |= static_cast<uint64_t>(value) << used_;
    used_ += count;
    while (used_ >= 8) {
      out_.push_back(static_cast<char>(buffer_ & 0xFF));
      buffer_ >>= 8;
      used_ -= 8;
    }
  }
  // Huffman codes go in most significant bit first.
  void PutCode(uint32_t code, int length) {
    uint32_t reversed = 0;
    // Reverses the code within its length. Example: 0b110 of length 3 becomes 0b011.
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1u) << (length - 1 - i);
    Put(reversed, length);
  }
  std::string Finish() {
    // The last partial byte is padded with zero bits, and the state is reset for reuse.
    if (used_ > 0) out_.push_back(static_cast<char>(buffer_ & 0xFF));
    buffer_ = 0;
    used_ = 0;
    return std::move(out_);
  }

 private:
  std::string out_;
  uint64_t buffer_ = 0;
  int used_ = 0;
};

// The fixed literal/length code of RFC 1951, 3.2.6.
void PutSymbol(BitWriter& bits, int symbol) {
  // Symbols 0 to 287 map to codes of 8, 9, 7 and 8 bits in these four ranges.
  if (symbol < 144)
    bits.PutCode(0x30 + symbol, 8);
  else if (symbol < 256)
    bits.PutCode(0x190 + symbol - 144, 9);
  else if (symbol < 280)
    bits.PutCode(symbol - 256, 7);
  else
    bits.PutCode(0xC0 + symbol - 280, 8);
}

void PutMatch(BitWriter& bits, int length, int distance) {
  int code = 28;
  while (kLengthBase[code] > length) --code;
  PutSymbol(bits, 257 + code);
  bits.Put(length - kLengthBase[code], kLengthExtra[code]);
  int dcode = 29;
  while (kDistanceBase[dcode] > distance) --dcode;
  // Distance codes in a fixed block are plain 5-bit values, sent most significant bit first like
  // Huffman codes.
  bits.PutCode(dcode, 5);
  bits.Put(distance - kDistanceBase[dcode], kDistanceExtra[dcode]);
}

uint32_t Hash(const uint8_t* p) {
  return ((static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2]) * 2654435761u) >> (32 - kHashBits);
}

}  // namespace

std::string DeflateRaw(std::string_view text) {
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  const int64_t size = static_cast<int64_t>(text.size());
  BitWriter bits;
  bits.Put(1, 1);  // final block
  bits.Put(1, 2);  // block type: fixed Huffman codes
  // head holds the newest position for each hash. previous links each position, stored modulo the
  // window, to the older position with the same hash.
  std::vector<int64_t> head(size_t{1} << kHashBits, -1);
  std::vector<int64_t> previous(kWindow, -1);
  auto insert = [&](int64_t at) {
    // The last two bytes cannot start a three-byte hash, so they are never chain entries.
    if (at + kMinMatch > size) return;
    const uint32_t h = Hash(data + at);
    previous[at % kWindow] = head[h];
    head[h] = at;
  };
  int64_t at = 0;
  while (at < size) {
    int bestLength = 0;
    int64_t bestDistance = 0;
    if (at + kMinMatch <= size) {
      const int limit = static_cast<int>(std::min<int64_t>(kMaxMatch, size - at));
      int64_t candidate = head[Hash(data + at)];
      // Stops at the end of the chain, beyond the farthest reachable distance of 32767, or after
      // kMaxChain candidates.
      for (int chain = 0; candidate >= 0 && at - candidate <= kWindow - 1 && chain < kMaxChain; ++chain) {
        int length = 0;
        while (length < limit && data[candidate + length] == data[at + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = at - candidate;
          // No candidate can beat the limit, so the search ends early.
          if (length == limit) break;
        }
        const int64_t next = previous[candidate % kWindow];
        if (next >= candidate) break;  // the slot was reused by a newer position
        candidate = next;
      }
    }
    if (bestLength >= kMinMatch) {
      PutMatch(bits, bestLength, static_cast<int>(bestDistance));
      // Every covered position is hashed, so later matches can start inside this one.
      for (int i = 0; i < bestLength; ++i) insert(at + i);
      at += bestLength;
    } else {
      PutSymbol(bits, data[at]);
      insert(at);
      ++at;
    }
  }
  PutSymbol(bits, 256);  // end of block
  return bits.Finish();
}

}  // namespace zipwriter
