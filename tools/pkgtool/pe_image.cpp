/*
 * Finds a PE image's header offsets in memory and uses them to strip, re-append and checksum the
 * parts that lie after the sections. ReadLayout checks the DOS and PE headers and locates the
 * symbol fields, the checksum, the security directory entry and the end of the section data; every
 * public function calls it first. DetachTail truncates a trailing certificate table and then a
 * trailing symbol table, zeroing the header fields that named them. AttachTail appends the saved
 * symbols at the new end and sets the checksum last.
 */
#include "tools/pkgtool/pe_image.h"

#include <algorithm>
#include <cstdint>

namespace pkgtool {
namespace {

constexpr size_t kSymbolSize = 18;
constexpr size_t kSectionHeaderSize = 40;
constexpr unsigned kSecurityDirectory = 4;
// Signing tools pad what they append to a multiple of 8 bytes.
constexpr size_t kSignaturePadding = 8;

// Little-endian reads and writes with no bounds check; callers must already know that at+3 lies
// inside the string.
uint32_t Read32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
uint16_t Read16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
void Write32(std::string& s, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(value >> (8 * i));
}

struct Layout {
  size_t pointerToSymbols = 0;  // offsets of the file header's fields
  size_t numberOfSymbols = 0;
  size_t checksum = 0;
  size_t securityEntry = 0;  // offset of data directory 4; 0 when the optional header has none
  size_t sectionsEnd = 0;    // end of the headers and of the last section's raw data
};

// The error is set up front so each early return reports it, and it is cleared only on success.
bool ReadLayout(const std::string& image, Layout& layout, std::string& error) {
  error = "not a Windows program (PE)";
  if (image.size() < 0x40 || image.compare(0, 2, "MZ") != 0) return false;
  const size_t pe = Read32(image, 0x3C);
  // The PE header offset is at 0x3C; 24 bytes cover the signature and the 20-byte file header.
  if (pe > image.size() || image.size() - pe < 24 || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return false;
  const size_t sections = Read16(image, pe + 6);
  const size_t optionalSize = Read16(image, pe + 20);
  const size_t optional = pe + 24;
  // 96 bytes is the PE32 optional header up to its data directories.
  if (image.size() - optional < optionalSize || optionalSize < 96) return false;
  size_t directories = 0, directoryCount = 0;
  // The magic is 0x10B for PE32, whose directory count is at 92 and directories at 96, or 0x20B
  // for PE32+, at 108 and 112.
  switch (Read16(image, optional)) {
    case 0x10B:
      directories = optional + 96;
      directoryCount = Read32(image, optional + 92);
      break;
    case 0x20B:
      if (optionalSize < 112) return false;
      directories = optional + 112;
      directoryCount = Read32(image, optional + 108);
      break;
    default:
      return false;
  }
  // Only directories that fit inside the declared optional header count; for example, a PE32
  // optionalSize of 224 gives (224-96)/8 = 16.
  directoryCount = std::min(directoryCount, (optional + optionalSize - directories) / 8);
  const size_t table = optional + optionalSize;
  // Dividing instead of multiplying sections by 40 keeps the check from overflowing.
  if ((image.size() - table) / kSectionHeaderSize < sections) return false;
  layout.pointerToSymbols = pe + 12;
  layout.numberOfSymbols = pe + 16;
  layout.checksum = optional + 64;
  layout.securityEntry = directoryCount > kSecurityDirectory ? directories + 8 * kSecurityDirectory : 0;
  // SizeOfHeaders (optional+60) or the end of the section table, whichever is larger, is where
  // section data can start ending.
  layout.sectionsEnd = std::max<size_t>(Read32(image, optional + 60), table + sections * kSectionHeaderSize);
  for (size_t i = 0; i < sections; ++i) {
    const size_t header = table + i * kSectionHeaderSize;
    const size_t rawSize = Read32(image, header + 16), rawPointer = Read32(image, header + 20);
    if (rawSize == 0) continue;
    if (rawPointer > image.size() || image.size() - rawPointer < rawSize) {
      error = "a section of the program lies outside the file";
      return false;
    }
    layout.sectionsEnd = std::max(layout.sectionsEnd, rawPointer + rawSize);
  }
  error.clear();
  return true;
}

// True when fewer than 8 bytes remain after from and all of them are zero; from must not exceed
// the size.
bool OnlyPadding(const std::string& image, size_t from) {
  return image.size() - from < kSignaturePadding &&
         std::all_of(image.begin() + static_cast<std::ptrdiff_t>(from), image.end(), [](char c) { return c == 0; });
}

}  // namespace

bool DetachTail(std::string& image, PeTail& tail, std::string& error) {
  Layout layout;
  if (!ReadLayout(image, layout, error)) return false;
  if (layout.securityEntry) {
    // This entry holds a file offset, not an RVA. The table must start after the section data and
    // run exactly to the end of the file.
    const size_t at = Read32(image, layout.securityEntry), size = Read32(image, layout.securityEntry + 4);
    if (at != 0 || size != 0) {
      if (at < layout.sectionsEnd || at > image.size() || image.size() - at != size) {
        error = "the program's signature is not at its end";
        return false;
      }
      image.resize(at);
      Write32(image, layout.securityEntry, 0);
      Write32(image, layout.securityEntry + 4, 0);
    }
  }
  // The tail is reset so that an image without symbols never carries stale ones back.
  tail = PeTail();
  const size_t at = Read32(image, layout.pointerToSymbols);
  if (at == 0) return true;
  const size_t count = Read32(image, layout.numberOfSymbols);
  // The string table follows the symbols directly, and its first 4 bytes give its size including
  // themselves; for example, 10 symbols at 0x5000 put it at 0x50B4.
  const size_t strings = at + count * kSymbolSize;
  // Bounding count first keeps count*18 from overflowing before it is added to at.
  if (at < layout.sectionsEnd || count > image.size() / kSymbolSize || strings > image.size() ||
      image.size() - strings < 4 || Read32(image, strings) < 4 || image.size() - strings < Read32(image, strings) ||
      !OnlyPadding(image, strings + Read32(image, strings))) {
    error = "the program's symbol table is not at its end";
    return false;
  }
  // The tail keeps the symbols and the string table but drops the zero padding after them.
  tail.symbols = image.substr(at, strings + Read32(image, strings) - at);
  tail.symbolCount = static_cast<uint32_t>(count);
  image.resize(at);
  Write32(image, layout.pointerToSymbols, 0);
  Write32(image, layout.numberOfSymbols, 0);
  return true;
}

bool AttachTail(std::string& image, const PeTail& tail, std::string& error) {
  Layout layout;
  if (!ReadLayout(image, layout, error)) return false;
  if (!tail.symbols.empty()) {
    // The symbols go at the current end, after whatever section data the resource update left.
    Write32(image, layout.pointerToSymbols, static_cast<uint32_t>(image.size()));
    Write32(image, layout.numberOfSymbols, tail.symbolCount);
    image += tail.symbols;
  }
  // The checksum comes after every other change because it covers the whole image.
  Write32(image, layout.checksum, PeChecksum(image));
  return true;
}

bool HasSignature(const std::string& image) {
  Layout layout;
  std::string error;
  return ReadLayout(image, layout, error) && layout.securityEntry && Read32(image, layout.securityEntry + 4) != 0;
}

// Adds the 16-bit little-endian words, skipping the checksum's two words, folds the carry each
// step, adds an odd last byte alone and finally adds the file length; for example, 0x12345 folds
// to 0x2346. Returns 0 when the image is not a PE.
unsigned PeChecksum(const std::string& image) {
  Layout layout;
  std::string error;
  if (!ReadLayout(image, layout, error)) return 0;
  uint64_t sum = 0;
  for (size_t at = 0; at < image.size(); at += 2) {
    if (at == layout.checksum || at == layout.checksum + 2) continue;
    sum += at + 1 < image.size() ? Read16(image, at) : static_cast<unsigned char>(image[at]);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<unsigned>(sum + image.size());
}

}  // namespace pkgtool
