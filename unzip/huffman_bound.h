#pragma once
// The most entries the table builder can lay out for a kind of code, worked out at compile time, so that
// each decoder's tables are flat blocks of a fixed size.
//
// Why the bound holds (the builder opens tables by these rules):
// - The first level takes R bits: the requested width, raised to the shortest code, cut to the longest.
//   A complete set of k codes has its shortest code within floor(log2 k) bits.
// - A sub-table hangs under one slot of its parent and covers the codes beneath it. It is opened for the
//   first (shortest) of them, j bits below the parent, so a complete subtree has at least 2^j codes. It is
//   at least j bits wide and is widened only while the codes of the next lengths cannot fill it, at most
//   to R bits; the end-of-block rule only narrows it. So its width never passes the height of its subtree,
//   which a complete subtree of k codes keeps below k.
// - Every subtree under a link holds at least two codes, apart from the one subtree per level that an
//   incomplete set ends in; the free codes are laid out only in shared tables of invalid entries, one per
//   depth, all of them together smaller than 2^(H+1) for H levels below the first.
#include <cstddef>

#include "unzip/huffman.h"

namespace unzip {

// What a decoder may hand the builder: up to `symbols` codes of at most `longest` bits, a first level of
// `lookupBits` bits, and whether an incomplete set is built too.
struct TableShape {
  unsigned symbols;
  unsigned lookupBits;
  unsigned longest;
  bool incomplete;
};

namespace table_bound {

// A shape past these limits reads outside the grids, which stops the compile.
struct Grid {
  size_t at[kMaxCodeLength + 1][kMaxHuffmanSymbols + 1];
};

constexpr unsigned FloorLog2(unsigned k) {
  unsigned r = 0;
  while ((2u << r) <= k) ++r;
  return r;
}

constexpr size_t Max(size_t a, size_t b) { return a > b ? a : b; }

// The entries below a first level of rootBits bits, with `height` more code bits beneath it.
constexpr size_t BelowRoot(const TableShape& shape, unsigned rootBits, unsigned height) {
  const unsigned n = shape.symbols;
  // The most entries of the tables under one link, for subtrees at most h bits high:
  // whole[h][k] of a complete subtree of k codes; spread[h][k] of any number of complete subtrees with
  // at most k codes between them; edge[h][k] of the subtree an incomplete set ends in, with k codes.
  Grid whole{}, spread{}, edge{};
  for (unsigned h = 1; h <= height; ++h) {
    // A subtree h bits high holds at most 2^h codes.
    const unsigned most = n < (1u << h) ? n : 1u << h;
    for (unsigned k = 2; k <= most; ++k) {
      const unsigned opener = FloorLog2(k);
      const unsigned widened = rootBits < h ? rootBits : h;
      unsigned widest = opener > widened ? opener : widened;
      if (widest > h) widest = h;
      if (widest > k - 1) widest = k - 1;
      whole.at[h][k] = whole.at[h - 1][k];
      for (unsigned w = 1; w <= widest; ++w)
        whole.at[h][k] = Max(whole.at[h][k], (size_t{1} << w) + spread.at[h - w][k]);
    }
    for (unsigned k = 2; k <= n; ++k) {
      spread.at[h][k] = Max(spread.at[h][k - 1], spread.at[h - 1][k]);
      for (unsigned j = 2; j <= k && j <= most; ++j)
        spread.at[h][k] = Max(spread.at[h][k], spread.at[h][k - j] + whole.at[h][j]);
    }
    if (!shape.incomplete) continue;
    for (unsigned k = 1; k <= most; ++k) {
      edge.at[h][k] = edge.at[h - 1][k];
      for (unsigned w = 1; w <= h; ++w) {
        size_t beneath = spread.at[h - w][k];
        for (unsigned b = 1; b <= k; ++b) beneath = Max(beneath, spread.at[h - w][k - b] + edge.at[h - w][b]);
        edge.at[h][k] = Max(edge.at[h][k], (size_t{1} << w) + beneath);
      }
    }
  }
  if (height == 0 || n < 2) return 0;
  // The first level keeps at least one code of its own.
  size_t links = spread.at[height][n - 1];
  if (shape.incomplete) {
    for (unsigned b = 1; b < n; ++b) links = Max(links, spread.at[height][n - 1 - b] + edge.at[height][b]);
    links += size_t{1} << (height + 1);
  }
  return links;
}

}  // namespace table_bound

constexpr size_t MaxTableEntries(const TableShape& shape) {
  const unsigned requested = shape.lookupBits < shape.longest ? shape.lookupBits : shape.longest;
  // A first level wider than requested comes only from a shortest code that long.
  unsigned widest = shape.incomplete ? shape.longest : table_bound::FloorLog2(shape.symbols);
  if (widest > shape.longest) widest = shape.longest;
  size_t most = size_t{1} << requested;
  for (unsigned root = requested; root <= widest || root == requested; ++root)
    most = table_bound::Max(most, (size_t{1} << root) + table_bound::BelowRoot(shape, root, shape.longest - root));
  return most;
}

}  // namespace unzip
