#include "unzip/huffman.h"

#include <cstdlib>

namespace unzip {
namespace {

// Each table is preceded by a header entry: Value = number of entries (mod 65536), Next = entry 0 of
// the table allocated after it.
HuffmanEntry* AllocateTable(unsigned entries) {
  auto* block = static_cast<HuffmanEntry*>(std::calloc(entries + 1, sizeof(HuffmanEntry)));
  if (!block) return nullptr;
  block[0].Value = static_cast<uint16_t>(entries);
  return block + 1;
}

}  // namespace

void FreeHuffmanTable(HuffmanEntry* table) {
  while (table) {
    HuffmanEntry* header = table - 1;
    HuffmanEntry* next = header->Next;
    std::free(header);
    table = next;
  }
}

TableBuild CheckHuffmanLengths(const uint16_t* lengths, unsigned n) {
  constexpr unsigned kMaxSymbols = 320;
  if (n > kMaxSymbols) return TableBuild::Invalid;
  unsigned c[kMaxCodeLength + 1] = {};
  for (unsigned i = 0; i < n; ++i) {
    if (lengths[i] > kMaxCodeLength) return TableBuild::Invalid;
    ++c[lengths[i]];
  }
  if (c[0] == n) return TableBuild::Complete;
  int k = 1;
  while (c[k] == 0) ++k;
  int g = kMaxCodeLength;
  while (c[g] == 0) --g;
  int y = 1 << k;
  for (int j = k; j < g; ++j, y <<= 1)
    if ((y -= static_cast<int>(c[j])) < 0) return TableBuild::Invalid;
  if ((y -= static_cast<int>(c[g])) < 0) return TableBuild::Invalid;
  return (y != 0 && g != 1) ? TableBuild::Incomplete : TableBuild::Complete;
}

TableBuild BuildHuffmanTable(const uint16_t* lengths, unsigned n, unsigned s, const uint16_t* bases,
                          const uint16_t* extraBits, HuffmanEntry** table, int32_t* lookupBits) {
  constexpr int kMaxSymbols = 320;
  *table = nullptr;
  if (n > kMaxSymbols) return TableBuild::Invalid;
  const unsigned el = n > 256 ? lengths[256] : 16;  // end-of-block length

  unsigned c[kMaxCodeLength + 1] = {};
  for (unsigned i = 0; i < n; ++i) {
    if (lengths[i] > kMaxCodeLength) {
      *lookupBits = 0;
      return TableBuild::Invalid;
    }
    ++c[lengths[i]];
  }
  if (c[0] == n) {
    *lookupBits = 0;
    return TableBuild::Complete;
  }

  int k = 1;
  while (c[k] == 0) ++k;
  int g = kMaxCodeLength;
  while (c[g] == 0) --g;
  int m = *lookupBits;
  if (m < k) m = k;
  if (m > g) m = g;
  *lookupBits = m;

  // Completeness; the free slots of the longest length become filler codes.
  int y = 1 << k;
  for (int j = k; j < g; ++j, y <<= 1)
    if ((y -= static_cast<int>(c[j])) < 0) return TableBuild::Invalid;
  if ((y -= static_cast<int>(c[g])) < 0) return TableBuild::Invalid;
  c[g] += y;

  // Symbols ordered by length, ties by symbol number.
  unsigned offset[kMaxCodeLength + 2];
  offset[1] = 0;
  for (int j = 1; j <= kMaxCodeLength; ++j) offset[j + 1] = offset[j] + (j < g ? c[j] : (j == g ? c[g] - y : 0));
  unsigned values[kMaxSymbols];
  for (unsigned i = 0; i < n; ++i)
    if (lengths[i] != 0) values[offset[lengths[i]]++] = i;
  unsigned valueCount = 0;
  for (int j = 1; j <= kMaxCodeLength; ++j) valueCount += (j == g ? c[g] - y : c[j]);

  HuffmanEntry* levelTable[kMaxCodeLength + 1] = {};
  int levelWidth[kMaxCodeLength + 1] = {};
  unsigned levelPattern[kMaxCodeLength + 1] = {};
  HuffmanEntry* first = nullptr;
  HuffmanEntry* last = nullptr;
  unsigned nextValue = 0;
  unsigned i = 0;  // current code, bits reversed
  int h = -1;      // current level
  int w = 0;       // bits resolved by the levels above h

  auto fail = [&](TableBuild result) {
    FreeHuffmanTable(first);
    *table = nullptr;
    return result;
  };

  for (; k <= g; ++k) {
    for (unsigned a = c[k]; a > 0; --a) {
      while (k > w + (h >= 0 ? levelWidth[h] : 0)) {
        w += h >= 0 ? levelWidth[h] : 0;
        ++h;
        int z = g - w < m ? g - w : m;
        int j = k - w;
        unsigned f = 1u << j;
        if (f > a + 1) {
          // Grow the table while the codes of the next lengths leave slots open under this prefix.
          f -= a + 1;
          int len = k;
          if (j < z) {
            while (++j < z) {
              f <<= 1;
              if (f <= c[++len]) break;
              f -= c[len];
            }
          }
        }
        if (static_cast<unsigned>(w + j) > el && static_cast<unsigned>(w) < el) j = static_cast<int>(el) - w;
        if (w == 0) j = m;
        HuffmanEntry* t = AllocateTable(1u << j);
        if (!t) return fail(TableBuild::OutOfMemory);
        if (last) (last - 1)->Next = t;
        else first = t;
        last = t;
        levelTable[h] = t;
        levelWidth[h] = j;
        if (h > 0) {
          levelPattern[h] = i;
          int above = levelWidth[h - 1];
          HuffmanEntry link{static_cast<uint8_t>(16 + j), static_cast<uint8_t>(above), 0, t};
          levelTable[h - 1][(i & ((1u << w) - 1)) >> (w - above)] = link;
        }
      }

      HuffmanEntry r{0, static_cast<uint8_t>(k - w), 0, nullptr};
      if (nextValue >= valueCount) {
        r.Op = kOpInvalid;
      } else {
        unsigned v = values[nextValue++];
        if (v < s) {
          r.Op = v < 256 ? kOpLiteral : kOpEndOfBlock;
          r.Value = static_cast<uint16_t>(v);
        } else if (!bases || !extraBits) {
          return fail(TableBuild::Invalid);
        } else {
          r.Op = static_cast<uint8_t>(extraBits[v - s] & 0xFF);
          r.Value = bases[v - s];
        }
      }

      const unsigned step = 1u << (k - w);
      const unsigned size = 1u << levelWidth[h];
      for (unsigned j = i >> w; j < size; j += step) levelTable[h][j] = r;

      unsigned bit = 1u << (k - 1);
      while (i & bit) {
        i ^= bit;
        bit >>= 1;
      }
      i ^= bit;

      while ((i & ((1u << w) - 1)) != levelPattern[h]) {
        --h;
        w -= levelWidth[h];
      }
    }
  }
  *table = first;
  return (y != 0 && g != 1) ? TableBuild::Incomplete : TableBuild::Complete;
}

}  // namespace unzip
