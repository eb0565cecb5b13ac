// Deflate streams written bit by bit, decoded in memory as the one entry of an archive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test_support.h"
#include "unzip/extractor.h"
#include "unzip/inflate_fast.h"

namespace unzip {
namespace {

using unzip_test::BitWriter;
using unzip_test::FixedBlockWriter;

struct Outcome {
  int32_t code;
  std::string content;  // "<missing>" when no file is left
};

Outcome Inflate(const std::string& stream, const std::string& plain) {
  unzip_test::ZipEntry e;
  e.name = "x.bin";
  e.method = 8;
  e.data = stream;
  e.plain = plain;
  auto zip = unzip_test::BuildZip({e});
  StringSink sink;
  int32_t code = unzip_test::Engine().DecodeEntry(reinterpret_cast<const uint8_t*>(zip.bytes.data()), zip.bytes.size(),
                                                  0, sink);
  // As on disk, a failed entry leaves nothing.
  return {code, code == unzip_Ok ? sink.Bytes() : std::string(unzip_test::kMissing)};
}

std::vector<uint32_t> Canonical(const std::vector<uint16_t>& lengths) {
  unsigned count[17] = {}, next[17] = {};
  for (uint16_t l : lengths) ++count[l];
  count[0] = 0;
  for (int b = 1, code = 0; b <= 16; ++b) next[b] = code = (code + count[b - 1]) << 1;
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i]) codes[i] = next[lengths[i]]++;
  return codes;
}

// A dynamic block: the header, a fixed code-length code (16..18 three bits, 0..3 four, 4..15 five), the
// code-length symbols of seq (symbol, extra bits), then the caller writes data with Put.
struct DynamicBlock {
  struct ClSymbol {
    unsigned symbol, extra;
  };
  BitWriter& w;
  std::vector<uint16_t> literalLengths, distanceLengths;
  std::vector<uint32_t> literalCodes, distanceCodes;

  DynamicBlock(BitWriter& writer, bool last, unsigned nl, unsigned nd, const std::vector<ClSymbol>& seq,
               std::vector<uint16_t> all = {})
      : w(writer) {
    static const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::vector<uint16_t> cl(19);
    for (unsigned s = 0; s < 19; ++s) cl[s] = s >= 16 ? 3 : (s < 4 ? 4 : 5);
    auto clCodes = Canonical(cl);
    w.Bits(last ? 1 : 0, 1);  // last-block flag
    w.Bits(2, 2);             // block type: dynamic
    w.Bits(nl - 257, 5);      // HLIT
    w.Bits(nd - 1, 5);        // HDIST
    w.Bits(19 - 4, 4);        // HCLEN: all 19 code-length lengths follow
    for (unsigned i = 0; i < 19; ++i) w.Bits(cl[order[i]], 3);
    for (const ClSymbol& s : seq) {
      w.Code(clCodes[s.symbol], cl[s.symbol]);
      if (s.symbol == 16) w.Bits(s.extra, 2);
      if (s.symbol == 17) w.Bits(s.extra, 3);
      if (s.symbol == 18) w.Bits(s.extra, 7);
    }
    if (!all.empty()) {
      literalLengths.assign(all.begin(), all.begin() + nl);
      distanceLengths.assign(all.begin() + nl, all.end());
      literalCodes = Canonical(literalLengths);
      distanceCodes = Canonical(distanceLengths);
    }
  }
  void Literal(unsigned symbol) { w.Code(literalCodes[symbol], literalLengths[symbol]); }
  void Distance(unsigned symbol) { w.Code(distanceCodes[symbol], distanceLengths[symbol]); }
};

// Code-length symbols that spell out the lengths one by one.
std::vector<DynamicBlock::ClSymbol> Spell(const std::vector<uint16_t>& lengths) {
  std::vector<DynamicBlock::ClSymbol> seq;
  for (uint16_t l : lengths) seq.push_back({l, 0});
  return seq;
}

std::vector<uint16_t> Lengths(unsigned nl, unsigned nd, std::initializer_list<std::pair<unsigned, uint16_t>> set) {
  std::vector<uint16_t> all(nl + nd);
  for (auto& p : set) all[p.first] = p.second;
  return all;
}

TEST(Inflate, StoredAndFixedBlocks) {
  {
    BitWriter w;
    unzip_test::StoredBlock(w, true, "");  // LEN 0, last block
    EXPECT_EQ(Inflate(w.Take(), "").code, unzip_Ok);
  }
  {
    BitWriter w;
    w.Bits(1, 1);        // last block
    w.Bits(0, 2);        // stored
    w.AlignToByte();
    w.Bits(5, 16);       // LEN
    w.Bits(0x1234, 16);  // NLEN: not the complement of LEN
    EXPECT_EQ(Inflate(w.Take(), "").code, unzip_ZipFileError);
  }
  {
    BitWriter w;
    w.Bits(1, 1);  // last block
    w.Bits(3, 2);  // block type 3: reserved
    EXPECT_EQ(Inflate(w.Take(), "").code, unzip_ZipFileError);
  }
  {
    // Stored, then fixed: the fixed block's match reaches back into the stored bytes.
    BitWriter w;
    unzip_test::StoredBlock(w, false, "Ahoj ");
    FixedBlockWriter f(w, true);
    f.Match(10, 5);
    f.Literal('!');
    f.End();
    Outcome o = Inflate(w.Take(), "Ahoj Ahoj Ahoj !");
    EXPECT_EQ(o.code, unzip_Ok);
    EXPECT_EQ(o.content, "Ahoj Ahoj Ahoj !");
  }
}

TEST(Inflate, MatchCopiesAcrossTheWindow) {
  // Exactly one window, then a distance of 32768 (the byte about to be overwritten) and a match that
  // wraps around the end of the window; distance 1 and length-1 overlaps on the way.
  std::string plain;
  BitWriter w;
  {
    FixedBlockWriter f(w, false);
    for (int i = 0; i < 100; ++i) {
      char c = static_cast<char>('a' + i % 26);
      f.Literal(static_cast<uint8_t>(c));
      plain += c;
    }
    f.Match(200, 1);  // repeats the last byte
    plain.append(200, plain.back());
    f.Match(50, 49);  // distance = length - 1
    for (int i = 0; i < 50; ++i) plain += plain[plain.size() - 49];
    while (plain.size() < 32768 - 60) {
      unsigned len = static_cast<unsigned>(std::min<size_t>(258, 32768 - 60 - plain.size()));
      if (len < 3) break;
      f.Match(len, 300);
      for (unsigned i = 0; i < len; ++i) plain += plain[plain.size() - 300];
    }
    while (plain.size() < 32768) {
      f.Literal('z');
      plain += 'z';
    }
    f.End();
  }
  ASSERT_EQ(plain.size(), 32768u);
  {
    FixedBlockWriter f(w, true);
    f.Match(3, 32768);
    for (int i = 0; i < 3; ++i) plain += plain[plain.size() - 32768];
    f.Literal('#');
    plain += '#';
    f.End();
  }
  Outcome o = Inflate(w.Take(), plain);
  EXPECT_EQ(o.code, unzip_Ok);
  EXPECT_EQ(o.content, plain);

  // A match crossing the window's end: output at 32700, 258 bytes from 1000 back.
  BitWriter w2;
  std::string p2;
  {
    FixedBlockWriter f(w2, true);
    for (int i = 0; i < 32700; ++i) {
      char c = static_cast<char>(i * 7 % 251);
      f.Literal(static_cast<uint8_t>(c));
      p2 += c;
    }
    f.Match(258, 1000);
    for (int i = 0; i < 258; ++i) p2 += p2[p2.size() - 1000];
    f.End();
  }
  o = Inflate(w2.Take(), p2);
  EXPECT_EQ(o.code, unzip_Ok);
  EXPECT_EQ(o.content, p2);
}

TEST(Inflate, LiteralsAndALongMatchJustBeforeTheWindowEnd) {
  // Runs of 258 leave the output at 32509; three literals and one more 258-byte match then cross the
  // window's end, which must be flushed in between. Plenty of input follows, so the fast path is taken.
  BitWriter w;
  std::string plain;
  {
    FixedBlockWriter f(w, true);
    f.Literal('a');
    plain += 'a';
    for (int i = 0; i < 126; ++i) {
      f.Match(258, 1);
      plain.append(258, 'a');
    }
    for (char c : std::string("bcd")) {
      f.Literal(static_cast<uint8_t>(c));
      plain += c;
    }
    f.Match(258, 1);
    plain.append(258, 'd');
    for (int i = 0; i < 40000; ++i) {
      char c = static_cast<char>('A' + i % 23);
      f.Literal(static_cast<uint8_t>(c));
      plain += c;
    }
    f.End();
  }
  Outcome o = Inflate(w.Take(), plain);
  EXPECT_EQ(o.code, unzip_Ok);
  EXPECT_EQ(o.content, plain);
}

TEST(Inflate, MatchesIntoTheOlderPartOfTheWindow) {
  // Matches whose source lies ahead of the output in the circular window: in the older pass, or before
  // the first output (zeros). Sources that wrap around the window's end, lie less than 16 bytes ahead,
  // exactly 16 ahead and overlapping the output, or far ahead; plenty of input follows, so the fast path
  // takes them.
  struct Match {
    unsigned length, distance;
  };
  const struct {
    unsigned firstPass;  // literals before the matches
    std::vector<Match> matches;
  } cases[] = {
      {32768, {{258, 100}, {258, 32768}, {100, 32760}, {3, 32753}, {40, 32752}, {258, 20000}, {17, 32767}}},
      {1, {{258, 300}, {40, 32760}, {100, 32752}}},
  };
  for (const auto& c : cases) {
    BitWriter w;
    std::string plain;
    {
      FixedBlockWriter f(w, true);
      for (unsigned i = 0; i < c.firstPass; ++i) {
        char b = static_cast<char>(i * 7 % 251 + 1);
        f.Literal(static_cast<uint8_t>(b));
        plain += b;
      }
      for (const Match& m : c.matches) {
        f.Match(m.length, m.distance);
        for (unsigned i = 0; i < m.length; ++i)
          plain += plain.size() >= m.distance ? plain[plain.size() - m.distance] : '\0';
      }
      for (int i = 0; i < 4000; ++i) {
        f.Literal('x');
        plain += 'x';
      }
      f.End();
    }
    Outcome o = Inflate(w.Take(), plain);
    EXPECT_EQ(o.code, unzip_Ok) << c.firstPass;
    EXPECT_EQ(o.content, plain) << c.firstPass;
  }
}

TEST(Inflate, DistanceBeforeTheFirstOutputGivesZeros) {
  // Also right after entries that filled the whole history of the same engine: a stored one, and a
  // deflated one long enough to move its history to the front.
  std::string filler;
  for (int i = 0; i < 300000; ++i) filler += static_cast<char>('A' + i * 7 % 26);
  const auto stored = unzip_test::BuildZip({unzip_test::Stored("s.bin", filler.substr(0, 40000))});
  const auto deflated = unzip_test::BuildZip({unzip_test::Deflated("d.bin", filler)});
  for (const unzip_test::ZipLayout* before : {static_cast<const unzip_test::ZipLayout*>(nullptr), &stored, &deflated}) {
    if (before) {
      StringSink sink;
      ASSERT_EQ(unzip_test::Engine().DecodeEntry(reinterpret_cast<const uint8_t*>(before->bytes.data()),
                                                 before->bytes.size(), 0, sink),
                unzip_Ok);
    }
    BitWriter w;
    FixedBlockWriter f(w, true);
    f.Literal('a');
    f.Match(4, 5);
    f.Match(258, 32768);
    f.End();
    const std::string plain = std::string("a\0\0\0\0", 5) + std::string(258, '\0');
    Outcome o = Inflate(w.Take(), plain);
    EXPECT_EQ(o.code, unzip_Ok);
    EXPECT_TRUE(o.content == plain);
  }
}

TEST(Inflate, InvalidCodesInTheData) {
  for (unsigned symbol : {286u, 287u}) {
    BitWriter w;
    FixedBlockWriter f(w, true);
    f.Literal('a');
    f.Symbol(symbol);
    f.End();
    Outcome o = Inflate(w.Take(), "a");
    EXPECT_EQ(o.code, unzip_ZipFileError) << symbol;
    EXPECT_EQ(o.content, "<missing>");
  }
  for (unsigned code : {30u, 31u}) {
    BitWriter w;
    FixedBlockWriter f(w, true);
    f.Literal('a');
    f.Symbol(257);  // length 3
    f.DistanceCode(code);
    f.End();
    EXPECT_EQ(Inflate(w.Take(), "a").code, unzip_ZipFileError) << code;
  }
}

TEST(Inflate, DynamicBlocks) {
  struct Case {
    const char* what;
    unsigned nl, nd;
    std::vector<uint16_t> lengths;
    int32_t code;
  };
  // 288 literal/length codes (0..255 nine bits, 256..287 six bits) and 32 distance codes of five bits.
  std::vector<uint16_t> full(288 + 32);
  for (unsigned i = 0; i < 288; ++i) full[i] = i < 256 ? 9 : 6;
  for (unsigned i = 288; i < 320; ++i) full[i] = 5;
  {
    BitWriter w;
    DynamicBlock b(w, true, 288, 32, Spell(full), full);
    b.Literal('A');
    b.Literal('B');
    b.Literal(257);  // length 3
    b.Distance(1);   // distance 2
    b.Literal(256);
    Outcome o = Inflate(w.Take(), "ABABA");
    EXPECT_EQ(o.code, unzip_Ok) << "288 and 32 codes declared";
    EXPECT_EQ(o.content, "ABABA");
  }
  // Literal/length: 'A' and 'B' two bits, 256 and 257 two bits; distances as each case gives.
  auto base = [](std::initializer_list<std::pair<unsigned, uint16_t>> distances) {
    std::vector<uint16_t> all = Lengths(258, 2, {{'A', 2}, {'B', 2}, {256, 2}, {257, 2}});
    for (auto& d : distances) all[258 + d.first] = d.second;
    return all;
  };
  {
    // Incomplete distance code (one code of two bits): usable; its missing codes are invalid.
    auto all = base({{1, 2}});
    BitWriter w;
    DynamicBlock b(w, true, 258, 2, Spell(all), all);
    b.Literal('A');
    b.Literal('B');
    b.Literal(257);
    b.Distance(1);
    b.Literal(256);
    Outcome o = Inflate(w.Take(), "ABABA");
    EXPECT_EQ(o.code, unzip_Ok);
    EXPECT_EQ(o.content, "ABABA");

    BitWriter w2;
    DynamicBlock b2(w2, true, 258, 2, Spell(all), all);
    b2.Literal('A');
    b2.Literal(257);
    w2.Code(3, 2);  // a distance code that the set does not contain
    EXPECT_EQ(Inflate(w2.Take(), "A").code, unzip_ZipFileError);
  }
  {
    // A single distance code of length 1 counts as complete.
    auto all = base({{0, 1}});
    BitWriter w;
    DynamicBlock b(w, true, 258, 2, Spell(all), all);
    b.Literal('A');
    b.Literal(257);
    b.Distance(0);  // distance 1
    b.Literal(256);
    Outcome o = Inflate(w.Take(), "AAAA");
    EXPECT_EQ(o.code, unzip_Ok);
    EXPECT_EQ(o.content, "AAAA");
  }
  {
    // No distance codes at all: literals decode, a length symbol is bad data.
    auto all = base({});
    BitWriter w;
    DynamicBlock b(w, true, 258, 2, Spell(all), all);
    b.Literal('A');
    b.Literal(256);
    EXPECT_EQ(Inflate(w.Take(), "A").code, unzip_Ok);

    BitWriter w2;
    DynamicBlock b2(w2, true, 258, 2, Spell(all), all);
    b2.Literal('A');
    b2.Literal(257);
    b2.Literal(256);
    EXPECT_EQ(Inflate(w2.Take(), "AAAA").code, unzip_ZipFileError);
  }
  {
    // Incomplete literal/length code: 4 before any data.
    auto all = Lengths(258, 1, {{'A', 2}, {256, 2}, {258, 1}});
    BitWriter w;
    DynamicBlock b(w, true, 258, 1, Spell(all));
    EXPECT_EQ(Inflate(w.Take(), "").code, unzip_ZipFileError);
  }
  {
    // Repeats that run past the declared count: 16 and 17 give 1, 18 gives 4.
    auto with = [&](unsigned symbol, unsigned extra) {
      auto s = Spell(std::vector<uint16_t>(257, 0));
      s.push_back({2, 0});
      s.push_back({symbol, extra});  // starts at i = 258 of nl + nd = 259
      BitWriter w;
      DynamicBlock b(w, true, 258, 1, s);
      return Inflate(w.Take(), "").code;
    };
    EXPECT_EQ(with(16, 0), unzip_CrcError);
    EXPECT_EQ(with(17, 0), unzip_CrcError);
    EXPECT_EQ(with(18, 0), unzip_ZipFileError);
  }
  {
    // A first symbol 16 repeats length 0: 'A' (65) still gets its own length after 3 + 62 zeros.
    std::vector<DynamicBlock::ClSymbol> seq = {{16, 0}, {18, 51}};  // 3 + 62 zeros: symbols 0..64
    seq.push_back({2, 0});      // 'A'
    seq.push_back({2, 0});      // 'B'
    for (unsigned i = 67; i < 256; ++i) seq.push_back({0, 0});
    seq.push_back({2, 0});  // 256
    seq.push_back({2, 0});  // 257
    seq.push_back({1, 0});  // distance 0
    seq.push_back({0, 0});  // distance 1
    auto all = Lengths(258, 2, {{'A', 2}, {'B', 2}, {256, 2}, {257, 2}, {258, 1}});
    BitWriter w;
    DynamicBlock b(w, true, 258, 2, seq, all);
    b.Literal('B');
    b.Literal('A');
    b.Literal(256);
    Outcome o = Inflate(w.Take(), "BA");
    EXPECT_EQ(o.code, unzip_Ok);
    EXPECT_EQ(o.content, "BA");
  }
}

TEST(Inflate, LongCodesThroughSubTablesAcrossRefillsAndFlushes) {
  // Skewed codes of 1 to 15 bits, so that most symbols need a second lookup; a long random run of them
  // puts literals, lengths and distances at every offset to the 2048-byte refills and across several
  // window flushes, mostly on the fast path.
  const unsigned literalSymbols[16] = {'a', 'b', 257, 'c', 265, 'd', 'e', 'f', 'g', 'h', 'i', 'j', 285, 'k', 'l', 256};
  const unsigned nl = 286, nd = 16;
  std::vector<uint16_t> all(nl + nd);
  for (unsigned i = 0; i < 16; ++i) {
    all[literalSymbols[i]] = static_cast<uint16_t>(i < 15 ? i + 1 : 15);
    all[nl + i] = static_cast<uint16_t>(i < 15 ? i + 1 : 15);
  }
  const unsigned distanceBases[16] = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193};
  const unsigned distanceExtra[16] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};

  BitWriter w;
  std::string plain;
  {
    DynamicBlock b(w, true, nl, nd, Spell(all), all);
    uint32_t seed = 12345;
    auto next = [&seed](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    while (plain.size() < 120000) {
      const unsigned symbol = literalSymbols[next(15)];  // everything but the end of the block
      if (symbol < 256) {
        b.Literal(symbol);
        plain += static_cast<char>(symbol);
        continue;
      }
      const unsigned d = next(16), extra = next(1u << distanceExtra[d]);
      const unsigned distance = distanceBases[d] + extra;
      if (distance > plain.size()) continue;
      unsigned length = 3;
      b.Literal(symbol);
      if (symbol == 265) {
        const unsigned bit = next(2);
        w.Bits(bit, 1);
        length = 11 + bit;
      } else if (symbol == 285) {
        length = 258;
      }
      b.Distance(d);
      w.Bits(extra, distanceExtra[d]);
      for (unsigned k = 0; k < length; ++k) plain += plain[plain.size() - distance];
    }
    b.Literal(256);
  }
  Outcome o = Inflate(w.Take(), plain);
  EXPECT_EQ(o.code, unzip_Ok);
  EXPECT_EQ(o.content, plain);
}

TEST(Inflate, OnePumpAndProgressStepPerRefillOfInput) {
  // However the loops share the input, it is counted in refills of 2048 bytes as it always was:
  // one pump and one progress value (the share of the compressed size delivered before it) per refill,
  // as many refills as the data covers. The data is sized to end clear of a refill's last bytes, where
  // the careful steps' look-ahead (and the data descriptor) decide.
  std::string plain;
  uint32_t seed = 77;
  while (plain.size() < 150000) {
    seed = seed * 1103515245u + 12345u;
    const unsigned r = (seed >> 16) % 100;
    plain += r < 40 ? "inflate " : r < 70 ? std::string(1, static_cast<char>('a' + r % 26)) : std::to_string(seed);
  }
  std::string stream = unzip_test::DeflateFixed(plain);
  while (stream.size() % 2048 == 0 || stream.size() % 2048 > 2030) {
    plain += 'q';
    stream = unzip_test::DeflateFixed(plain);
  }
  for (bool streamed : {false, true}) {
    SCOPED_TRACE(streamed ? "streamed" : "sized");
    unzip_test::ZipEntry e;
    e.name = "p.bin";
    e.method = 8;
    e.data = stream;
    e.plain = plain;
    e.streamed = streamed;
    const auto zip = unzip_test::BuildZip({e});
    std::vector<uint16_t> progress;
    StringSink sink;
    unzip_test::Harness().Reset();
    ASSERT_EQ(unzip_test::Engine().DecodeEntry(reinterpret_cast<const uint8_t*>(zip.bytes.data()), zip.bytes.size(), 0,
                                               sink, [&](int16_t, uint16_t* percent) { progress.push_back(*percent); }, 1),
              unzip_Ok);
    EXPECT_TRUE(sink.Bytes() == plain);

    const size_t size = stream.size(), refills = (size + 2047) / 2048;
    EXPECT_EQ(unzip_test::Harness().pumps, static_cast<long>(1 + refills));
    if (streamed) continue;  // the placeholder size keeps the share at 0 until the end
    std::vector<uint16_t> expected = {0};
    for (size_t k = 1; k < refills; ++k) {
      const uint16_t percent = static_cast<uint16_t>(2048 * k * 100 / size);
      if (percent != expected.back()) expected.push_back(percent);
    }
    expected.push_back(100);
    EXPECT_EQ(progress, expected);
  }
}

TEST(Inflate, NoRefillBeyondTheDataWhereTheDeclaredSizeIsLarger) {
  // The data ends a few bytes before a refill's end, where the fast loop has handed over to careful
  // steps, and the local header declares more compressed bytes than there are: no refill is made past
  // the data (no pump, no progress value, no chance to abort, no read error where the archive ends).
  for (unsigned gap = 1; gap <= 24; ++gap) {
    // Literals of 8 bits between a 3-bit header and the 7-bit end code: the stream is 3 refills less gap.
    BitWriter w;
    FixedBlockWriter block(w, true);
    std::string plain;
    for (unsigned i = 0; i < 3 * 2048 - gap - 2; ++i) {
      plain += static_cast<char>((i * 7 + i / 143) % 144);
      block.Literal(static_cast<uint8_t>(plain.back()));
    }
    block.End();
    const std::string stream = w.Take();
    ASSERT_EQ(stream.size(), 3 * 2048 - gap);
    unzip_test::ZipEntry e;
    e.name = "p.bin";
    e.method = 8;
    e.data = stream;
    e.plain = plain;
    const std::string zip = unzip_test::BuildZip({e}).bytes;
    const size_t dataEnd = 30 + e.name.size() + stream.size();
    for (bool endsAfterData : {false, true}) {
      std::string archive = endsAfterData ? zip.substr(0, dataEnd) : zip;
      const uint32_t declared = static_cast<uint32_t>(stream.size()) + (endsAfterData ? 100 : 5000);
      for (int k = 0; k < 4; ++k) archive[18 + k] = static_cast<char>(declared >> (8 * k));
      std::vector<uint16_t> expected = {0};
      for (size_t refill = 1; refill < 3; ++refill) expected.push_back(static_cast<uint16_t>(2048 * refill * 100 / declared));
      expected.push_back(100);
      for (bool abortAtLast : {false, true}) {
        SCOPED_TRACE("gap " + std::to_string(gap) + (endsAfterData ? ", archive ends after the data" : ", more follows") +
                     (abortAtLast ? ", abort asked at the last value" : ""));
        std::vector<uint16_t> progress;
        StringSink sink;
        unzip_test::Harness().Reset();
        const int32_t code = unzip_test::Engine().DecodeEntry(
            reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), 0, sink,
            [&](int16_t, uint16_t* percent) {
              progress.push_back(*percent);
              if (abortAtLast && progress.size() == expected.size()) *percent = 0xFFFF;
            },
            1);
        EXPECT_EQ(code, unzip_Ok);
        EXPECT_TRUE(sink.Bytes() == plain);
        EXPECT_EQ(unzip_test::Harness().pumps, 1 + 3);
        EXPECT_EQ(progress, expected);
      }
    }
  }
}

TEST(Inflate, FastLoopsFirstPassStaysInsideItsInputMargin) {
  // The fast loop started with exactly its margin of input left, on a buffer that ends there (so that
  // ASan sees any load past it): two 9-bit literals, then a match of 257 bytes at distance 32768, whose
  // pass loads three times.
  static const uint16_t lengthBases[31] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                           35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
  static const uint16_t lengthExtra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                           3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
  static const uint16_t distanceBases[30] = {1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                             193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static const uint16_t distanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  uint16_t lengths[288];
  for (int i = 0; i < 288; ++i) lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
  const std::vector<uint16_t> distanceLengths(30, 5);
  auto tables = std::make_unique<FastTables>();
  BuildFastLiteralTable(lengths, 288, lengthBases, lengthExtra, tables->literals);
  BuildFastDistanceTable(distanceLengths.data(), 30, distanceBases, distanceExtra, tables->distances);

  BitWriter w;
  FixedBlockWriter block(w, false);
  block.Literal(200);
  block.Literal(201);
  block.Match(257, 32768);
  // The block header's 3 bits go in the bit buffer; the margin's bytes follow.
  std::string bytes = w.Take();
  bytes.resize(1 + kFastInputMargin, '\0');
  const std::vector<uint8_t> input(bytes.begin(), bytes.end());
  std::vector<uint8_t> window(kWindowSize + kOutputBlockSize + kWindowSlack);
  FastStream s{input.data() + 1, input.data() + 1, uint64_t{input[0]} >> 3, 5,
               window.data(), kWindowSize, kWindowSize + kOutputBlockSize - kFastOutputRoom};
  EXPECT_EQ(InflateFast(s, *tables), FastResult::Continue);
  ASSERT_EQ(s.pos, kWindowSize + 2 + 257u);
  EXPECT_EQ(window[kWindowSize], 200);
  EXPECT_EQ(window[kWindowSize + 1], 201);
  EXPECT_EQ(std::string(window.begin() + kWindowSize + 2, window.begin() + kWindowSize + 2 + 257), std::string(257, '\0'));
}

// Takes the entry's bytes and keeps the size of each write.
class RecordingSink : public ByteSink {
 public:
  bool Write(const uint8_t* bytes, size_t count) override {
    bytes_.append(reinterpret_cast<const char*>(bytes), count);
    writes_.push_back(count);
    return true;
  }
  const std::string& Bytes() const { return bytes_; }
  const std::vector<size_t>& Writes() const { return writes_; }

 private:
  std::string bytes_;
  std::vector<size_t> writes_;
};

TEST(Inflate, LongOutputThroughTheWindowsSeamsAndBlockEnds) {
  // Several output blocks of random literals and matches (distances of exactly 32768, just under it,
  // short periods around the chunk sizes), so that matches start, end and straddle every point where
  // output is written out or the history moves to the front; a match of 32768 before any output (zeros);
  // then a stored block after the long history and matches reaching back into it. The output leaves in
  // writes of 32 KiB as it always did.
  const unsigned distances[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 258, 32767, 32768};
  const unsigned lengths[] = {3, 4, 8, 15, 16, 17, 31, 32, 100, 257, 258};
  uint32_t seed = 2024;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  BitWriter w;
  std::string plain;
  auto match = [&](FixedBlockWriter& f, unsigned length, unsigned distance) {
    f.Match(length, distance);
    for (unsigned k = 0; k < length; ++k)
      plain += plain.size() >= distance ? plain[plain.size() - distance] : '\0';
  };
  {
    FixedBlockWriter f(w, false);
    f.Literal('s');
    plain += 's';
    match(f, 258, 32768);
    while (plain.size() < 600000) {
      if (next(3) == 0) {
        const char c = static_cast<char>(next(256));
        f.Literal(static_cast<uint8_t>(c));
        plain += c;
        continue;
      }
      const unsigned distance = next(4) == 0 ? 1 + next(32768) : distances[next(13)];
      match(f, next(4) == 0 ? 3 + next(256) : lengths[next(11)], distance);
    }
    f.End();
  }
  std::string stored;
  for (int i = 0; i < 100000; ++i) stored += static_cast<char>(next(256));
  for (size_t at = 0; at < stored.size(); at += 65535) {
    const std::string piece = stored.substr(at, 65535);
    unzip_test::StoredBlock(w, false, piece);
    plain += piece;
  }
  {
    FixedBlockWriter f(w, true);
    for (int i = 0; i < 300; ++i) match(f, 258, 32768 - i);
    f.End();
  }
  unzip_test::ZipEntry e;
  e.name = "long.bin";
  e.method = 8;
  e.data = w.Take();
  e.plain = plain;
  const auto zip = unzip_test::BuildZip({e});
  RecordingSink sink;
  EXPECT_EQ(unzip_test::Engine().DecodeEntry(reinterpret_cast<const uint8_t*>(zip.bytes.data()), zip.bytes.size(),
                                             0, sink),
            unzip_Ok);
  ASSERT_EQ(sink.Bytes().size(), plain.size());
  EXPECT_TRUE(sink.Bytes() == plain);
  ASSERT_EQ(sink.Writes().size(), plain.size() / 32768 + 1);
  for (size_t i = 0; i + 1 < sink.Writes().size(); ++i) EXPECT_EQ(sink.Writes()[i], 32768u) << i;
  EXPECT_EQ(sink.Writes().back(), plain.size() % 32768);
}

TEST(Inflate, BrokenCodeLengthCodes) {
  auto header = [](BitWriter& w, std::vector<uint16_t> clInOrder) {
    w.Bits(1, 1);   // last block
    w.Bits(2, 2);   // dynamic
    w.Bits(0, 5);   // HLIT: 257
    w.Bits(0, 5);   // HDIST: 1
    w.Bits(static_cast<uint32_t>(clInOrder.size() - 4), 4);  // HCLEN
    for (uint16_t l : clInOrder) w.Bits(l, 3);
  };
  {
    BitWriter w;
    header(w, {0, 0, 0, 0});  // every code-length length zero: no code at all
    w.Bits(0, 16);
    EXPECT_EQ(Inflate(w.Take(), "").code, unzip_ZipFileError);
  }
  {
    BitWriter w;
    header(w, {1, 1, 1, 0});  // 16, 17, 18 with one bit each: over-subscribed
    w.Bits(0, 16);
    EXPECT_EQ(Inflate(w.Take(), "").code, unzip_ZipFileError);
  }
  {
    BitWriter w;
    header(w, {2, 2, 2, 0});  // three codes of two bits: incomplete
    w.Bits(0, 16);
    EXPECT_EQ(Inflate(w.Take(), "").code, unzip_ZipFileError);
  }
  {
    // One code of one bit (symbol 18): complete by rule, but its missing code '1' is bad data.
    BitWriter w;
    header(w, {0, 0, 1, 0});
    w.Bits(1, 1);
    w.Bits(0, 16);
    EXPECT_EQ(Inflate(w.Take(), "").code, unzip_ZipFileError);
  }
}

TEST(Inflate, InputThatEndsEarlyGives3AndNoFile) {
  // A stored block that promises 3000 bytes; the entry's data (and the archive) stop after 10.
  BitWriter w;
  w.Bits(1, 1);
  w.Bits(0, 2);
  w.AlignToByte();
  w.Bits(3000, 16);
  w.Bits(~3000u & 0xFFFF, 16);
  std::string stream = w.Take() + std::string(10, 'x');
  Outcome o = Inflate(stream, std::string(3000, 'x'));
  EXPECT_EQ(o.code, unzip_ReadError);
  EXPECT_EQ(o.content, "<missing>");

  // Fixed-code data cut in the middle: decoding runs into the directory bytes and then out of input.
  std::string plain;
  for (int i = 0; i < 20000; ++i) plain += static_cast<char>(i * 31 % 253);
  std::string full = unzip_test::DeflateFixed(plain);
  o = Inflate(full.substr(0, full.size() / 2), plain);
  EXPECT_NE(o.code, unzip_Ok);
  EXPECT_EQ(o.content, "<missing>");
}

}  // namespace
}  // namespace unzip
