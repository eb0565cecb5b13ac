// The extraction object: an entry's local header, its target (a temporary file beside it, put in place
// when the CRC matched), the decoder run, the input side (2048-byte refills under a read-ahead), the
// output side (the window flushed into the target), and the pump and progress that keep the
// single-threaded program alive and let the user abort.
#include "unzip/extractor.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "unzip/crc32.h"
#include "unzip/decoders.h"

namespace unzip {

const uint16_t MaskBits[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                               0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

// The fixed-size storage, kept off the caller's stack. Made without clearing the large arrays (the
// window's history is cleared at each entry's start, the others hold only bytes written first), so that
// the pages no entry reaches cost no memory.
struct Extractor::Buffers {
  alignas(64) uint8_t window[kWindowSize + kOutputBlockSize + kWindowSlack];
  uint8_t ownInBuf[kInBufSize] = {};
  // Read-ahead under the 2048-byte refills: the same bytes reach inBuf_ at the same refills, with one
  // system call per 64 KiB instead of one per refill, and whole refills are not even copied.
  uint8_t readAhead[65536];
  size_t readAheadPos = 0, readAheadEnd = 0;
  // The archive offset just past readAhead[readAheadEnd - 1] (where the archive stands); -1 unknown.
  int64_t readAheadFileEnd = -1;
  // Gathers the target's writes: small entries and the legacy decoders' small blocks leave in one write.
  uint8_t output[65536];
};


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
bool CreateTemporary(const std::string& target, platform::File& file, std::string& temporary, OutputJournal* journal) {
  const std::string folder = target.substr(0, target.find_last_of("\\:") + 1);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = journal ? journal->TemporaryName(target) : folder + platform::TemporaryFileName("~zu");
    if (temporary.empty()) return false;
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
  abort_ = false;
  if (inUse_) {
    uint32_t now = platform::TickCount();
    uint32_t since = now >= lastPumpTick_ ? now - lastPumpTick_ : lastPumpTick_ - now;
    if (lastPumpTick_ == 0 || since <= kStaleInUseMs) return false;
    inUse_ = false;  // the extraction that set it is gone
  }
  inUse_ = true;
  if (!historyZero_) std::memset(buffers_->window, 0, kWindowSize);
  std::memset(buffers_->window + kWindowSize, 0, kWindowSlack);
  historyZero_ = false;  // until the decoder says otherwise
  window_ = buffers_->window;
  return true;
}

void Extractor::LetGo() {
  archive_ = nullptr;
  target_ = nullptr;
  notifyWindow_ = nullptr;
  window_ = nullptr;
}

// Ends a call before or after decoding: the guard cleared.
ResultCode Extractor::Leave(ResultCode result) {
  LetGo();
  inUse_ = false;
  return result;
}

void Extractor::Notify() {
  if (!notifyWindow_) return;
  uint16_t value = static_cast<uint16_t>(lastPercent_);
  notifyWindow_(notifyCommand_, &value);
  lastPercent_ = static_cast<int16_t>(value);
}

uint32_t Extractor::ReadDescriptorCrc(uint16_t method) {
  if (method == 0)
    ResetInput();
  else
    DumpBits(bitCount_ & 7);
  for (int skip = 0; skip < 2; ++skip) {  // the descriptor's signature is taken as present
    NeedBits(16);
    DumpBits(16);
  }
  NeedBits(16);
  uint32_t low = bitBuf_ & 0xFFFF;
  DumpBits(16);
  NeedBits(16);
  uint32_t high = bitBuf_ & 0xFFFF;
  DumpBits(16);
  return low | high << 16;
}

// Reads and checks the local header from archive_ and leaves the input at the entry's compressed
// data; unzip_Ok when the entry can be decoded.
ResultCode Extractor::ReadLocalHeader(int32_t headerOffset, LocalHeader& header) {
  HoldInBuf();  // the local header's bytes also land in inBuf_'s own bytes, as they always did
  Buffers& b = *buffers_;
  size_t at = 0;
  long long got = -1;
  if (!ReadAheadHolds(headerOffset, at, got)) {
    // The header and, for a small entry, all of its data in one read.
    b.readAheadPos = b.readAheadEnd = 0;
    b.readAheadFileEnd = -1;
    readAheadSource_ = archive_;
    if (headerOffset >= 0 && archive_->Seek(headerOffset)) got = archive_->Read(b.readAhead, kHeaderReadAhead);
    if (got > 0) b.readAheadFileEnd = int64_t{headerOffset} + got;
  }
  if (got > 0)
    std::memcpy(inBuf_, b.readAhead + at, got < kLocalHeaderSize ? static_cast<size_t>(got) : kLocalHeaderSize);
  const uint8_t* h = inBuf_;
  if (got < kLocalHeaderSize || std::memcmp(h, "PK\x03\x04", 4) != 0) return unzip_ZipFileError;

  flags_ = Get16(h + 6);
  header.method = Get16(h + 8);
  header.dosDateTime = Get32(h + 10);
  header.expectedCrc = Get32(h + 14);
  compressedSize_ = static_cast<int32_t>(Get32(h + 18));
  uncompressedSize_ = static_cast<int32_t>(Get32(h + 22));
  const int64_t dataOffset = int64_t{kLocalHeaderSize} + Get16(h + 26) + Get16(h + 28);

  if ((flags_ & kFlagDataDescriptor) && header.method != 0 && compressedSize_ == 0) {
    compressedSize_ = kStreamingPlaceholder;
    uncompressedSize_ = kStreamingPlaceholder;
    header.expectedCrc = 0;
  }
  // Methods from 32 up are refused here too, so that no existing file is truncated for them.
  if (header.method >= 32 || !((kSupportedMethods >> header.method) & 1)) return unzip_NotSupported;
  if (flags_ & kFlagEncrypted) return unzip_Encrypted;

  bytesRead_ = 0;
  if (dataOffset <= got) {
    b.readAheadPos = at + static_cast<size_t>(dataOffset);
    b.readAheadEnd = at + static_cast<size_t>(got);
  } else {
    b.readAheadPos = b.readAheadEnd = 0;
    b.readAheadFileEnd = -1;
    archive_->Seek(headerOffset + dataOffset);  // a seek past the end shows up as a failed read
  }
  return unzip_Ok;
}

// Runs the entry's decoder into target_ and checks the CRC; a message handler's exception passes.
ResultCode Extractor::Decode(LocalHeader& header, ProgressReceiver notifyWindow, int16_t notifyCommand) {
  ResetInput();
  notifyWindow_ = std::move(notifyWindow);
  notifyCommand_ = notifyCommand;
  PumpMessages();
  lastPercent_ = 0;
  Notify();
  crc_ = 0xFFFFFFFF;
  ResultCode result = RunDecoder(*this, header.method, caches_);
  // The last bytes may still wait in the sink's buffer: a write that fails there fails like any other.
  if (result == unzip_Ok && !target_->Finish()) result = unzip_WriteError;
  if (result == unzip_Ok && (flags_ & kFlagDataDescriptor)) header.expectedCrc = ReadDescriptorCrc(header.method);
  crc_ = ~crc_;
  if (result == unzip_Ok && crc_ != header.expectedCrc) result = unzip_CrcError;
  return result;
}

ResultCode Extractor::ExtractEntry(const std::string& archivePath, const std::string& targetPath,
                                   uint16_t attributes, int32_t headerOffset, ProgressReceiver notifyWindow,
                                   int16_t notifyCommand, OutputJournal* journal) {
  if (!Enter()) return unzip_InUse;
  FileSource archive;
  if (!archive.Open(archivePath)) return Leave(unzip_ReadError);
  return ExtractOpened(archive, targetPath, platform::Utf8ToAnsi(targetPath).size(), attributes, headerOffset,
                       std::move(notifyWindow), notifyCommand, journal);
}

ResultCode Extractor::ExtractEntry(ByteSource& archive, const std::string& targetPath, size_t targetBytes,
                                   uint16_t attributes, int32_t headerOffset, OutputJournal* journal) {
  if (!Enter()) return unzip_InUse;
  return ExtractOpened(archive, targetPath, targetBytes, attributes, headerOffset, {}, 0, journal);
}

ResultCode Extractor::ExtractOpened(ByteSource& archive, const std::string& targetPath, size_t targetBytes,
                                    uint16_t attributes, int32_t headerOffset, ProgressReceiver notifyWindow,
                                    int16_t notifyCommand, OutputJournal* journal) {
  archive_ = &archive;
  LocalHeader header;
  if (ResultCode refused = ReadLocalHeader(headerOffset, header); refused != unzip_Ok) return Leave(refused);

  std::string target = targetPath;
  if ((attributes & kFolderAttribute) && !target.empty() && !EndsWithBackslash(target)) {
    target += '\\';
    ++targetBytes;
  }
  if (targetBytes > kMaxTargetPathBytes) return Leave(unzip_WriteError);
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
  bool created = CreateTemporary(target, targetFile, temporary, journal);
  if (!created && targetFile.LastError().code == platform::kErrorPathNotFound) {
    if (folders_)
      folders_->ForceParentOf(target);
    else
      WalkFolders(target);
    created = CreateTemporary(target, targetFile, temporary, journal);
  }
  if (!created) return Leave(unzip_WriteError);

  BufferedFileSink sink(targetFile, buffers_->output, sizeof buffers_->output);
  target_ = &sink;
  ResultCode result;
  try {
    result = Decode(header, std::move(notifyWindow), notifyCommand);
  } catch (...) {
    // A message handler threw: the target stays as it was; the guard stays set until it goes stale.
    targetFile.Close();
    platform::DeleteFileAt(temporary);
    LetGo();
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
      lastPercent_ = 100;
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
  archive_ = &source;
  LocalHeader header;
  if (ResultCode refused = ReadLocalHeader(headerOffset, header); refused != unzip_Ok) return Leave(refused);
  target_ = &sink;
  ResultCode result;
  try {
    result = Decode(header, std::move(notifyWindow), notifyCommand);
  } catch (...) {
    LetGo();
    throw;
  }
  if (result == unzip_Ok) {
    lastPercent_ = 100;
    Notify();
  }
  return Leave(result);
}


Extractor::Extractor(EngineCallbacks callbacks) : callbacks_(std::move(callbacks)), buffers_(new Buffers) {
  inBuf_ = buffers_->ownInBuf;
}

Extractor::~Extractor() = default;

// Moves inBuf_'s bytes into its own storage before the read-ahead under them is overwritten.
void Extractor::HoldInBuf() {
  if (inBuf_ == buffers_->ownInBuf) return;
  std::memcpy(buffers_->ownInBuf, inBuf_, kInBufSize);
  inBuf_ = buffers_->ownInBuf;
}


// Points inBuf_ at the next refill's bytes; returns their count (below kInBufSize only at the archive's
// end), or 0 or less when nothing could be read, with inBuf_'s bytes left as they were.
long long Extractor::NextRefill() {
  Buffers& b = *buffers_;
  size_t available = b.readAheadEnd - b.readAheadPos;
  if (available < kInBufSize) {
    HoldInBuf();
    // What is left (after a local header, or at the archive's end) moves to the front and is topped up:
    // no further ahead than the refills can still ask for (they stop past the compressed size and its
    // slack), in whole refills, so that small entries do not read 64 KiB each.
    std::memmove(b.readAhead, b.readAhead + b.readAheadPos, available);
    int64_t wanted = int64_t{compressedSize_} + 2 - bytesRead_ + kInBufSize;
    wanted = (wanted + kInBufSize - 1) / kInBufSize * kInBufSize;
    size_t target = wanted < int64_t{sizeof b.readAhead} ? static_cast<size_t>(wanted) : sizeof b.readAhead;
    if (target < kInBufSize) target = kInBufSize;
    const long long got = archive_->Read(b.readAhead + available, target - available);
    if (got < 0) b.readAheadFileEnd = -1;
    if (got > 0 && b.readAheadFileEnd >= 0) b.readAheadFileEnd += got;
    b.readAheadPos = 0;
    b.readAheadEnd = available + (got > 0 ? static_cast<size_t>(got) : 0);
    available = b.readAheadEnd;
    if (available == 0) return got;
  }
  if (available >= kInBufSize) {
    inBuf_ = b.readAhead + b.readAheadPos;
    b.readAheadPos += kInBufSize;
    return kInBufSize;
  }
  // A short refill overwrites the front of the buffer; the bytes behind stay from before.
  std::memcpy(inBuf_, b.readAhead + b.readAheadPos, available);
  b.readAheadPos += available;
  return static_cast<long long>(available);
}

long long Extractor::ReadArchive(uint8_t* into, size_t count) {
  Buffers& b = *buffers_;
  const size_t available = b.readAheadEnd - b.readAheadPos;
  const size_t held = available < count ? available : count;
  std::memcpy(into, b.readAhead + b.readAheadPos, held);
  b.readAheadPos += held;
  if (held == count) return static_cast<long long>(count);
  // Past what was read ahead: the archive is read directly, and the read-ahead starts again behind it.
  b.readAheadPos = b.readAheadEnd = 0;
  const long long got = archive_->Read(into + held, count - held);
  if (got < 0) b.readAheadFileEnd = -1;
  if (got > 0 && b.readAheadFileEnd >= 0) b.readAheadFileEnd += got;
  if (got < 0) return held > 0 ? static_cast<long long>(held) : -1;
  return static_cast<long long>(held) + got;
}

void Extractor::ResetInput() {
  inPos_ = 0;
  inLast_ = -1;
  bitBuf_ = 0;
  bitCount_ = 0;
  endOfInput_ = false;
}

unsigned Extractor::CopyInput(uint8_t* into, unsigned max) {
  if (inPos_ > inLast_) FillInputBuffer();
  unsigned n = static_cast<unsigned>(inLast_ + 1 - inPos_);
  if (abort_ || endOfInput_) n = 1;
  if (n > max) n = max;
  std::memcpy(into, inBuf_ + inPos_, n);
  inPos_ = static_cast<int16_t>(inPos_ + n);
  return n;
}

void Extractor::UseFolderCache(FolderCache* folders) {
  folders_ = folders;
  buffers_->readAheadFileEnd = -1;  // a new run, or none: its archive is another
}

bool Extractor::ReadAheadHolds(int32_t headerOffset, size_t& at, long long& held) const {
  const Buffers& b = *buffers_;
  if (!folders_ || archive_ != readAheadSource_ || b.readAheadFileEnd < 0 || headerOffset < 0) return false;
  const int64_t start = b.readAheadFileEnd - static_cast<int64_t>(b.readAheadEnd);
  if (headerOffset < start || b.readAheadFileEnd - headerOffset < kLocalHeaderSize) return false;
  at = static_cast<size_t>(headerOffset - start);
  held = b.readAheadFileEnd - headerOffset;
  return true;
}

void Extractor::FillInputBuffer() {
  // Two bytes of slack: bit readers look ahead up to 16 bits past the end of their data.
  if (int64_t{bytesRead_} > int64_t{compressedSize_} + 2) {
    endOfInput_ = true;
    inLast_ = kInBufSize - 1;
    inPos_ = 0;
    return;
  }
  PumpMessages();
  ReportProgress();
  long long count = NextRefill();
  if (count <= 0) {
    // The previous contents count as input; the decoder stops at its next look at endOfInput_.
    count = kInBufSize;
    endOfInput_ = true;
  }
  bytesRead_ = static_cast<int32_t>(static_cast<uint32_t>(bytesRead_) + static_cast<uint32_t>(count));
  inLast_ = static_cast<int32_t>(count) - 1;
  inPos_ = 0;
}

bool Extractor::Flush(const uint8_t* bytes, uint32_t n) {
  bool written = target_->Write(bytes, n);
  crc_ = Crc32Update(crc_, bytes, n);
  return written;
}


void Extractor::PumpMessages() {
  lastPumpTick_ = platform::TickCount();
  if (callbacks_.pump) callbacks_.pump();
}

void Extractor::ReportProgress() {
  if (compressedSize_ == 0) return;
  int32_t percent;
  if (bytesRead_ <= 1000000)
    percent = bytesRead_ * 100 / compressedSize_;
  else
    percent = static_cast<int32_t>(bytesRead_ * 100.0 / compressedSize_);
  if (percent > 100) percent = 100;
  if (percent == lastPercent_) return;
  lastPercent_ = static_cast<int16_t>(percent);
  if (notifyWindow_) {
    uint16_t value = static_cast<uint16_t>(percent);
    notifyWindow_(notifyCommand_, &value);
    abort_ = value == 0xFFFF;
  } else if (notifyCommand_ != 0) {
    abort_ = callbacks_.keyDown && callbacks_.keyDown(notifyCommand_);
  }
}

}  // namespace unzip
