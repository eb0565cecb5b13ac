#pragma once
// The ZIP engine's extraction object: all an extraction needs (input buffer and bit reader, output
// window, read-ahead, decoder tables) and the primitives every decoder uses. One extraction runs on an
// object at a time; a call that re-enters it from a pumped message gets unzip_InUse.
#include <cstdint>
#include <memory>
#include <string>

#include "unzip/byte_streams.h"
#include "unzip/engine_callbacks.h"
#include "unzip/folder_cache.h"
#include "unzip/output_journal.h"
#include "unzip/result_codes.h"

namespace unzip {

constexpr int kInBufSize = 2048;
constexpr int kWindowSize = 32768;
// Bytes behind the window that fast copies may touch (and restore); never part of the output.
constexpr int kWindowSlack = 32;
// Sizes given to streamed entries (flag bit 3, compressed size 0): 0x7FFFFFFF - 100.
constexpr int32_t kStreamingPlaceholder = 2147483547;

extern const uint16_t MaskBits[17];

// Tables and caches a decoder keeps from one entry to the next; their type is the decoder's own.
class DecoderStorage {
 public:
  template <class T>
  T& Get() {
    if (!storage_) storage_ = std::shared_ptr<void>(new T());
    return *static_cast<T*>(storage_.get());
  }

 private:
  std::shared_ptr<void> storage_;
};

class Extractor {
 public:
  explicit Extractor(EngineCallbacks callbacks = {});
  ~Extractor();
  Extractor(const Extractor&) = delete;
  Extractor& operator=(const Extractor&) = delete;

  // archivePath, targetPath: Windows path texts (UTF-8). attributes: applied to the finished file; 0x10
  // declares the target a folder. headerOffset: offset of the entry's local header. notifyWindow and
  // notifyCommand select progress reporting and abort. The entry is decoded into a temporary file
  // beside the target, which takes the target's place only when its CRC matched (through the journal
  // when there is one); a failed entry leaves the target as it was.
  ResultCode ExtractEntry(const std::string& archivePath, const std::string& targetPath, uint16_t attributes,
                          int32_t headerOffset, ProgressReceiver notifyWindow = {}, int16_t notifyCommand = 0,
                          OutputJournal* journal = nullptr);
  // The same for an archive that is open already (kept open by the caller across entries).
  ResultCode ExtractEntry(ByteSource& archive, const std::string& targetPath, uint16_t attributes,
                          int32_t headerOffset, ProgressReceiver notifyWindow = {}, int16_t notifyCommand = 0,
                          OutputJournal* journal = nullptr);
  // Decodes the entry whose local header starts at headerOffset of the archive bytes into the sink,
  // with the same checks, codes, progress and pumping as ExtractEntry; the sink holds the entry's bytes
  // even when the CRC does not match (the result then says so).
  ResultCode DecodeEntry(const uint8_t* archive, size_t size, int32_t headerOffset, ByteSink& sink,
                         ProgressReceiver notifyWindow = {}, int16_t notifyCommand = 0);

  const EngineCallbacks& Callbacks() const { return callbacks_; }
  // During a run of the archive driver: folders are made through its cache instead of the folder walk,
  // and the current folder stays put. Null ends the run.
  void UseFolderCache(FolderCache* folders) { folders_ = folders; }
  FolderCache* FolderCacheInUse() const { return folders_; }

  // The primitives of the decoders.
  void FillInputBuffer();
  // FillInputBuffer reads ahead of the archive position; whoever moves the archive (a seek) discards
  // what was read ahead. InBuf keeps its bytes.
  void DiscardReadAhead();
  // The archive's next bytes for a decoder that takes them whole (stored entries): what was read ahead
  // first. Bytes read, or -1 when nothing could be.
  long long ReadArchive(uint8_t* into, size_t count);
  void PumpMessages();
  void ReportProgress();
  void UpdateCrc32(const uint8_t* bytes, uint32_t n);
  // Writes Window[0 .. n-1] to the target and folds the bytes into Crc; false unless all were written.
  bool FlushWindow(uint32_t n);

  uint8_t ReadByte() {
    if (InPos > InLast) FillInputBuffer();
    return InBuf[InPos++];
  }
  // Makes at least n (at most 16) bits available in BitBuf.
  void NeedBits(unsigned n) {
    while (BitCount < n) {
      if (InPos > InLast) FillInputBuffer();
      BitBuf |= uint32_t{InBuf[InPos++]} << BitCount;
      BitCount = static_cast<uint8_t>(BitCount + 8);
    }
  }
  void DumpBits(unsigned n) {
    BitBuf >>= n;
    BitCount = static_cast<uint8_t>(BitCount - n);
  }
  // Empties the input buffer and the bit buffer, as every decoder does before its first read.
  void ResetInput() {
    InPos = 0;
    InLast = -1;
    WindowPos = 0;
    BitBuf = 0;
    BitCount = 0;
  }

  // The kInBufSize bytes of the last refill: read in place in the read-ahead, or kept in OwnInBuf
  // (before the first refill of an entry, at the archive's tail) with the same bytes a buffer of its own
  // would hold.
  uint8_t* InBuf;
  int16_t InPos = 0;
  int32_t InLast = -1;  // -1: empty, the next read refills
  ProgressReceiver NotifyWindow;
  int16_t NotifyCommand = 0;
  uint16_t WindowPos = 0;
  uint32_t BitBuf = 0;  // bit 0 is the next bit of the stream
  uint8_t BitCount = 0;
  ByteSource* ArchiveFile = nullptr;
  ByteSink* TargetFile = nullptr;
  int32_t CompressedSize = 0;
  int32_t BytesRead = 0;
  int32_t UncompressedSize = 0;
  int16_t LastPercent = 0;
  uint32_t Crc = 0;
  uint16_t Flags = 0;
  bool Abort = false;
  bool EndOfInput = false;
  uint8_t* Window = nullptr;  // kWindowSize (+ kWindowSlack) bytes, zero-filled at the start of each entry
  bool InUse = false;
  uint32_t LastPumpTick = 0;

  DecoderStorage InflateStorage;
  DecoderStorage UnshrinkStorage;

 private:
  struct LocalHeader;
  struct Buffers;

  // The guard and the window of one call; false when another extraction runs on this object.
  bool Enter();
  ResultCode Leave(ResultCode result);
  ResultCode ExtractOpened(ByteSource& archive, const std::string& targetPath, uint16_t attributes,
                           int32_t headerOffset, ProgressReceiver notifyWindow, int16_t notifyCommand,
                           OutputJournal* journal);
  ResultCode ReadLocalHeader(int32_t headerOffset, LocalHeader& header);
  ResultCode Decode(LocalHeader& header, ProgressReceiver notifyWindow, int16_t notifyCommand);
  void Notify();
  uint32_t ReadDescriptorCrc(uint16_t method);
  long long NextRefill();
  void HoldInBuf();

  EngineCallbacks callbacks_;
  std::unique_ptr<Buffers> buffers_;
  FolderCache* folders_ = nullptr;
};

}  // namespace unzip
