#include <cstring>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "unzip/decoders.h"
#include "unzip/extractor.h"
#include "unzip/extractor_buffers.h"

namespace unzip {

struct Extractor::LocalHeader {
  uint16_t method = 0;
  uint32_t dosDateTime = 0;
  uint32_t expectedCrc = 0;
};

namespace {

constexpr uint32_t kStaleInUseMs = 30000;
constexpr size_t kMaxTargetPathBytes = 259;  // the target path buffer holds 260 bytes with its terminator
constexpr int kLocalHeaderSize = 30;
constexpr size_t kHeaderReadAhead = 4096;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr int kTemporaryNameAttempts = 100;
using platform::kFolderAttribute;
using platform::kNoAttributes;
using platform::kReadOnlyAttribute;

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t{Get16(p + 2)} << 16; }

bool EndsWithBackslash(const std::string& s) { return !s.empty() && s.back() == '\\'; }

// Enters every folder of the path in turn, creating the missing ones, and stays in the deepest one
// entered. A drive that cannot be entered ends the walk, so nothing is created in an unrelated folder.
void WalkFolders(const std::string& path) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    size_t end = path.find('\\', begin);
    parts.push_back(path.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  size_t first = 0;
  if (parts[0].size() >= 2 && parts[0][1] == ':') {
    if (!platform::SetCurrentFolder(parts[0].substr(0, 2) + "\\")) return;
    first = 1;
  } else if (parts[0].empty() && parts.size() > 1 && !parts[1].empty()) {
    // "\dir\...": the root of the current drive (a UNC path, "\\server", is not walked).
    if (!platform::SetCurrentFolder("\\")) return;
    first = 1;
  }
  for (size_t i = first; i + 1 < parts.size(); ++i) {
    if (platform::SetCurrentFolder(parts[i])) continue;
    if (!platform::CreateFolder(parts[i]) || !platform::SetCurrentFolder(parts[i])) return;
  }
}

// Creates an empty temporary file beside the target, where it can later take the target's place in one
// step; leaves the system's error in the file when it cannot.
bool CreateTemporary(const std::string& target, platform::File& file, std::string& temporary) {
  const std::string folder = target.substr(0, target.find_last_of("\\:") + 1);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = folder + platform::TemporaryFileName("~zu");
    if (file.Open(temporary, platform::File::Mode::CreateNew)) return true;
    const uint32_t code = file.LastError().code;
    if (code != platform::kErrorFileExists && code != platform::kErrorAlreadyExists) return false;
  }
  return false;
}

platform::LocalTime DosTime(uint32_t dosDateTime) {
  uint32_t time = dosDateTime & 0xFFFF, date = dosDateTime >> 16;
  platform::LocalTime t;
  t.year = 1980 + static_cast<int>(date >> 9);
  t.month = static_cast<int>((date >> 5) & 15);
  t.day = static_cast<int>(date & 31);
  t.hour = static_cast<int>(time >> 11);
  t.minute = static_cast<int>((time >> 5) & 63);
  t.second = static_cast<int>(2 * (time & 31));
  return t;
}

}  // namespace

bool Extractor::Enter() {
  Abort = false;
  if (InUse) {
    uint32_t now = platform::TickCount();
    uint32_t since = now >= LastPumpTick ? now - LastPumpTick : LastPumpTick - now;
    if (LastPumpTick == 0 || since <= kStaleInUseMs) return false;
    InUse = false;  // the extraction that set it is gone
  }
  InUse = true;
  std::memset(buffers_->window, 0, sizeof buffers_->window);
  Window = buffers_->window;
  return true;
}

// Ends a call before or after decoding: streams let go, window released, the guard cleared.
ResultCode Extractor::Leave(ResultCode result) {
  ArchiveFile = nullptr;
  TargetFile = nullptr;
  NotifyWindow = nullptr;
  Window = nullptr;
  InUse = false;
  return result;
}

void Extractor::Notify() {
  if (!NotifyWindow) return;
  uint16_t value = static_cast<uint16_t>(LastPercent);
  NotifyWindow(NotifyCommand, &value);
  LastPercent = static_cast<int16_t>(value);
}

uint32_t Extractor::ReadDescriptorCrc(uint16_t method) {
  if (method == 0)
    ResetInput();
  else
    DumpBits(BitCount & 7);
  for (int skip = 0; skip < 2; ++skip) {  // the descriptor's signature is taken as present
    NeedBits(16);
    DumpBits(16);
  }
  NeedBits(16);
  uint32_t low = BitBuf & 0xFFFF;
  DumpBits(16);
  NeedBits(16);
  uint32_t high = BitBuf & 0xFFFF;
  DumpBits(16);
  return low | high << 16;
}

// Reads and checks the local header from ArchiveFile and leaves the input at the entry's compressed
// data; unzip_Ok when the entry can be decoded.
ResultCode Extractor::ReadLocalHeader(int32_t headerOffset, LocalHeader& header) {
  DiscardReadAhead();  // the local header's bytes also land in InBuf's own bytes, as they always did
  Buffers& b = *buffers_;
  // The header and, for a small entry, all of its data in one read.
  long long got = -1;
  if (headerOffset >= 0 && ArchiveFile->Seek(headerOffset)) got = ArchiveFile->Read(b.readAhead, kHeaderReadAhead);
  if (got > 0) std::memcpy(InBuf, b.readAhead, got < kLocalHeaderSize ? static_cast<size_t>(got) : kLocalHeaderSize);
  const uint8_t* h = InBuf;
  if (got < kLocalHeaderSize || std::memcmp(h, "PK\x03\x04", 4) != 0) return unzip_ZipFileError;

  Flags = Get16(h + 6);
  header.method = Get16(h + 8);
  header.dosDateTime = Get32(h + 10);
  header.expectedCrc = Get32(h + 14);
  CompressedSize = static_cast<int32_t>(Get32(h + 18));
  UncompressedSize = static_cast<int32_t>(Get32(h + 22));
  const int64_t dataOffset = int64_t{kLocalHeaderSize} + Get16(h + 26) + Get16(h + 28);

  if ((Flags & kFlagDataDescriptor) && header.method != 0 && CompressedSize == 0) {
    CompressedSize = kStreamingPlaceholder;
    UncompressedSize = kStreamingPlaceholder;
    header.expectedCrc = 0;
  }
  // Methods from 32 up are refused here too, so that no existing file is truncated for them.
  if (header.method >= 32 || !((kSupportedMethods >> header.method) & 1)) return unzip_NotSupported;
  if (Flags & kFlagEncrypted) return unzip_Encrypted;

  BytesRead = 0;
  if (dataOffset <= got) {
    b.readAheadPos = static_cast<size_t>(dataOffset);
    b.readAheadEnd = static_cast<size_t>(got);
  } else {
    ArchiveFile->Seek(headerOffset + dataOffset);  // a seek past the end shows up as a failed read
  }
  return unzip_Ok;
}

// Runs the entry's decoder into TargetFile and checks the CRC; a message handler's exception passes.
ResultCode Extractor::Decode(LocalHeader& header, ProgressReceiver notifyWindow, int16_t notifyCommand) {
  EndOfInput = false;
  NotifyWindow = std::move(notifyWindow);
  NotifyCommand = notifyCommand;
  PumpMessages();
  LastPercent = 0;
  Notify();
  Crc = 0xFFFFFFFF;
  ResultCode result = RunDecoder(*this, header.method);
  // The last bytes may still wait in the sink's buffer: a write that fails there fails like any other.
  if (result == unzip_Ok && !TargetFile->Finish()) result = unzip_WriteError;
  if (result == unzip_Ok && (Flags & kFlagDataDescriptor)) header.expectedCrc = ReadDescriptorCrc(header.method);
  Crc = ~Crc;
  if (result == unzip_Ok && Crc != header.expectedCrc) result = unzip_CrcError;
  return result;
}

ResultCode StoredCopy(Extractor& x) {
  while (x.BytesRead < x.CompressedSize && !x.Abort) {
    int32_t chunk = x.CompressedSize - x.BytesRead;
    if (chunk > kWindowSize) chunk = kWindowSize;
    if (x.ReadArchive(x.Window, static_cast<size_t>(chunk)) != chunk) return unzip_ReadError;
    if (!x.FlushWindow(static_cast<uint32_t>(chunk))) return unzip_WriteError;
    x.BytesRead += chunk;
    x.PumpMessages();
    x.ReportProgress();
  }
  return x.Abort ? unzip_UserAbort : unzip_Ok;
}

ResultCode Extractor::ExtractEntry(const std::string& archivePath, const std::string& targetPath,
                                   uint16_t attributes, int32_t headerOffset, ProgressReceiver notifyWindow,
                                   int16_t notifyCommand, OutputJournal* journal) {
  if (!Enter()) return unzip_InUse;
  FileSource archive;
  if (!archive.Open(archivePath)) return Leave(unzip_ReadError);
  return ExtractOpened(archive, targetPath, attributes, headerOffset, std::move(notifyWindow), notifyCommand,
                       journal);
}

ResultCode Extractor::ExtractEntry(ByteSource& archive, const std::string& targetPath, uint16_t attributes,
                                   int32_t headerOffset, ProgressReceiver notifyWindow, int16_t notifyCommand,
                                   OutputJournal* journal) {
  if (!Enter()) return unzip_InUse;
  return ExtractOpened(archive, targetPath, attributes, headerOffset, std::move(notifyWindow), notifyCommand,
                       journal);
}

ResultCode Extractor::ExtractOpened(ByteSource& archive, const std::string& targetPath, uint16_t attributes,
                                    int32_t headerOffset, ProgressReceiver notifyWindow, int16_t notifyCommand,
                                    OutputJournal* journal) {
  ArchiveFile = &archive;
  LocalHeader header;
  if (ResultCode refused = ReadLocalHeader(headerOffset, header); refused != unzip_Ok) return Leave(refused);

  std::string target = targetPath;
  if ((attributes & kFolderAttribute) && !target.empty() && !EndsWithBackslash(target)) target += '\\';
  if (platform::Utf8ToAnsi(target).size() > kMaxTargetPathBytes) return Leave(unzip_WriteError);
  const bool isFolder = EndsWithBackslash(target);
  target = Anchored(target);
  if (isFolder) {
    if (folders_)
      folders_->Force(target);
    else
      WalkFolders(target);
    return Leave(unzip_Ok);
  }
  // A target that cannot be replaced fails before anything is decoded, as creating it used to. (Not
  // asked where this run knows there is nothing.)
  const bool surelyAbsent = folders_ && folders_->SurelyAbsent(target);
  if (!surelyAbsent) {
    if (const uint32_t existing = platform::FileAttributesAt(target);
        existing != kNoAttributes && (existing & (kReadOnlyAttribute | kFolderAttribute)))
      return Leave(unzip_WriteError);
  }
  platform::File targetFile;
  std::string temporary;
  bool created = CreateTemporary(target, targetFile, temporary);
  if (!created && targetFile.LastError().code == platform::kErrorPathNotFound) {
    if (folders_)
      folders_->ForceParentOf(target);
    else
      WalkFolders(target);
    created = CreateTemporary(target, targetFile, temporary);
  }
  if (!created) return Leave(unzip_WriteError);

  BufferedFileSink sink(targetFile, buffers_->output, sizeof buffers_->output);
  TargetFile = &sink;
  ResultCode result;
  try {
    result = Decode(header, std::move(notifyWindow), notifyCommand);
  } catch (...) {
    // A message handler threw: the target stays as it was; the guard stays set until it goes stale.
    targetFile.Close();
    platform::DeleteFileAt(temporary);
    ArchiveFile = nullptr;
    TargetFile = nullptr;
    Window = nullptr;
    NotifyWindow = nullptr;
    throw;
  }
  // The time and attributes of a finished entry: an invalid date leaves the time alone. Other attributes
  // go with the time in one call; a read-only file is made so only once it is in place, as Windows would
  // not replace or delete it otherwise.
  const bool readOnly = attributes & kReadOnlyAttribute;
  bool placed = false;
  if (result == unzip_Ok) {
    if (readOnly)
      targetFile.SetLastWriteTime(DosTime(header.dosDateTime));
    else
      targetFile.SetTimeAndAttributes(DosTime(header.dosDateTime), attributes);
    // The open file itself moves into place, not opened again by name. Where nothing can be in the way a
    // plain rename does (it fails should something be there after all).
    placed = journal ? journal->Place(targetFile, target)
                     : (surelyAbsent && targetFile.MoveTo(target, false)) || targetFile.MoveTo(target, true);
  }
  targetFile.Close();

  if (result == unzip_Ok) {
    if (placed) {
      if (folders_) folders_->Placed(target);
      LastPercent = 100;
      Notify();
      if (readOnly) platform::SetFileAttributesAt(target, attributes);
    } else {
      result = unzip_WriteError;  // in use, or made read-only meanwhile
    }
  }
  // A temporary file that cannot be removed stays behind; the entry still fails with its own code.
  if (result != unzip_Ok) platform::DeleteFileAt(temporary);
  return Leave(result);
}

ResultCode Extractor::DecodeEntry(const uint8_t* archive, size_t size, int32_t headerOffset, ByteSink& sink,
                                  ProgressReceiver notifyWindow, int16_t notifyCommand) {
  if (!Enter()) return unzip_InUse;
  MemorySource source(archive, size);
  ArchiveFile = &source;
  LocalHeader header;
  if (ResultCode refused = ReadLocalHeader(headerOffset, header); refused != unzip_Ok) return Leave(refused);
  TargetFile = &sink;
  ResultCode result;
  try {
    result = Decode(header, std::move(notifyWindow), notifyCommand);
  } catch (...) {
    ArchiveFile = nullptr;
    TargetFile = nullptr;
    Window = nullptr;
    NotifyWindow = nullptr;
    throw;
  }
  if (result == unzip_Ok) {
    LastPercent = 100;
    Notify();
  }
  return Leave(result);
}

}  // namespace unzip
