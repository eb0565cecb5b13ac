// Unreduce: round trips for the four factors, and hand-built streams for the escape, the longest
// length, follower indexes and distances before the start.
#include <gtest/gtest.h>

#include "legacy_encoders.h"
#include "legacy_support.h"

namespace unzip {
namespace {

using legacy_test::Extract;
using legacy_test::Outcome;

// A reduced stream whose follower sets are all empty except the ones given: every byte is 8 plain bits.
class ReduceStream {
 public:
  explicit ReduceStream(const std::vector<std::pair<uint8_t, std::string>>& sets = {}) {
    for (int b = 255; b >= 0; --b) {
      std::string followers;
      for (const auto& s : sets)
        if (s.first == b) followers = s.second;
      w_.Bits(static_cast<uint32_t>(followers.size()), 6);  // set length
      for (char c : followers) w_.Bits(static_cast<uint8_t>(c), 8);
    }
  }
  ReduceStream& Byte(uint8_t b) {
    w_.Bits(b, 8);
    return *this;
  }
  unzip_test::BitWriter& Bits() { return w_; }
  std::string Take() { return w_.Take(); }

 private:
  unzip_test::BitWriter w_;
};

TEST(Unreduce, RoundTripsForEveryFactor) {
  std::string escapes(3000, static_cast<char>(144));
  std::vector<std::string> cases = legacy_test::FixtureContents();
  cases.push_back(legacy_test::MixedData(250000, 4));
  cases.push_back(escapes);
  for (int factor = 1; factor <= 4; ++factor) {
    for (const std::string& data : cases) {
      Outcome r = Extract(static_cast<uint16_t>(factor + 1), 0, legacy_test::Reduce(data, factor), data);
      EXPECT_EQ(r.code, unzip_Ok) << factor << " " << data.size();
      EXPECT_TRUE(r.content == data) << factor << " " << data.size();
    }
  }
}

TEST(Unreduce, EscapeFollowedByZeroIsOneByte144) {
  ReduceStream s;
  s.Byte('A').Byte(144).Byte(0).Byte('B');
  Outcome r = Extract(2, 0, s.Take(), "A\x90" "B");
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content, "A\x90" "B");
}

TEST(Unreduce, LongestLengthWithFactor1Is385) {
  ReduceStream s;
  s.Byte('x').Byte(144).Byte(127).Byte(255).Byte(0);  // V: Len = L(1) = 127; 255 more; distance 1
  Outcome r = Extract(2, 0, s.Take(), std::string(386, 'x'));
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content.size(), 386u);
}

TEST(Unreduce, FollowerIndexBeyondTheSetYieldsZero) {
  ReduceStream s({{0, "abc"}});  // followers of byte 0 (also the byte before the first): 2-bit indexes
  s.Bits().Bits(0, 1);  // from the set
  s.Bits().Bits(3, 2);  // index 3 of 3 followers: byte 0
  s.Bits().Bits(0, 1);
  s.Bits().Bits(1, 2);  // 'b'
  Outcome r = Extract(2, 0, s.Take(), std::string("\0b", 2));
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content, std::string("\0b", 2));
}

TEST(Unreduce, DistanceBeforeTheStartYieldsZeros) {
  // Factor 4 reaches 4096 back: V = 0xF3 (distance high 15, Len 3), low byte 255, length 6.
  ReduceStream far;
  far.Byte('A').Byte(144).Byte(0xF3).Byte(255);
  EXPECT_EQ(Extract(5, 0, far.Take(), std::string("A\0\0\0\0\0\0", 7)).code, unzip_Ok);
  // Distance 5 from position 3, length 6: two zeros before the start, then "ABC" and the first zero.
  ReduceStream partly;
  partly.Byte('A').Byte('B').Byte('C').Byte(144).Byte(0x03).Byte(4);
  Outcome r = Extract(5, 0, partly.Take(), std::string("ABC\0\0ABC\0", 9));
  EXPECT_EQ(r.code, unzip_Ok);
  EXPECT_EQ(r.content, std::string("ABC\0\0ABC\0", 9));
}

TEST(Unreduce, CutShortFailsTheCrc) {
  const std::string data = legacy_test::MixedData(20000, 5);
  std::string stream = legacy_test::Reduce(data, 2);
  Outcome r = Extract(3, 0, stream.substr(0, stream.size() / 2), data);
  EXPECT_EQ(r.code, unzip_CrcError);
  EXPECT_EQ(r.content, "<missing>");
}

}  // namespace
}  // namespace unzip
