#include "unzip/extract_entry.h"

#include <cstring>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"
#include "unzip/decoders.h"

namespace unzip {
namespace {

constexpr uint32_t kStaleInUseMs = 30000;
constexpr size_t kMaxTargetPathBytes = 259;  // the target path buffer holds 260 bytes with its terminator
constexpr int kLocalHeaderSize = 30;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint32_t kNoAttributes = 0xFFFFFFFF;
constexpr uint32_t kReadOnlyAttribute = 0x01;
constexpr int kTemporaryNameAttempts = 100;

alignas(64) uint8_t windowStorage[kWindowSize + kWindowSlack];

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | uint32_t{Get16(p + 2)} << 16; }

bool EndsWithBackslash(const std::string& s) { return !s.empty() && s.back() == '\\'; }

// Ends a call before or after decoding: files closed, window released, the guard cleared.
int32_t Leave(int32_t result) {
  state.ArchiveFile.Close();
  state.TargetFile.Close();
  state.Window = nullptr;
  state.InUse = false;
  return result;
}

// The folder walk creates components relative to the folder it has entered, so a relative target is
// anchored to the current folder first; otherwise the file would be created again one level too deep.
std::string Anchored(const std::string& path) {
  bool absolute = (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
  if (absolute) return path;
  std::string cwd = platform::CurrentFolder();
  if (cwd.empty()) return path;
  if (cwd.back() != '\\' && cwd.back() != '/') cwd += '\\';
  return cwd + path;
}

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
// step; leaves the system's error in TargetFile when it cannot.
bool CreateTemporary(const std::string& target, std::string& temporary) {
  const std::string folder = target.substr(0, target.find_last_of("\\:") + 1);
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporary = folder + platform::TemporaryFileName("~zu");
    if (state.TargetFile.Open(temporary, platform::File::Mode::CreateNew)) return true;
    const uint32_t code = state.TargetFile.LastError().code;
    if (code != platform::kErrorFileExists && code != platform::kErrorAlreadyExists) return false;
  }
  return false;
}

void SetDosTime(uint32_t dosDateTime) {
  uint32_t time = dosDateTime & 0xFFFF, date = dosDateTime >> 16;
  platform::LocalTime t;
  t.year = 1980 + static_cast<int>(date >> 9);
  t.month = static_cast<int>((date >> 5) & 15);
  t.day = static_cast<int>(date & 31);
  t.hour = static_cast<int>(time >> 11);
  t.minute = static_cast<int>((time >> 5) & 63);
  t.second = static_cast<int>(2 * (time & 31));
  state.TargetFile.SetLastWriteTime(t);  // an invalid date leaves the time alone
}

void Notify() {
  if (!state.NotifyWindow) return;
  uint16_t value = static_cast<uint16_t>(state.LastPercent);
  state.NotifyWindow(state.NotifyCommand, &value);
  state.LastPercent = static_cast<int16_t>(value);
}

uint32_t ReadDescriptorCrc(uint16_t method) {
  if (method == 0)
    ResetInput();
  else
    DumpBits(state.BitCount & 7);
  for (int skip = 0; skip < 2; ++skip) {  // the descriptor's signature is taken as present
    NeedBits(16);
    DumpBits(16);
  }
  NeedBits(16);
  uint32_t low = state.BitBuf & 0xFFFF;
  DumpBits(16);
  NeedBits(16);
  uint32_t high = state.BitBuf & 0xFFFF;
  DumpBits(16);
  return low | high << 16;
}

}  // namespace

int32_t StoredCopy() {
  while (state.BytesRead < state.CompressedSize && !state.Abort) {
    int32_t chunk = state.CompressedSize - state.BytesRead;
    if (chunk > kWindowSize) chunk = kWindowSize;
    if (state.ArchiveFile.Read(state.Window, static_cast<size_t>(chunk)) != chunk) return unzip_ReadError;
    if (!FlushWindow(static_cast<uint32_t>(chunk))) return unzip_WriteError;
    state.BytesRead += chunk;
    PumpMessages();
    ReportProgress();
  }
  return state.Abort ? unzip_UserAbort : unzip_Ok;
}

int32_t ExtractEntry(const std::string& archivePath, const std::string& targetPath, uint16_t attributes,
                     int32_t headerOffset, ProgressReceiver notifyWindow, int16_t notifyCommand,
                     OutputJournal* journal) {
  state.Abort = false;
  if (state.InUse) {
    uint32_t now = platform::TickCount();
    uint32_t since = now >= state.LastPumpTick ? now - state.LastPumpTick : state.LastPumpTick - now;
    if (state.LastPumpTick == 0 || since <= kStaleInUseMs) return unzip_InUse;
    state.InUse = false;  // the extraction that set it is gone
  }
  state.InUse = true;
  std::memset(windowStorage, 0, sizeof windowStorage);
  state.Window = windowStorage;

  if (!state.ArchiveFile.Open(archivePath, platform::File::Mode::Read)) return Leave(unzip_ReadError);
  DiscardReadAhead();  // the local header is read into InBuf's own bytes
  const uint8_t* h = state.InBuf;
  if (headerOffset < 0 || !state.ArchiveFile.Seek(headerOffset) ||
      state.ArchiveFile.Read(state.InBuf, kLocalHeaderSize) != kLocalHeaderSize ||
      std::memcmp(h, "PK\x03\x04", 4) != 0)
    return Leave(unzip_ZipFileError);

  state.Flags = Get16(h + 6);
  const uint16_t method = Get16(h + 8);
  const uint32_t dosDateTime = Get32(h + 10);
  uint32_t expectedCrc = Get32(h + 14);
  state.CompressedSize = static_cast<int32_t>(Get32(h + 18));
  state.UncompressedSize = static_cast<int32_t>(Get32(h + 22));
  const int64_t dataStart = int64_t{headerOffset} + kLocalHeaderSize + Get16(h + 26) + Get16(h + 28);

  if ((state.Flags & kFlagDataDescriptor) && method != 0 && state.CompressedSize == 0) {
    state.CompressedSize = kStreamingPlaceholder;
    state.UncompressedSize = kStreamingPlaceholder;
    expectedCrc = 0;
  }
  // Methods from 32 up are refused here too, so that no existing file is truncated for them.
  if (method >= 32 || !((kSupportedMethods >> method) & 1)) return Leave(unzip_NotSupported);
  if (state.Flags & kFlagEncrypted) return Leave(unzip_Encrypted);

  state.BytesRead = 0;
  state.ArchiveFile.Seek(dataStart);  // a seek past the end shows up as a failed read
  DiscardReadAhead();

  std::string target = targetPath;
  if ((attributes & kFolderAttribute) && !target.empty() && !EndsWithBackslash(target)) target += '\\';
  if (platform::Utf8ToAnsi(target).size() > kMaxTargetPathBytes) return Leave(unzip_WriteError);
  const bool isFolder = EndsWithBackslash(target);
  target = Anchored(target);
  if (isFolder) {
    WalkFolders(target);
    return Leave(unzip_Ok);
  }
  // A target that cannot be replaced fails before anything is decoded, as creating it used to.
  if (const uint32_t existing = platform::FileAttributesAt(target);
      existing != kNoAttributes && (existing & (kReadOnlyAttribute | kFolderAttribute)))
    return Leave(unzip_WriteError);
  std::string temporary;
  bool created = CreateTemporary(target, temporary);
  if (!created && state.TargetFile.LastError().code == platform::kErrorPathNotFound) {
    WalkFolders(target);
    created = CreateTemporary(target, temporary);
  }
  if (!created) return Leave(unzip_WriteError);

  int32_t result;
  try {
    state.EndOfInput = false;
    state.NotifyWindow = std::move(notifyWindow);
    state.NotifyCommand = notifyCommand;
    PumpMessages();
    state.LastPercent = 0;
    Notify();
    state.Crc = 0xFFFFFFFF;
    result = RunDecoder(method);
    if (result == unzip_Ok && (state.Flags & kFlagDataDescriptor)) expectedCrc = ReadDescriptorCrc(method);
  } catch (...) {
    // A message handler threw: the target stays as it was; the guard stays set until it goes stale.
    state.ArchiveFile.Close();
    state.TargetFile.Close();
    platform::DeleteFileAt(temporary);
    state.Window = nullptr;
    state.NotifyWindow = nullptr;
    throw;
  }

  state.Crc = ~state.Crc;
  state.ArchiveFile.Close();
  SetDosTime(dosDateTime);
  state.TargetFile.Close();

  if (result == unzip_Ok && state.Crc != expectedCrc) result = unzip_CrcError;
  if (result == unzip_Ok) {
    const bool placed = journal ? journal->Place(temporary, target) : platform::ReplaceFileWith(temporary, target);
    if (placed) {
      state.LastPercent = 100;
      Notify();
      platform::SetFileAttributesAt(target, attributes);
    } else {
      result = unzip_WriteError;  // in use, or made read-only meanwhile
    }
  }
  // A temporary file that cannot be removed stays behind; the entry still fails with its own code.
  if (result != unzip_Ok) platform::DeleteFileAt(temporary);
  state.NotifyWindow = nullptr;
  return Leave(result);
}

}  // namespace unzip
