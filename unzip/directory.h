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

// What a step of a directory search came to. A failure's number is the one its message prints
// ("Chyba číslo <n> v "ZIP" souboru !", ErrorNumber); the search is closed after anything but Found.
enum class SearchResult : int32_t {
  Found = 0,              // the record holds the next entry
  End = 1,                // no further entry
  Unreadable = -1,        // cannot open or read the archive, or no end of central directory record
  EndRecordTooEarly = -2,  // FindFirstEntry: the end record lies within the first 46 bytes
  Closed = -2,            // FindNextEntry: the search was closed before
};
constexpr int32_t ErrorNumber(SearchResult result) { return static_cast<int32_t>(result); }

bool IsZipArchive(const std::string& path);
// The same test of the content alone (the path's rules aside); leaves the source's position anywhere.
bool IsZipArchive(ByteSource& archive);
// Found, End (no entry), Unreadable or EndRecordTooEarly.
SearchResult FindFirstEntry(const std::string& archivePath, EntrySearch& search);
// The same on an open archive, which must stay open while the search is.
SearchResult FindFirstEntry(ByteSource& archive, EntrySearch& search);
// Found, End or Closed.
SearchResult FindNextEntry(EntrySearch& search);
void CloseEntrySearch(EntrySearch& search);
// Found or End.
SearchResult ReadCentralEntry(EntrySearch& search);

// One item of an entry list: the name (backslash separators) with its local header offset attached.
struct ListedEntry {
  std::string Name;
  int32_t HeaderOffset = 0;
  uint32_t NameBytes = 0;  // as EntrySearch::NameBytes (at most kMaxEntryNameBytes)
};
using EntryList = std::vector<ListedEntry>;

// Appends the archive's entries in directory order: Found when the whole directory was listed, else
// the failure of its search, whose number the message prints: End (no first entry), Unreadable (also
// a file that is no ZIP archive, which adds nothing) or EndRecordTooEarly. Entries listed before a
// failure stay.
SearchResult ListArchiveEntries(const std::string& archivePath, EntryList& list);
SearchResult ListArchiveEntries(ByteSource& archive, EntryList& list);

// An archive opened, checked and its directory listed once, for extracting from it mask after mask.
class ListedArchive {
 public:
  // A relative path is taken against the current folder as it is now. Found when the archive is open
  // and listed; else as ListArchiveEntries, with nothing listed.
  SearchResult Open(const std::string& archivePath);
  ByteSource& Source() { return source_; }
  const EntryList& Entries() const { return entries_; }

 private:
  FileSource source_;
  EntryList entries_;
};

}  // namespace unzip
