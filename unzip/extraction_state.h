#pragma once
// The process-wide state of the entry extraction core and the primitives every decoder uses: the
// 2048-byte input buffer with its bit reader, and the 32768-byte output window with its flush.
#include <cstdint>
#include <functional>

#include "platform/files.h"

namespace unzip {

constexpr int kInBufSize = 2048;
constexpr int kWindowSize = 32768;
// Bytes behind the window that fast copies may touch (and restore); never part of the output.
constexpr int kWindowSlack = 32;
// Sizes given to streamed entries (flag bit 3, compressed size 0): 0x7FFFFFFF - 100.
constexpr int32_t kStreamingPlaceholder = 2147483547;

// Stands in for the notify window: called with the notify command and the address of a 16-bit variable
// holding the percentage; storing 0xFFFF there requests an abort. An empty receiver is "no window".
using ProgressReceiver = std::function<void(int16_t command, uint16_t* percent)>;

// Stands in for the asynchronous key state: whether the key with this virtual-key code is held down.
// Used when there is no receiver and the notify command is not 0.
using KeyStateProbe = std::function<bool(int16_t virtualKey)>;
void SetKeyStateProbe(KeyStateProbe probe);

struct ExtractionState {
  uint8_t OwnInBuf[kInBufSize];
  // The kInBufSize bytes of the last refill: read in place in the read-ahead, or kept in OwnInBuf
  // (before the first refill of an entry, at the archive's tail) with the same bytes a buffer of its own
  // would hold.
  uint8_t* InBuf = OwnInBuf;
  int16_t InPos;
  int32_t InLast;              // -1: empty, the next read refills
  ProgressReceiver NotifyWindow;
  int16_t NotifyCommand;
  uint16_t WindowPos;
  uint32_t BitBuf;             // bit 0 is the next bit of the stream
  uint8_t BitCount;
  platform::File ArchiveFile;
  platform::File TargetFile;
  int32_t CompressedSize;
  int32_t BytesRead;
  int32_t UncompressedSize;
  int16_t LastPercent;
  uint32_t Crc;
  uint16_t Flags;
  bool Abort;
  bool EndOfInput;
  uint8_t* Window;             // kWindowSize (+ kWindowSlack) bytes, zero-filled at the start of each entry
  bool InUse;
  uint32_t LastPumpTick;
};

extern ExtractionState state;
extern const uint16_t MaskBits[17];

void FillInputBuffer();
// FillInputBuffer reads ahead of the archive position; whoever moves ArchiveFile (a seek, a direct read)
// discards what was read ahead. InBuf keeps its bytes.
void DiscardReadAhead();
void PumpMessages();
void ReportProgress();
void UpdateCrc32(const uint8_t* bytes, uint32_t n);
// Writes Window[0 .. n-1] to the target and folds the bytes into Crc; false unless all were written.
bool FlushWindow(uint32_t n);

inline uint8_t ReadByte() {
  if (state.InPos > state.InLast) FillInputBuffer();
  return state.InBuf[state.InPos++];
}

// Makes at least n (at most 16) bits available in BitBuf.
inline void NeedBits(unsigned n) {
  while (state.BitCount < n) {
    if (state.InPos > state.InLast) FillInputBuffer();
    state.BitBuf |= uint32_t{state.InBuf[state.InPos++]} << state.BitCount;
    state.BitCount = static_cast<uint8_t>(state.BitCount + 8);
  }
}

inline void DumpBits(unsigned n) {
  state.BitBuf >>= n;
  state.BitCount = static_cast<uint8_t>(state.BitCount - n);
}

// Empties the input buffer and the bit buffer, as every decoder does before its first read.
inline void ResetInput() {
  state.InPos = 0;
  state.InLast = -1;
  state.WindowPos = 0;
  state.BitBuf = 0;
  state.BitCount = 0;
}

}  // namespace unzip
