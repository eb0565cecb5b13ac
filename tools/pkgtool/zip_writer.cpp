/*
 * Builds a ZIP archive in memory in one pass over the entries. Each entry adds a local header, its
 * name and its data to archive, and adds a central directory record to directory that points back
 * at that header's offset. After the last entry the directory is appended and closed by the end
 * record, which gives its size and offset. Numbers are little-endian, with sizes and offsets
 * written as 32 bits and counts as 16. The general flags stay 0, which leaves the names marked as
 * not UTF-8.
 */
#include "tools/pkgtool/zip_writer.h"

#include <cstdint>

#include "platform/text.h"
#include "tools/pkgtool/deflate_encoder.h"
#include "unzip/crc32.h"

namespace zipwriter {
namespace {

void Put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

uint16_t DosTime(const platform::LocalTime& t) {
  // Seconds are kept in two-second steps: 14:30:10 gives (14<<11)|(30<<5)|5 = 29637.
  return static_cast<uint16_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
}
uint16_t DosDate(const platform::LocalTime& t) {
  // Years before 1980, the format's first year, are written as 1980.
  const int year = t.year < 1980 ? 0 : t.year - 1980;
  return static_cast<uint16_t>((year << 9) | (t.month << 5) | t.day);
}

}  // namespace

std::string BuildZip(const std::vector<Entry>& entries) {
  std::string archive, directory;
  for (const Entry& entry : entries) {
    std::string name = platform::Utf8ToAnsi(entry.name);
    for (char& c : name)
      if (c == '\\') c = '/';
    uint32_t crc = unzip::Crc32Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(entry.data.data()), entry.data.size());
    // The CRC-32 starts from all ones and is inverted at the end, which is how ZIP stores it.
    crc ^= 0xFFFFFFFFu;
    std::string packed;
    uint16_t method = 0;
    if (entry.deflate) {
      packed = DeflateRaw(entry.data);
      method = 8;
      // Deflated data that is no smaller than the input falls back to method 0 with the raw bytes.
      if (packed.size() >= entry.data.size()) method = 0;
    }
    if (method == 0) packed = entry.data;
    // This is the offset of the entry's local header, which the directory record at the end refers
    // to.
    const uint32_t offset = static_cast<uint32_t>(archive.size());
    const uint16_t time = DosTime(entry.time), date = DosDate(entry.time);

    Put32(archive, 0x04034B50);
    Put16(archive, 20);  // version needed: 2.0
    Put16(archive, 0);   // flags
    Put16(archive, method);
    Put16(archive, time);
    Put16(archive, date);
    Put32(archive, crc);
    Put32(archive, static_cast<uint32_t>(packed.size()));
    Put32(archive, static_cast<uint32_t>(entry.data.size()));
    Put16(archive, static_cast<uint32_t>(name.size()));
    Put16(archive, 0);  // extra field length
    archive += name;
    archive += packed;

    Put32(directory, 0x02014B50);
    Put16(directory, 20);  // made by: MS-DOS, 2.0
    Put16(directory, 20);
    Put16(directory, 0);
    Put16(directory, method);
    Put16(directory, time);
    Put16(directory, date);
    Put32(directory, crc);
    Put32(directory, static_cast<uint32_t>(packed.size()));
    Put32(directory, static_cast<uint32_t>(entry.data.size()));
    Put16(directory, static_cast<uint32_t>(name.size()));
    Put16(directory, 0);     // extra field length
    Put16(directory, 0);     // comment length
    Put16(directory, 0);     // disk number
    Put16(directory, 0);     // internal attributes
    Put32(directory, 0x20);  // external attributes: archive
    Put32(directory, offset);
    directory += name;
  }
  // The directory starts right after the last entry's data; the end record gives its offset and
  // size.
  const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
  archive += directory;
  Put32(archive, 0x06054B50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, static_cast<uint32_t>(entries.size()));
  Put16(archive, static_cast<uint32_t>(entries.size()));
  Put32(archive, static_cast<uint32_t>(directory.size()));
  Put32(archive, directoryOffset);
  Put16(archive, 0);  // comment length
  return archive;
}

}  // namespace zipwriter
