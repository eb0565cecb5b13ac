#include "platform/version_block.h"

#include <cstddef>

#include "platform/text.h"

namespace platform {
namespace {

// One node of the tree: wLength, wValueLength, wType, a zero-ended UTF-16 key, the value and the
// children, each part aligned to 4 bytes from the start of the block.
struct Node {
  size_t begin = 0, end = 0;  // the node's bytes
  std::u16string key;
  size_t value = 0;           // offset of the value
  size_t valueLength = 0;     // as stored: bytes for binary values, characters for text
  uint16_t type = 0;
  size_t children = 0;        // offset of the first child
};

size_t Align4(size_t offset) { return (offset + 3) & ~size_t{3}; }

uint16_t Word(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

bool ReadNode(const std::vector<uint8_t>& b, size_t at, size_t limit, Node& node) {
  if (at + 6 > limit) return false;
  size_t length = Word(b, at);
  if (length < 6 || at + length > limit) return false;
  node.begin = at;
  node.end = at + length;
  node.valueLength = Word(b, at + 2);
  node.type = Word(b, at + 4);
  node.key.clear();
  size_t p = at + 6;
  for (;; p += 2) {
    if (p + 2 > node.end) return false;
    char16_t c = Word(b, p);
    if (c == 0) break;
    node.key += c;
  }
  node.value = Align4(p + 2);
  size_t valueBytes = node.type == 1 ? node.valueLength * 2 : node.valueLength;
  node.children = Align4(node.value + valueBytes);
  if (node.value > node.end) node.value = node.end;
  if (node.children > node.end) node.children = node.end;
  return true;
}

std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

bool SameKey(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char16_t>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Finds the child named key among the children of parent.
bool Child(const std::vector<uint8_t>& b, const Node& parent, const std::u16string& key, Node& found) {
  for (size_t at = parent.children; at < parent.end;) {
    Node node;
    if (!ReadNode(b, at, parent.end, node)) return false;
    if (SameKey(node.key, key)) {
      found = node;
      return true;
    }
    at = Align4(node.end);
  }
  return false;
}

bool Root(const std::vector<uint8_t>& b, Node& root) {
  return ReadNode(b, 0, b.size(), root) && root.key == Utf16("VS_VERSION_INFO");
}

}  // namespace

std::vector<uint32_t> VersionBlockTranslations(const std::vector<uint8_t>& block) {
  std::vector<uint32_t> result;
  Node root, varFileInfo, translation;
  if (!Root(block, root) || !Child(block, root, Utf16("VarFileInfo"), varFileInfo) ||
      !Child(block, varFileInfo, Utf16("Translation"), translation))
    return result;
  size_t end = translation.value + translation.valueLength;
  if (end > translation.end) end = translation.end;
  for (size_t at = translation.value; at + 4 <= end; at += 4)
    result.push_back(Word(block, at) | (static_cast<uint32_t>(Word(block, at + 2)) << 16));
  return result;
}

bool VersionBlockString(const std::vector<uint8_t>& block, const std::string& table, const std::string& name,
                        std::string& value) {
  Node root, stringFileInfo, stringTable, entry;
  if (!Root(block, root) || !Child(block, root, Utf16("StringFileInfo"), stringFileInfo) ||
      !Child(block, stringFileInfo, Utf16(table), stringTable) || !Child(block, stringTable, Utf16(name), entry))
    return false;
  // The stored value length is unreliable across resource compilers: read up to the zero or the node's end.
  value.clear();
  for (size_t at = entry.value; at + 2 <= entry.end; at += 2) {
    uint32_t c = Word(block, at);
    if (c == 0) break;
    if (c >= 0xD800 && c < 0xDC00 && at + 4 <= entry.end) {
      uint32_t low = Word(block, at + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        at += 2;
      }
    }
    AppendUtf8(value, c);
  }
  return true;
}

}  // namespace platform
