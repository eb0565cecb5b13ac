/*
 * Turns plain data into streams for the three legacy methods. Parse supplies a greedy LZ77 token
 * list to Reduce and Implode. Implode then derives length-limited Huffman lengths with
 * CodeLengths, numbers them with CanonicalCodes and describes them with TreeDescription ahead of
 * its bit stream. Shrink is a standalone LZW encoder over a dictionary table. All output goes
 * through BitWriter, least significant bit first, with Code for codes sent most significant bit
 * first.
 */
#include "legacy_encoders.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

#include "test_support.h"

namespace legacy_test {
namespace {

using unzip_test::BitWriter;

// A literal when match is false; otherwise a copy of length bytes from distance back.
struct Token {
  bool match;
  uint8_t literal;
  unsigned length, distance;
};

// Greedy LZ77 parse with hash chains over the first hashBytes bytes of each position.
std::vector<Token> Parse(const std::string& data, unsigned minLength, unsigned maxLength, unsigned maxDistance,
                         const std::function<bool(unsigned length, unsigned distance)>& allowed = {}) {
  // Two-byte keys let implode without a literal tree find its length-2 matches. Three-byte keys
  // shorten the chains when the minimum is 3.
  const unsigned hashBytes = minLength < 3 ? 2 : 3;
  const size_t n = data.size();
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  // head holds the latest position for each hash, and chain links a position to the previous one
  // with that hash. A walk therefore visits nearer positions first.
  std::vector<int32_t> head(1u << 16, -1), chain(n, -1);
  auto hash = [&](size_t i) {
    uint32_t h = p[i] | p[i + 1] << 8;
    if (hashBytes == 3) h = (h * 2654435761u ^ p[i + 2] * 40503u) >> 16;
    return h & 0xFFFF;
  };
  auto insert = [&](size_t i) {
    // A position whose key would run past the end is never inserted, so hash reads only inside the
    // data.
    if (i + hashBytes > n) return;
    uint32_t h = hash(i);
    chain[i] = head[h];
    head[h] = static_cast<int32_t>(i);
  };
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < n) {
    unsigned bestLength = 0, bestDistance = 0;
    if (i + hashBytes <= n) {
      int depth = 48;
      // At most 48 candidates are tried. Distances only grow along a chain, so the first candidate
      // too far away ends the walk.
      for (int32_t j = head[hash(i)]; j >= 0 && depth-- > 0; j = chain[j]) {
        unsigned distance = static_cast<unsigned>(i - static_cast<size_t>(j));
        if (distance > maxDistance) break;
        // The comparison may run into bytes the match itself covers, so distance 1 can copy a
        // whole run of one byte.
        unsigned length = 0;
        while (length < maxLength && i + length < n && p[j + length] == p[i + length]) ++length;
        // A candidate must be strictly longer to win, so the nearest one stays among equal
        // lengths. allowed can veto pairs the format cannot send.
        if (length >= minLength && length > bestLength && (!allowed || allowed(length, distance))) {
          bestLength = length;
          bestDistance = distance;
        }
      }
    }
    if (bestLength >= minLength) {
      tokens.push_back({true, 0, bestLength, bestDistance});
      // Every covered position is hashed, so later matches can begin inside this one.
      for (unsigned k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      tokens.push_back({false, p[i], 0, 0});
      insert(i);
      ++i;
    }
  }
  return tokens;
}

// Huffman code lengths for every symbol (each gets a code), at most 16 bits: a complete tree.
std::vector<unsigned> CodeLengths(std::vector<uint64_t> freq) {
  const size_t n = freq.size();
  // Adding one gives every symbol a code, even an unused one, so each tree covers all its symbols.
  for (auto& f : freq) f = f + 1;
  for (;;) {
    using Node = std::pair<uint64_t, int>;
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> q;
    std::vector<int> parent(2 * n, -1);
    for (size_t s = 0; s < n; ++s) q.push({freq[s], static_cast<int>(s)});
    int next = static_cast<int>(n);
    while (q.size() > 1) {
      Node a = q.top();
      q.pop();
      Node b = q.top();
      q.pop();
      parent[a.second] = parent[b.second] = next;
      q.push({a.first + b.first, next++});
    }
    std::vector<unsigned> lengths(n);
    unsigned longest = 0;
    for (size_t s = 0; s < n; ++s) {
      unsigned d = 0;
      for (int x = static_cast<int>(s); parent[x] >= 0; x = parent[x]) ++d;
      lengths[s] = d;
      longest = std::max(longest, d);
    }
    // When a code exceeds 16 bits, the frequencies are halved plus one and the tree is rebuilt
    // until it fits.
    if (longest <= 16) return lengths;
    for (auto& f : freq) f = f / 2 + 1;
  }
}

// Canonical codes in the order the decoder's tables assign them: by length, ties by symbol.
std::vector<uint32_t> CanonicalCodes(const std::vector<unsigned>& lengths) {
  unsigned count[18] = {}, next[18] = {};
  for (unsigned l : lengths) ++count[l];
  // Zero lengths must not shift the codes. Example: lengths {1,2,2} give next[1] = 0 and next[2] =
  // (0 + 1) << 1 = 2, so the codes are 0, 2, 3.
  count[0] = 0;
  for (unsigned l = 1, code = 0; l <= 16; ++l) next[l] = code = (code + count[l - 1]) << 1;
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s) codes[s] = next[lengths[s]]++;
  return codes;
}

// Byte-coded tree description: a count byte, then (repeat - 1) << 4 | (length - 1) per run.
std::string TreeDescription(const std::vector<unsigned>& lengths) {
  std::string runs;
  for (size_t i = 0; i < lengths.size();) {
    size_t j = i;
    while (j < lengths.size() && j - i < 16 && lengths[j] == lengths[i]) ++j;
    // A run holds at most 16 lengths because the repeat field has four bits.
    runs += static_cast<char>((j - i - 1) << 4 | (lengths[i] - 1));
    i = j;
  }
  return static_cast<char>(runs.size() - 1) + runs;
}

}  // namespace

std::string Shrink(const std::string& data) {
  constexpr int kLastCode = 8191;  // the highest code 13 bits can send
  // dict[code x 256 + byte] holds the code of that string extended by the byte. A value of 0 means
  // undefined, which works because assigned codes start at 257.
  std::vector<uint16_t> dict(8192u * 256u, 0);
  BitWriter w;
  int size = 9, next = 257;
  auto emit = [&](int code) {
    // The size rises just before the first code that needs more bits. Code 512 at 9 bits first
    // sends 256 and 1, then goes out in 10 bits.
    while (code >= (1 << size)) {
      w.Bits(256, size);  // control code
      w.Bits(1, size);    // raise the code size
      ++size;
    }
    w.Bits(static_cast<uint32_t>(code), size);
  };
  int current = static_cast<uint8_t>(data[0]);
  for (size_t i = 1; i < data.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(data[i]);
    uint16_t& slot = dict[static_cast<size_t>(current) * 256 + c];
    if (slot) {
      current = slot;
      continue;
    }
    emit(current);
    // Past 8191 no code is assigned, and no clear is ever sent.
    if (next <= kLastCode) slot = static_cast<uint16_t>(next++);
    current = c;
  }
  emit(current);
  return w.Take();
}

std::string Reduce(const std::string& data, int factor) {
  // Factor 1 gives shift 7, lengthMask 127 and maxDistance 512. Factor 4 gives shift 4, lengthMask
  // 15 and maxDistance 4096.
  const unsigned shift = 8 - factor, lengthMask = (1u << shift) - 1, distanceMask = (1u << factor) - 1;
  const unsigned maxDistance = (distanceMask + 1) * 256;
  // A match of length 3 within 256 bytes would send V = 0, which means a literal 144.
  auto allowed = [](unsigned length, unsigned distance) { return length > 3 || distance > 256; };
  std::vector<Token> tokens = Parse(data, 3, lengthMask + 255 + 3, maxDistance, allowed);

  std::vector<uint8_t> bytes;
  for (const Token& t : tokens) {
    if (!t.match) {
      bytes.push_back(t.literal);
      // A literal 144 goes out as 144 followed by 0.
      if (t.literal == 144) bytes.push_back(0);
      continue;
    }
    unsigned len = t.length - 3, d = t.distance - 1;
    bytes.push_back(144);
    // Example for factor 1: length 10 at distance 300 gives len 7 and d 299. V is 1 << 7 | 7 =
    // 135, with no extra byte, then 43.
    bytes.push_back(static_cast<uint8_t>((d >> 8) << shift | std::min(len, lengthMask)));
    if (len >= lengthMask) bytes.push_back(static_cast<uint8_t>(len - lengthMask));
    bytes.push_back(static_cast<uint8_t>(d & 255));
  }

  // Follower sets: per preceding byte, the followers seen more than once, most frequent first.
  std::vector<std::vector<uint32_t>> pairs(256, std::vector<uint32_t>(256, 0));
  // Byte 0 stands before the first byte, both when counting and when encoding.
  uint8_t previous = 0;
  for (uint8_t b : bytes) {
    ++pairs[previous][b];
    previous = b;
  }
  std::vector<std::vector<uint8_t>> sets(256);
  std::vector<std::vector<int>> index(256, std::vector<int>(256, -1));
  for (int p = 0; p < 256; ++p) {
    std::vector<int> order;
    for (int c = 0; c < 256; ++c)
      if (pairs[p][c] > 1) order.push_back(c);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return pairs[p][a] > pairs[p][b]; });
    // At most 32 followers are kept, with ties in byte order because the sort is stable.
    if (order.size() > 32) order.resize(32);
    for (int c : order) {
      index[p][c] = static_cast<int>(sets[p].size());
      sets[p].push_back(static_cast<uint8_t>(c));
    }
  }

  BitWriter w;
  // The sets are written from byte 255 down to 0, each as a 6-bit count followed by 8-bit members.
  for (int p = 255; p >= 0; --p) {
    w.Bits(static_cast<uint32_t>(sets[p].size()), 6);
    for (uint8_t c : sets[p]) w.Bits(c, 8);
  }
  previous = 0;
  for (uint8_t b : bytes) {
    const auto& set = sets[previous];
    // A byte whose predecessor has an empty set goes out as 8 bits with no flag bit.
    if (set.empty()) {
      w.Bits(b, 8);
    } else if (index[previous][b] < 0) {
      w.Bits(1, 1);
      w.Bits(b, 8);
    } else {
      // This is the smallest width of at least 1 bit that holds indexes up to size - 1. One
      // follower gets 1 bit, three get 2, thirty-two get 5.
      unsigned bits = 1;
      while (set.size() - 1 >= (1u << bits)) ++bits;
      w.Bits(0, 1);
      w.Bits(static_cast<uint32_t>(index[previous][b]), bits);
    }
    previous = b;
  }
  return w.Take();
}

std::string Implode(const std::string& data, bool literalTree, bool dictionary8k) {
  const unsigned minLength = literalTree ? 3 : 2, lowBits = dictionary8k ? 7 : 6;
  std::vector<Token> tokens = Parse(data, minLength, minLength + 63 + 255, dictionary8k ? 8192 : 4096);

  std::vector<uint64_t> literalFreq(256), lengthFreq(64), distanceFreq(64);
  for (const Token& t : tokens) {
    if (!t.match) {
      ++literalFreq[t.literal];
      continue;
    }
    // Lengths from minimum + 63 upward share symbol 63, and the rest goes into an extra byte.
    ++lengthFreq[std::min(t.length - minLength, 63u)];
    // The distance symbol is (distance - 1) shifted right by the raw low bits, which keeps it
    // within 0..63.
    ++distanceFreq[(t.distance - 1) >> lowBits];
  }
  std::vector<unsigned> literalLengths = CodeLengths(literalFreq), lengthLengths = CodeLengths(lengthFreq),
                        distanceLengths = CodeLengths(distanceFreq);
  std::vector<uint32_t> literalCodes = CanonicalCodes(literalLengths), lengthCodes = CanonicalCodes(lengthLengths),
                        distanceCodes = CanonicalCodes(distanceLengths);
  // The trees' codes are sent complemented, most significant bit first.
  auto put = [](BitWriter& w, uint32_t code, unsigned length) { w.Code(~code & ((1u << length) - 1), length); };

  std::string out;
  if (literalTree) out += TreeDescription(literalLengths);
  out += TreeDescription(lengthLengths);
  out += TreeDescription(distanceLengths);
  BitWriter w;
  for (const Token& t : tokens) {
    if (!t.match) {
      w.Bits(1, 1);
      if (literalTree)
        put(w, literalCodes[t.literal], literalLengths[t.literal]);
      else
        w.Bits(t.literal, 8);
      continue;
    }
    unsigned d = t.distance - 1, length = t.length - minLength, symbol = std::min(length, 63u);
    w.Bits(0, 1);
    w.Bits(d & ((1u << lowBits) - 1), lowBits);
    put(w, distanceCodes[d >> lowBits], distanceLengths[d >> lowBits]);
    put(w, lengthCodes[symbol], lengthLengths[symbol]);
    if (symbol == 63) w.Bits(length - 63, 8);
  }
  return out + w.Take();
}

}  // namespace legacy_test
