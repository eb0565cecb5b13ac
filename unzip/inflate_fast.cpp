#include "unzip/inflate_fast.h"

#include <algorithm>
#include <cstring>

#include "unzip/extractor.h"
#include "unzip/fast_paths.h"

namespace unzip {
namespace {

constexpr unsigned kMaxCodeBits = 16;

// Entry: bits 0-7 bits to drop (a base entry counts its extra bits in, so one shift consumes the whole
// code); 8-11 code bits of a base entry (or sub-table index bits); 12-15 kind; 16-31 literal, base value
// or sub-table offset.
enum : uint32_t { kFastLiteral = 0x1000, kFastEnd = 0x2000, kFastSub = 0x4000, kFastInvalid = 0x8000 };
constexpr unsigned kInvalidExtraBits = 99;

struct SymbolSet {
  unsigned simple;  // symbols below it are literals (256: end of block)
  const uint16_t* bases;
  const uint16_t* extraBits;
};

uint32_t FastEntry(const SymbolSet& set, unsigned symbol, unsigned bits) {
  if (symbol < set.simple) return symbol < 256 ? kFastLiteral | symbol << 16 | bits : kFastEnd | bits;
  const unsigned i = symbol - set.simple, extra = set.extraBits[i] & 0xFF;
  if (extra == kInvalidExtraBits) return kFastInvalid;
  return uint32_t{set.bases[i]} << 16 | bits << 8 | (bits + extra);
}

// The canonical code after a given one of the same length, both bit-reversed (as they are read).
unsigned NextReversedCode(unsigned reversed, unsigned len) {
  unsigned bit = 1u << (len - 1);
  while (reversed & bit) bit >>= 1;
  return bit ? (reversed & (bit - 1)) + bit : 0;
}

void BuildFastTable(const uint16_t* lengths, unsigned n, const SymbolSet& set, unsigned mainBits, uint32_t* table) {
  unsigned count[kMaxCodeBits + 1] = {}, start[kMaxCodeBits + 2] = {};
  for (unsigned i = 0; i < n; ++i) ++count[lengths[i]];
  count[0] = 0;
  for (unsigned len = 1; len <= kMaxCodeBits; ++len) start[len + 1] = start[len] + count[len];
  // Symbols in canonical order: by code length, then by symbol.
  uint16_t sorted[288];
  for (unsigned s = 0; s < n; ++s)
    if (lengths[s] != 0) sorted[start[lengths[s]]++] = static_cast<uint16_t>(s);
  const unsigned total = start[kMaxCodeBits];

  // The first level grows by doubling: after length len, its first 2^len entries hold every code up to
  // that length (and invalid entries elsewhere), and a copy of them extends it to the next length.
  table[0] = kFastInvalid;
  unsigned i = 0, reversed = 0;
  for (unsigned len = 1; len <= mainBits; ++len) {
    std::memcpy(table + (1u << (len - 1)), table, (1u << (len - 1)) * sizeof *table);
    for (unsigned k = 0; k < count[len]; ++k, ++i) {
      table[reversed] = FastEntry(set, sorted[i], len);
      reversed = NextReversedCode(reversed, len);
    }
  }

  // Longer codes go to sub-tables under their first mainBits bits. Codes sharing those bits are
  // neighbours in canonical order, so the last of them is the longest and sizes the sub-table.
  const unsigned mainMask = (1u << mainBits) - 1;
  unsigned subNext = 1u << mainBits;
  while (i < total) {
    const unsigned prefix = reversed & mainMask;
    unsigned longest = lengths[sorted[i]];
    for (unsigned j = i, r = reversed; j < total && (r & mainMask) == prefix; ++j) {
      longest = lengths[sorted[j]];
      r = NextReversedCode(r, longest);
    }
    const unsigned subBits = longest - mainBits, base = subNext;
    std::fill(table + base, table + base + (1u << subBits), uint32_t{kFastInvalid});
    table[prefix] = kFastSub | base << 16 | subBits << 8 | mainBits;
    subNext += 1u << subBits;
    for (; i < total && (reversed & mainMask) == prefix; ++i) {
      const unsigned len = lengths[sorted[i]], subLen = len - mainBits;
      const uint32_t e = FastEntry(set, sorted[i], subLen);
      for (unsigned k = reversed >> mainBits; k < (1u << subBits); k += 1u << subLen) table[base + k] = e;
      reversed = NextReversedCode(reversed, len);
    }
  }
}

// Base value plus extra bits of a length or distance entry; the caller then drops e & 0xFF bits.
inline unsigned BaseValue(uint32_t e, uint64_t bitbuf) {
  return (e >> 16) + static_cast<unsigned>((bitbuf & ((1u << (e & 0xFF)) - 1)) >> ((e >> 8) & 0xF));
}

}  // namespace

void BuildFastLiteralTable(const uint16_t* lengths, unsigned n, const uint16_t* bases, const uint16_t* extraBits,
                           uint32_t* table) {
  BuildFastTable(lengths, n, SymbolSet{257, bases, extraBits}, kFastLiteralBits, table);
}

void BuildFastDistanceTable(const uint16_t* lengths, unsigned n, const uint16_t* bases, const uint16_t* extraBits,
                            uint32_t* table) {
  BuildFastTable(lengths, n, SymbolSet{0, bases, extraBits}, kFastDistanceBits, table);
}

FastResult InflateFast(FastStream& s, const FastTables& ft) {
  const uint8_t* in = s.in;
  const uint8_t* const inLimit = s.inLimit;
  uint8_t* out = s.window + s.pos;
  uint8_t* const outLimit = s.window + s.outLimit;
  if (in > inLimit || out >= outLimit) return FastResult::Continue;

  uint64_t bitbuf = s.bitBuf;
  // Only the low 8 bits of bitcount count: a symbol's whole entry is subtracted, which leaves them
  // right and saves masking the entry (its bits to drop are at most 28, so 6 bits shift by them).
  unsigned bitcount = s.bitCount;
  FastResult result = FastResult::Continue;
  const uint64_t literalMask = (1u << kFastLiteralBits) - 1;
  // Tops the bit buffer up to at least 56 bits; takes at most 7 bytes.
  auto refill = [&] {
    bitbuf |= Load64(in) << (bitcount & 63);
    in += 7 - ((bitcount >> 3) & 7);
    bitcount |= 56;
  };
  // Drops an entry's bits as soon as it is looked up, before it is even tested, so that the next
  // lookup need not wait for the test; the bits before are kept for the entry's extra bits.
  uint64_t saved;
  auto consume = [&](uint32_t e) {
    saved = bitbuf;
    bitbuf >>= static_cast<uint8_t>(e);
    bitcount -= e;
  };

  refill();
  uint32_t e = ft.literals[bitbuf & literalMask];
  // Every pass starts with 56 bits or more and the entry of its first symbol looked up; an entry that
  // no pass consumes goes back with the rest of the bits.
  do {
    consume(e);
    if (e & kFastLiteral) {
      // Up to three literals per refill: 33 bits, then a length entry of up to 20 after them.
      *out++ = static_cast<uint8_t>(e >> 16);
      e = ft.literals[bitbuf & literalMask];
      consume(e);
      if (e & kFastLiteral) {
        *out++ = static_cast<uint8_t>(e >> 16);
        e = ft.literals[bitbuf & literalMask];
        consume(e);
        if (e & kFastLiteral) {
          *out++ = static_cast<uint8_t>(e >> 16);
          e = ft.literals[bitbuf & literalMask];
          refill();
          continue;
        }
      }
    }
    if (e & (kFastSub | kFastEnd | kFastInvalid)) {  // anything but a length
      if (e & kFastSub) {
        e = ft.literals[(e >> 16) + (bitbuf & ((1u << ((e >> 8) & 0xF)) - 1))];
        consume(e);
        if (e & kFastLiteral) {
          *out++ = static_cast<uint8_t>(e >> 16);
          e = ft.literals[bitbuf & literalMask];
          refill();
          continue;
        }
      }
      if (e & (kFastEnd | kFastInvalid)) {
        result = e & kFastInvalid ? FastResult::BadData : FastResult::EndOfBlock;
        break;
      }
    }
    // A length, its bits consumed (42 at most so far). The distance's first lookup takes the 14 or more
    // bits left, clear of the refill that makes room for the longest distance (28 bits) and the next
    // pass's first lookup.
    const unsigned length = BaseValue(e, saved);
    e = ft.distances[bitbuf & ((1u << kFastDistanceBits) - 1)];
    refill();
    if (e & kFastSub) {
      bitbuf >>= kFastDistanceBits;
      bitcount -= kFastDistanceBits;
      e = ft.distances[(e >> 16) + (bitbuf & ((1u << ((e >> 8) & 0xF)) - 1))];
    }
    if (e & kFastInvalid) {
      result = FastResult::BadData;
      break;
    }
    consume(e);
    const unsigned dist = BaseValue(e, saved);

    // The next pass's first lookup and refill go ahead of the copy, clear of its branches.
    e = ft.literals[bitbuf & literalMask];
    refill();
    // The source lies in the linear window behind the output (the history is zeros before the first
    // output). Chunks may run up to 31 bytes past the match, into bytes not yet written.
    uint8_t* const d = out;
    const uint8_t* const from = d - dist;
    out += length;
    if (dist >= 16) {
      // Two chunks whatever the length (most matches are shorter), then the rest.
      std::memcpy(d, from, 16);
      std::memcpy(d + 16, from + 16, 16);
      for (unsigned k = 32; k < length; k += 16) std::memcpy(d + k, from + k, 16);
    } else if (dist == 1) {
      // A run of one byte: whole words of it, no byte-to-byte dependency.
      const uint64_t run = d[-1] * uint64_t{0x0101010101010101};
      for (unsigned k = 0; k < length; k += 8) std::memcpy(d + k, &run, 8);
    } else {
      // A period below 8 repeats at any multiple of it: copy one multiple of at least 8 bytes by bytes,
      // then continue in 8-byte chunks from that distance.
      unsigned step = dist, k = 0;
      if (dist < 8) {
        while (step < 8) step += dist;
        for (; k < step && k < length; ++k) d[k] = from[k];
      }
      for (; k < length; k += 8) std::memcpy(d + k, d + k - step, 8);
    }
  } while (in <= inLimit && out < outLimit);
  s.in = in;
  s.bitBuf = bitbuf;
  s.bitCount = bitcount & 0xFF;
  s.pos = static_cast<unsigned>(out - s.window);
  return result;
}

}  // namespace unzip
