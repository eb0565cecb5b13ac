#pragma once
// Reading a ZIP archive's central directory, one entry at a time, like a find-first/find-next search.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "unzip/byte_streams.h"

namespace unzip {

// BufferSize value that marks streaming mode: the directory is read through the buffer piece by piece.
constexpr uint16_t kStreamingBufferSize = 64000;
constexpr size_t kMaxEntryNameBytes = 259;

// A default-constructed record is a closed search.
struct EntrySearch {
  std::unique_ptr<uint8_t[]> Buffer;  // central directory bytes; null when the search is closed
  uint16_t BufferSize = 0;
  uint16_t Position = 0;              // offset in Buffer of the next record
  uint32_t DateTime = 0;              // MS-DOS time (low 16 bits) and date (high 16 bits)
  int32_t UncompressedSize = 0;
  int32_t CompressedSize = 0;
  int32_t HeaderOffset = 0;
  uint32_t Crc = 0;
  // The stored ANSI name cut at a zero byte or at 259 bytes, slashes turned into backslashes, in UTF-8.
  std::string Name;
  size_t NameBytes = 0;  // the cut name's length in the code page's bytes, as the target's limit counts
  uint16_t Method = 0;
  uint16_t Attributes = 0;            // MS-DOS attributes when made on MS-DOS, else 0
  uint16_t Flags = 0;
  // Streaming mode only: the archive being read (owned when the search opened it by its path), and
  // how many bytes of Buffer hold data (less than BufferSize after the last, short read).
  ByteSource* Archive = nullptr;
  std::unique_ptr<FileSource> OwnedArchive;
  uint16_t Held = 0;
};

bool IsZipArchive(const std::string& path);
// The same test of the content alone (the path's rules aside); leaves the source's position anywhere.
bool IsZipArchive(ByteSource& archive);
// 0 first entry found; 1 no entry; -1 cannot open or read, or no end of central directory record;
// -2 end record within the first 46 bytes.
int32_t FindFirstEntry(const std::string& archivePath, EntrySearch& search);
// The same on an open archive, which must stay open while the search is.
int32_t FindFirstEntry(ByteSource& archive, EntrySearch& search);
// 0 next entry found; 1 end of the directory; -2 the search is closed.
int32_t FindNextEntry(EntrySearch& search);
void CloseEntrySearch(EntrySearch& search);
int32_t ReadCentralEntry(EntrySearch& search);

// One item of an entry list: the name (backslash separators) with its local header offset attached.
struct ListedEntry {
  std::string Name;
  int32_t HeaderOffset = 0;
  size_t NameBytes = 0;  // as EntrySearch::NameBytes
};
using EntryList = std::vector<ListedEntry>;

// Appends the archive's entries in directory order. A file that is not an archive adds nothing;
// a damaged directory throws ArchiveError (entries already appended stay).
void ListArchiveEntries(const std::string& archivePath, EntryList& list);
void ListArchiveEntries(ByteSource& archive, EntryList& list);

}  // namespace unzip
