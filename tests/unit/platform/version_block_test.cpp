// The version block walker on blocks laid out field by field, and on every truncation of one.
#include "platform/version_block.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Builds VS_VERSIONINFO nodes: wLength, wValueLength, wType, UTF-16 key, padding, value, children.
class Node {
 public:
  // Writes the header with zero in both length words, then the key as UTF-16 units with a zero
  // terminator, then pads to a multiple of four so the value starts aligned.
  Node(const std::u16string& key, uint16_t type) {
    Word(0);  // wLength, patched in Bytes()
    Word(0);  // wValueLength
    Word(type);
    for (char16_t c : key) Word(c);
    Word(0);
    Align();
  }
  Node& TextValue(const std::u16string& text) {
    valueLength_ = static_cast<uint16_t>(text.size() + 1);  // characters with the zero
    for (char16_t c : text) Word(c);
    Word(0);
    Align();
    return *this;
  }
  Node& BinaryValue(const std::vector<uint8_t>& bytes) {
    valueLength_ = static_cast<uint16_t>(bytes.size());
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    Align();
    return *this;
  }
  // The child's bytes are copied now, so finish a child before adding it. Later changes to it
  // never reach the parent.
  Node& Child(const Node& child) {
    std::vector<uint8_t> b = child.Bytes();
    data_.insert(data_.end(), b.begin(), b.end());
    Align();
    return *this;
  }
  // Patches the little-endian wLength (the whole node with padding and children) and wValueLength
  // into the first four bytes. A node over 65535 bytes would lose its high bits.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b = data_;
    b[0] = static_cast<uint8_t>(b.size());
    b[1] = static_cast<uint8_t>(b.size() >> 8);
    b[2] = static_cast<uint8_t>(valueLength_);
    b[3] = static_cast<uint8_t>(valueLength_ >> 8);
    return b;
  }

 private:
  void Word(uint16_t w) {
    data_.push_back(static_cast<uint8_t>(w));
    data_.push_back(static_cast<uint8_t>(w >> 8));
  }
  void Align() {
    while (data_.size() % 4) data_.push_back(0);
  }
  std::vector<uint8_t> data_;
  uint16_t valueLength_ = 0;
};

std::vector<uint8_t> SampleBlock() {
  Node root(u"VS_VERSION_INFO", 0);
  root.BinaryValue(std::vector<uint8_t>(52, 0));  // VS_FIXEDFILEINFO, not read
  Node table(u"040504e2", 1);                    // lower-case hex digits: keys match without case
  table.Child(Node(u"FileVersion", 1).TextValue(u"2.2.0.1"));
  table.Child(Node(u"Comments", 1).TextValue(u"Žluťoučký kůň"));
  // wValueLength stays 0 here, and the lookup still succeeds with an empty value.
  table.Child(Node(u"PrivateBuild", 1));  // a string without a value
  Node strings(u"StringFileInfo", 1);
  strings.Child(table);
  Node translation(u"Translation", 0);
  // Two language/code-page word pairs. Read as one little-endian 32-bit value, 05 04 E2 04 gives
  // 0x04E20405: the code page in the high half.
  translation.BinaryValue({0x05, 0x04, 0xE2, 0x04, 0x09, 0x04, 0xB0, 0x04});
  Node vars(u"VarFileInfo", 1);
  vars.Child(translation);
  root.Child(strings).Child(vars);
  return root.Bytes();
}

TEST(VersionBlock, TranslationsAndStrings) {
  const std::vector<uint8_t> block = SampleBlock();
  EXPECT_EQ(VersionBlockTranslations(block), (std::vector<uint32_t>{0x04E20405, 0x04B00409}));
  std::string value;
  ASSERT_TRUE(VersionBlockString(block, "040504E2", "FileVersion", value));
  EXPECT_EQ(value, "2.2.0.1");
  ASSERT_TRUE(VersionBlockString(block, "040504E2", "Comments", value));
  EXPECT_EQ(value, "Žluťoučký kůň");
  ASSERT_TRUE(VersionBlockString(block, "040504E2", "PrivateBuild", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(VersionBlockString(block, "040504E2", "SpecialBuild", value));
  // The translation is listed but has no string table of its own, so the lookup fails.
  EXPECT_FALSE(VersionBlockString(block, "040904B0", "FileVersion", value));
}

TEST(VersionBlock, TruncatedOrDamagedBlocksAreRefusedSafely) {
  const std::vector<uint8_t> block = SampleBlock();
  // Every proper prefix, from the empty block up to one byte short.
  for (size_t size = 0; size < block.size(); ++size) {
    std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
    std::string value;
    // The result is ignored; the call only has to stay within the cut bytes.
    VersionBlockTranslations(cut);
    // A cut block may yield nothing, but any value it does yield must be the right one.
    EXPECT_FALSE(VersionBlockString(cut, "040504E2", "FileVersion", value) && value != "2.2.0.1") << size;
  }
  std::vector<uint8_t> damaged = block;
  // wLength 0xFFFF claims more bytes than the block holds, so the root itself must be refused.
  damaged[0] = 0xFF;  // length beyond the block
  damaged[1] = 0xFF;
  std::string value;
  EXPECT_FALSE(VersionBlockString(damaged, "040504E2", "FileVersion", value));
  EXPECT_TRUE(VersionBlockTranslations(damaged).empty());
}

}  // namespace
}  // namespace platform
