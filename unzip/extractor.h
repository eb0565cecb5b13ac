#pragma once
// The ZIP engine's extraction object: all an extraction needs (input buffer and bit reader, output
// window, read-ahead, decoder tables), its state private, and the primitives every decoder uses. One
// extraction runs on an object at a time; a call that re-enters it from a pumped message gets unzip_InUse.
#include <cstdint>
#include <memory>
#include <string>

#include "unzip/byte_streams.h"
#include "unzip/decoder_storage.h"
#include "unzip/engine_callbacks.h"
#include "unzip/folder_cache.h"
#include "unzip/output_journal.h"
#include "unzip/result_codes.h"

namespace unzip {

constexpr int kInBufSize = 2048;
constexpr int kWindowSize = 32768;
// Bytes behind the window that fast copies may touch (and restore); never part of the output.
constexpr int kWindowSlack = 32;
// Inflate decodes into one linear buffer: the window's 32 KiB of history, then an output block of this
// size, so that a match never wraps; the last 32 KiB move to the front once per block.
constexpr int kOutputBlockSize = 131072;
// Sizes given to streamed entries (flag bit 3, compressed size 0): 0x7FFFFFFF - 100.
constexpr int32_t kStreamingPlaceholder = 2147483547;

extern const uint16_t MaskBits[17];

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
  // The same for an archive that is open already (kept open by the caller across entries), with the
  // target's length in the code page's bytes known to the caller (the archive driver has the entry
  // name's from the directory), so that the path is not converted to measure it.
  ResultCode ExtractEntry(ByteSource& archive, const std::string& targetPath, size_t targetBytes, uint16_t attributes,
                          int32_t headerOffset, OutputJournal* journal = nullptr);
  // Decodes the entry whose local header starts at headerOffset of the archive bytes into the sink,
  // with the same checks, codes, progress and pumping as ExtractEntry; the sink holds the entry's bytes
  // even when the CRC does not match (the result then says so).
  ResultCode DecodeEntry(const uint8_t* archive, size_t size, int32_t headerOffset, ByteSink& sink,
                         ProgressReceiver notifyWindow = {}, int16_t notifyCommand = 0);

  const EngineCallbacks& Callbacks() const { return callbacks_; }
  // During a run of the archive driver: folders are made through its cache instead of the folder walk,
  // and the current folder stays put. Null ends the run.
  // A run reads its archive's entries in turn: the next entry's local header is taken from what the
  // previous one read ahead when it is there.
  void UseFolderCache(FolderCache* folders);
  FolderCache* FolderCacheInUse() const { return folders_; }
  // Whether an extraction runs on this object (or one left by a thrown handler has not gone stale).
  bool InUse() const { return inUse_; }

  // What the decoders see of the entry being decoded. The input, the bit buffer and the flags are reset
  // once per entry, before its decoder starts.
  int32_t CompressedSize() const { return compressedSize_; }
  int32_t UncompressedSize() const { return uncompressedSize_; }
  uint16_t Flags() const { return flags_; }
  bool Aborted() const { return abort_; }
  bool EndOfInput() const { return endOfInput_; }
  // kWindowSize + kOutputBlockSize + kWindowSlack bytes, the first kWindowSize + kWindowSlack of them
  // zero-filled at the start of each entry; null between calls.
  uint8_t* Window() const { return window_; }
  // For a decoder that writes only past the first kWindowSize bytes until it says otherwise: true while
  // they are still zeros, so that the next entry need not clear them again.
  void HistoryStillZero(bool zero) { historyZero_ = zero; }

  // Input: kInBufSize-byte refills (pumping and reporting progress at each), read bit by bit.
  void FillInputBuffer();
  uint8_t ReadByte() {
    if (inPos_ > inLast_) FillInputBuffer();
    return inBuf_[inPos_++];
  }
  // Makes at least n (at most 16) bits available in BitBuf.
  void NeedBits(unsigned n) {
    while (bitCount_ < n) {
      if (inPos_ > inLast_) FillInputBuffer();
      bitBuf_ |= uint32_t{inBuf_[inPos_++]} << bitCount_;
      bitCount_ = static_cast<uint8_t>(bitCount_ + 8);
    }
  }
  void DumpBits(unsigned n) {
    bitBuf_ >>= n;
    bitCount_ = static_cast<uint8_t>(bitCount_ - n);
  }
  uint32_t BitBuf() const { return bitBuf_; }  // bit 0 is the next bit of the stream
  unsigned BitCount() const { return bitCount_; }
  // Whole bytes straight from the input into `into` (the bit buffer empty), at most max: what the last
  // refill has left, after a refill when it has nothing left. A refill that sets a flag still delivers
  // the byte being read, as a byte-wise read would. Returns the count.
  unsigned CopyInput(uint8_t* into, unsigned max);

  // The fast loops' hold on the input: the refill's unread bytes and the bit buffer. They hand back
  // where they stopped and the bits still buffered (never more than they took from the bytes).
  struct InputRange {
    const uint8_t* next;
    const uint8_t* end;
    uint32_t bitBuf;
    unsigned bitCount;
  };
  InputRange TakeInput() const { return {inBuf_ + inPos_, inBuf_ + inLast_ + 1, bitBuf_, bitCount_}; }
  void ReturnInput(const uint8_t* next, uint32_t bitBuf, unsigned bitCount) {
    inPos_ = static_cast<int16_t>(next - inBuf_);
    bitBuf_ = bitBuf;
    bitCount_ = static_cast<uint8_t>(bitCount);
  }

  // For a decoder that takes the archive's bytes whole (stored entries): the next bytes, what was read
  // ahead first; bytes read, or -1 when nothing could be. CountStored adds what it consumed to the
  // progress count.
  long long ReadArchive(uint8_t* into, size_t count);
  int32_t BytesRead() const { return bytesRead_; }
  void CountStored(int32_t n) { bytesRead_ += n; }
  void PumpMessages();
  void ReportProgress();
  // Writes bytes[0 .. n-1] to the target and folds them into the CRC; false unless all were written.
  bool Flush(const uint8_t* bytes, uint32_t n);
  bool FlushWindow(uint32_t n) { return Flush(window_, n); }

 private:
  struct LocalHeader;
  struct Buffers;
  friend class ExtractorTestAccess;

  // The guard and the window of one call; false when another extraction runs on this object.
  bool Enter();
  ResultCode Leave(ResultCode result);
  // Lets go of the streams, the window and the receiver of a call.
  void LetGo();
  ResultCode ExtractOpened(ByteSource& archive, const std::string& targetPath, size_t targetBytes,
                           uint16_t attributes, int32_t headerOffset, ProgressReceiver notifyWindow,
                           int16_t notifyCommand, OutputJournal* journal);
  ResultCode ReadLocalHeader(int32_t headerOffset, LocalHeader& header);
  ResultCode Decode(LocalHeader& header, ProgressReceiver notifyWindow, int16_t notifyCommand);
  void Notify();
  uint32_t ReadDescriptorCrc(uint16_t method);
  // Empties the input buffer and the bit buffer.
  void ResetInput();
  // Moves InBuf's bytes into its own storage before the read-ahead under them is overwritten.
  void HoldInBuf();
  // Whether the read-ahead holds the local header at headerOffset of the run's archive: its index
  // there and the bytes held from it on.
  bool ReadAheadHolds(int32_t headerOffset, size_t& at, long long& held) const;
  long long NextRefill();

  EngineCallbacks callbacks_;
  std::unique_ptr<Buffers> buffers_;
  FolderCache* folders_ = nullptr;
  DecoderCaches caches_;

  // The kInBufSize bytes of the last refill: read in place in the read-ahead, or kept in the buffers'
  // own InBuf (before the first refill of an entry, at the archive's tail) with the same bytes a buffer
  // of its own would hold.
  uint8_t* inBuf_;
  int16_t inPos_ = 0;
  int32_t inLast_ = -1;  // -1: empty, the next read refills
  uint32_t bitBuf_ = 0;
  uint8_t bitCount_ = 0;
  bool endOfInput_ = false;
  ByteSource* archive_ = nullptr;
  ByteSource* readAheadSource_ = nullptr;  // the archive the read-ahead was read from
  ByteSink* target_ = nullptr;
  int32_t compressedSize_ = 0;
  int32_t bytesRead_ = 0;
  int32_t uncompressedSize_ = 0;
  uint16_t flags_ = 0;
  uint32_t crc_ = 0;
  uint8_t* window_ = nullptr;
  bool historyZero_ = false;  // the window's first kWindowSize bytes are zeros
  ProgressReceiver notifyWindow_;
  int16_t notifyCommand_ = 0;
  int16_t lastPercent_ = 0;
  bool abort_ = false;
  bool inUse_ = false;
  uint32_t lastPumpTick_ = 0;
};

}  // namespace unzip
