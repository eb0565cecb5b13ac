// Natively there is no version API: the version resource is taken from the PE file's resource section.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/version_block.h"
#include "platform/version_info.h"

namespace platform {
namespace {

constexpr uint32_t kResourceTypeVersion = 16;

uint32_t U16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8);
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

struct Section {
  uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// File offset of an RVA, or SIZE_MAX when no section holds it.
size_t RvaToOffset(const std::vector<Section>& sections, uint32_t rva) {
  for (const Section& s : sections) {
    uint32_t size = s.virtualSize ? s.virtualSize : s.rawSize;
    if (rva >= s.virtualAddress && rva - s.virtualAddress < size && rva - s.virtualAddress < s.rawSize)
      return size_t{s.rawOffset} + (rva - s.virtualAddress);
  }
  return SIZE_MAX;
}

// The entry of a resource directory with that id (any entry when id is 0); returns its OffsetToData.
bool DirectoryEntry(const std::string& b, size_t dir, uint32_t id, uint32_t& target) {
  if (dir + 16 > b.size()) return false;
  size_t count = U16(b, dir + 12) + U16(b, dir + 14);
  for (size_t i = 0; i < count; ++i) {
    size_t e = dir + 16 + i * 8;
    if (e + 8 > b.size()) return false;
    uint32_t name = U32(b, e);
    if (id == 0 || name == id) {
      target = U32(b, e + 4);
      return true;
    }
  }
  return false;
}

bool ExtractVersionBlock(const std::string& b, std::vector<uint8_t>& out) {
  if (b.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return false;
  size_t pe = U32(b, 0x3C);
  if (pe > b.size() || b.size() - pe < 24 || b.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return false;
  size_t sectionCount = U16(b, pe + 6);
  size_t optionalSize = U16(b, pe + 20);
  size_t optional = pe + 24;
  if (optional + optionalSize > b.size() || optionalSize < 2) return false;
  uint32_t magic = U16(b, optional);
  size_t countAt = magic == 0x20b ? 108 : 92, dirsAt = magic == 0x20b ? 112 : 96;
  if (magic != 0x10b && magic != 0x20b) return false;
  if (countAt + 4 > optionalSize || U32(b, optional + countAt) < 3 || dirsAt + 3 * 8 > optionalSize) return false;
  uint32_t resourceRva = U32(b, optional + dirsAt + 2 * 8);
  if (resourceRva == 0) return false;

  std::vector<Section> sections;
  size_t table = optional + optionalSize;
  for (size_t i = 0; i < sectionCount; ++i) {
    size_t s = table + i * 40;
    if (s + 40 > b.size()) return false;
    sections.push_back({U32(b, s + 12), U32(b, s + 8), U32(b, s + 20), U32(b, s + 16)});
  }
  size_t root = RvaToOffset(sections, resourceRva);
  if (root == SIZE_MAX) return false;

  // Three levels: type, name, language; the first name and the first language are taken.
  uint32_t entry = 0;
  size_t dir = root;
  const uint32_t ids[3] = {kResourceTypeVersion, 0, 0};
  for (uint32_t id : ids) {
    if (!DirectoryEntry(b, dir, id, entry)) return false;
    size_t next = root + (entry & 0x7FFFFFFF);
    if (next >= b.size()) return false;
    dir = next;
    if ((entry & 0x80000000) == 0) break;
  }
  if (entry & 0x80000000) return false;
  if (dir + 8 > b.size()) return false;
  size_t data = RvaToOffset(sections, U32(b, dir));
  size_t size = U32(b, dir + 4);
  if (data == SIZE_MAX || data > b.size() || b.size() - data < size || size == 0) return false;
  out.assign(b.begin() + static_cast<std::ptrdiff_t>(data), b.begin() + static_cast<std::ptrdiff_t>(data + size));
  return true;
}

}  // namespace

bool VersionResource::Load(const std::string& path) {
  data_.clear();
  std::string content;
  if (!ReadWholeFile(path, content)) return false;
  return ExtractVersionBlock(content, data_);
}

std::vector<uint32_t> VersionResource::Translations() const { return VersionBlockTranslations(data_); }

bool VersionResource::QueryString(const std::string& block, const std::string& name, std::string& value) const {
  return VersionBlockString(data_, block, name, value);
}

}  // namespace platform
