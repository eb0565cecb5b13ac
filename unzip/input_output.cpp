// The core's input side (2048-byte refills of InBuf) and output side (flushing Window into the target).
#include <cstdint>
#include <cstring>

#include "unzip/crc32.h"
#include "unzip/extraction_state.h"

namespace unzip {

ExtractionState state;

const uint16_t MaskBits[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                               0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

namespace {

// Read-ahead under the 2048-byte refills: the same bytes reach InBuf at the same refills, with one
// system call per 64 KiB instead of one per refill, and whole refills are not even copied.
struct ReadAhead {
  uint8_t data[65536];
  size_t pos = 0, end = 0;
} readAhead;

// Moves InBuf's bytes into its own storage before the read-ahead under them is overwritten.
void HoldInBuf() {
  if (state.InBuf == state.OwnInBuf) return;
  std::memcpy(state.OwnInBuf, state.InBuf, kInBufSize);
  state.InBuf = state.OwnInBuf;
}

// Points InBuf at the next refill's bytes; returns their count (below kInBufSize only at the archive's
// end), or 0 or less when nothing could be read, with InBuf's bytes left as they were.
long long NextRefill() {
  if (readAhead.pos == readAhead.end) {
    HoldInBuf();
    // No further ahead than the refills can still ask for (they stop past the compressed size and its
    // slack), in whole refills, so that small entries do not read 64 KiB each.
    int64_t wanted = int64_t{state.CompressedSize} + 2 - state.BytesRead + kInBufSize;
    wanted = (wanted + kInBufSize - 1) / kInBufSize * kInBufSize;
    size_t ask = wanted < int64_t{sizeof readAhead.data} ? static_cast<size_t>(wanted) : sizeof readAhead.data;
    if (ask < kInBufSize) ask = kInBufSize;
    long long got = state.ArchiveFile.Read(readAhead.data, ask);
    if (got <= 0) return got;
    readAhead.pos = 0;
    readAhead.end = static_cast<size_t>(got);
  }
  const size_t available = readAhead.end - readAhead.pos;
  if (available >= kInBufSize) {
    state.InBuf = readAhead.data + readAhead.pos;
    readAhead.pos += kInBufSize;
    return kInBufSize;
  }
  // A short refill overwrites the front of the buffer; the bytes behind stay from before.
  HoldInBuf();
  std::memcpy(state.InBuf, readAhead.data + readAhead.pos, available);
  readAhead.pos += available;
  return static_cast<long long>(available);
}

}  // namespace

void DiscardReadAhead() {
  HoldInBuf();
  readAhead.pos = readAhead.end = 0;
}

void FillInputBuffer() {
  // Two bytes of slack: bit readers look ahead up to 16 bits past the end of their data.
  if (int64_t{state.BytesRead} > int64_t{state.CompressedSize} + 2) {
    state.EndOfInput = true;
    state.InLast = kInBufSize - 1;
    state.InPos = 0;
    return;
  }
  PumpMessages();
  ReportProgress();
  long long count = NextRefill();
  if (count <= 0) {
    // The previous contents count as input; the decoder stops at its next look at EndOfInput.
    count = kInBufSize;
    state.EndOfInput = true;
  }
  state.BytesRead = static_cast<int32_t>(static_cast<uint32_t>(state.BytesRead) + static_cast<uint32_t>(count));
  state.InLast = static_cast<int32_t>(count) - 1;
  state.InPos = 0;
}

void UpdateCrc32(const uint8_t* bytes, uint32_t n) { state.Crc = Crc32Update(state.Crc, bytes, n); }

bool FlushWindow(uint32_t n) {
  bool written = state.TargetFile.Write(state.Window, n);
  UpdateCrc32(state.Window, n);
  return written;
}

}  // namespace unzip
