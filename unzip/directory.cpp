/*
 * Finds a ZIP archive's end of central directory record by scanning back from the file's end, then
 * walks the central directory record by record, filling an EntrySearch each time. A directory
 * under kStreamingBufferSize bytes is read whole into the search's buffer. A larger one is read
 * through a 64000-byte buffer refilled from the still open source, which the search then needs and
 * may own. FindFirstEntry must come first; FindNextEntry and ReadCentralEntry then advance
 * Position, and any result but Found closes the search. ListArchiveEntries and ListedArchive run a
 * whole search once to collect names and local header offsets.
 */
#include "unzip/directory.h"

#include <cstring>

#include "platform/text.h"
#include "unzip/folder_cache.h"

namespace unzip {
namespace {

constexpr int kEndRecordSize = 22;
constexpr int kCentralHeaderSize = 46;
constexpr long long kClassicMaxEntries = 65535;
constexpr long long kSearchWindow = 4096;
const uint8_t kLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};
const uint8_t kCentralSignature[4] = {0x50, 0x4B, 0x01, 0x02};
const uint8_t kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t{Get16(p + 2)} << 16; }
bool Is(const uint8_t* p, const uint8_t (&signature)[4]) { return std::memcmp(p, signature, 4) == 0; }

// Offset of the end record nearest the end of the file, searched backwards in overlapping windows;
// -1 when there is none or a read fails.
long long FindEndRecord(ByteSource& file, long long size, uint32_t& directoryOffset) {
  const long long windowSize = size < kSearchWindow ? size : kSearchWindow;
  uint8_t window[kSearchWindow];
  long long start = size - windowSize;
  for (;;) {
    if (!file.Seek(start) || file.Read(window, static_cast<size_t>(windowSize)) != windowSize) return -1;
    // Scans backwards from the last offset where a whole 22-byte record still fits in the window,
    // so the record nearest the end wins.
    for (long long o = windowSize - kEndRecordSize; o >= 0; --o) {
      if (Is(window + o, kEndSignature)) {
        directoryOffset = Get32(window + o + 16);
        return start + o;
      }
    }
    if (start == 0) return -1;
    // Consecutive windows overlap by 22 bytes, so a record split between two is whole in one of
    // them. A 10000-byte file is searched at 5904, then 1830, then 0. A file under 22 bytes scans
    // nothing and returns -1 at start 0.
    start -= windowSize - kEndRecordSize;
    if (start < 0) start = 0;
  }
}

// The rules of a path before its content is read: a name with a dot that is no folder. trimmed: the
// path without a trailing backslash.
bool MayNameArchive(const std::string& path, std::string& trimmed) {
  if (path.find('.') == std::string::npos) return false;
  trimmed = path;
  if (!trimmed.empty() && trimmed.back() == '\\') trimmed.pop_back();
  // A folder is not an archive. (Asked without making it the current folder.)
  return !platform::DirectoryExists(trimmed);
}

}  // namespace

bool IsZipArchive(const std::string& path) {
  std::string trimmed;
  if (!MayNameArchive(path, trimmed)) return false;
  FileSource file;
  if (!file.Open(trimmed)) return false;
  return IsZipArchive(file);
}

bool IsZipArchive(ByteSource& file) {
  if (!file.Seek(0)) return false;
  uint8_t head[10] = {};
  long long got = file.Read(head, sizeof head);
  if (got == 10 && Is(head, kLocalSignature)) return true;
  if (got > 2 && head[0] == 'M' && head[1] == 'Z') {
    // A self-extracting archive: the ZIP data follows the MS-DOS program image.
    long long pages = Get16(head + 4), lastPageBytes = Get16(head + 2);
    // Pages count 512 bytes each; the last holds lastPageBytes, or a full 512 when that is 0. So 3
    // pages and 100 give 1124, and 3 pages and 0 give 1536.
    long long imageEnd = (pages - 1) * 512 + lastPageBytes + (lastPageBytes == 0 ? 512 : 0);
    if (imageEnd <= 0 || !file.Seek(imageEnd)) return false;
    uint8_t next[10] = {};
    long long n = file.Read(next, sizeof next);
    // The local header signature is accepted at the image end or one byte after it.
    return n >= 4 && (Is(next, kLocalSignature) || Is(next + 1, kLocalSignature));
  }
  return false;
}

SearchResult FindFirstEntry(const std::string& archivePath, EntrySearch& search) {
  CloseEntrySearch(search);
  auto file = std::make_unique<FileSource>();
  if (!file->Open(archivePath)) return SearchResult::Unreadable;
  const SearchResult result = FindFirstEntry(*file, search);
  // Only a streaming search keeps reading the file, so only then does it take ownership; otherwise
  // the directory is already buffered and the file closes here.
  if (search.Archive) search.OwnedArchive = std::move(file);
  return result;
}

SearchResult FindFirstEntry(ByteSource& file, EntrySearch& search) {
  CloseEntrySearch(search);
  long long size = file.Size();
  if (size <= 0) return SearchResult::Unreadable;
  uint32_t directoryOffset = 0;
  long long endRecord = FindEndRecord(file, size, directoryOffset);
  if (endRecord < 0) return SearchResult::Unreadable;
  // An end record this early leaves no room for even one central header before it.
  if (endRecord < kCentralHeaderSize) return SearchResult::EndRecordTooEarly;

  // Spans from the directory start through the end record's 4-byte signature, which
  // ReadCentralEntry reads as End. A directory at 900 and an end record at 1000 give 104 bytes.
  uint32_t bytes = static_cast<uint32_t>(endRecord) - directoryOffset + 4;
  bool streaming = bytes >= kStreamingBufferSize;
  search.BufferSize = streaming ? kStreamingBufferSize : static_cast<uint16_t>(bytes);
  search.Buffer.reset(new uint8_t[search.BufferSize]);
  if (!file.Seek(directoryOffset) || file.Read(search.Buffer.get(), search.BufferSize) != search.BufferSize) {
    search.Buffer.reset();
    return SearchResult::Unreadable;
  }
  search.Held = search.BufferSize;
  if (streaming) search.Archive = &file;
  search.Position = 0;
  const SearchResult result = ReadCentralEntry(search);
  if (result != SearchResult::Found) CloseEntrySearch(search);
  return result;
}

SearchResult ReadCentralEntry(EntrySearch& search) {
  uint8_t* buffer = search.Buffer.get();
  if (!buffer) return SearchResult::End;
  // Whether a whole record (fixed part plus name, extra field and comment) lies within the held
  // bytes from this position.
  auto fitsAt = [&](unsigned position) {
    unsigned remaining = search.Held - position;
    if (remaining < kCentralHeaderSize) return false;
    const uint8_t* r = buffer + position;
    return kCentralHeaderSize + Get16(r + 28) + Get16(r + 30) + Get16(r + 32) <= static_cast<int>(remaining);
  };
  // In streaming mode a record cut off by the buffer's end is moved to the front and the rest
  // refilled from the source's current position. That position is just after the previous read, so
  // nothing may move it between calls.
  if (search.BufferSize == kStreamingBufferSize && !fitsAt(search.Position)) {
    unsigned keep = search.Held - search.Position;
    std::memmove(buffer, buffer + search.Position, keep);
    long long got = search.Archive->Read(buffer + keep, kStreamingBufferSize - keep);
    if (got < 0) return SearchResult::End;
    search.Held = static_cast<uint16_t>(keep + got);
    search.Position = 0;
  }
  const unsigned remaining = search.Held - search.Position;
  const uint8_t* r = buffer + search.Position;
  if (remaining >= 4 && Is(r, kEndSignature)) return SearchResult::End;
  // A record that still does not fit, or lacks the central signature, ends the search as End, not
  // as an error.
  if (remaining < 4 || !fitsAt(search.Position) || !Is(r, kCentralSignature)) return SearchResult::End;

  const uint16_t nameLength = Get16(r + 28);
  search.Flags = Get16(r + 8);
  search.Method = Get16(r + 10);
  search.DateTime = Get32(r + 12);
  search.Crc = Get32(r + 16);
  search.CompressedSize = static_cast<int32_t>(Get32(r + 20));
  search.UncompressedSize = static_cast<int32_t>(Get32(r + 24));
  // Byte 5 is the high byte of version made by, the host system, where 0 is MS-DOS; byte 38 is the
  // low byte of the external attributes.
  search.Attributes = r[5] == 0 ? r[38] : 0;
  search.HeaderOffset = static_cast<int32_t>(Get32(r + 42));

  std::string ansi(reinterpret_cast<const char*>(r + kCentralHeaderSize), nameLength);
  ansi = ansi.substr(0, ansi.find('\0'));
  if (ansi.size() > kMaxEntryNameBytes) ansi.resize(kMaxEntryNameBytes);
  for (char& ch : ansi)
    if (ch == '/') ch = '\\';
  search.Name = platform::AnsiToUtf8(ansi);
  search.NameBytes = ansi.size();

  // Advances by the stored name length, not the cut one, so truncating a name never misaligns the
  // next record.
  search.Position = static_cast<uint16_t>(search.Position + kCentralHeaderSize + nameLength + Get16(r + 30) +
                                          Get16(r + 32));
  return SearchResult::Found;
}

SearchResult FindNextEntry(EntrySearch& search) {
  if (!search.Buffer) return SearchResult::Closed;
  const SearchResult result = ReadCentralEntry(search);
  if (result != SearchResult::Found) CloseEntrySearch(search);
  return result;
}

void CloseEntrySearch(EntrySearch& search) {
  search.Buffer.reset();
  search.Archive = nullptr;
  search.OwnedArchive.reset();
  search.Held = 0;
}

SearchResult ListArchiveEntries(const std::string& archivePath, EntryList& list) {
  if (!IsZipArchive(archivePath)) return SearchResult::Unreadable;
  FileSource archive;
  if (!archive.Open(archivePath)) return SearchResult::Unreadable;
  return ListArchiveEntries(archive, list);
}

SearchResult ListArchiveEntries(ByteSource& archive, EntryList& list) {
  if (!IsZipArchive(archive)) return SearchResult::Unreadable;
  // Room for as many entries as the archive could hold (up to the classic limit), taken at once: the
  // pages no entry reaches cost no memory, and no growth holds two copies of a long list.
  const long long mostEntries = archive.Size() / kCentralHeaderSize;
  // For example, a 1,000,000-byte archive reserves 21739 more items.
  if (mostEntries > 0)
    list.reserve(list.size() + static_cast<size_t>(mostEntries < kClassicMaxEntries ? mostEntries : kClassicMaxEntries));
  EntrySearch search;
  SearchResult result = FindFirstEntry(archive, search);
  while (result == SearchResult::Found) {
    list.push_back({search.Name, search.HeaderOffset, static_cast<uint32_t>(search.NameBytes)});
    result = FindNextEntry(search);
    // End after at least one entry means the directory was listed whole. End at the first entry
    // leaves the loop and is returned as is.
    if (result == SearchResult::End) return SearchResult::Found;
  }
  CloseEntrySearch(search);
  return result;
}

SearchResult ListedArchive::Open(const std::string& archivePath) {
  entries_.clear();
  source_.Close();
  std::string trimmed;
  if (!MayNameArchive(archivePath, trimmed) || !source_.Open(Anchored(archivePath))) return SearchResult::Unreadable;
  const SearchResult result = ListArchiveEntries(source_, entries_);
  // Nothing stays listed after a failure, unlike ListArchiveEntries, which keeps what it appended.
  if (result != SearchResult::Found) entries_.clear();
  return result;
}

}  // namespace unzip
