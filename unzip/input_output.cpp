// The core's input side (2048-byte refills of InBuf) and output side (flushing Window into the target).
#include <cstdint>
#include <cstring>
#include <utility>

#include "unzip/crc32.h"
#include "unzip/extractor.h"
#include "unzip/extractor_buffers.h"

namespace unzip {

const uint16_t MaskBits[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                               0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

Extractor::Extractor(EngineCallbacks callbacks) : callbacks_(std::move(callbacks)), buffers_(new Buffers()) {
  InBuf = buffers_->ownInBuf;
}

Extractor::~Extractor() = default;

// Moves InBuf's bytes into its own storage before the read-ahead under them is overwritten.
void Extractor::HoldInBuf() {
  if (InBuf == buffers_->ownInBuf) return;
  std::memcpy(buffers_->ownInBuf, InBuf, kInBufSize);
  InBuf = buffers_->ownInBuf;
}


// Points InBuf at the next refill's bytes; returns their count (below kInBufSize only at the archive's
// end), or 0 or less when nothing could be read, with InBuf's bytes left as they were.
long long Extractor::NextRefill() {
  Buffers& b = *buffers_;
  size_t available = b.readAheadEnd - b.readAheadPos;
  if (available < kInBufSize) {
    HoldInBuf();
    // What is left (after a local header, or at the archive's end) moves to the front and is topped up:
    // no further ahead than the refills can still ask for (they stop past the compressed size and its
    // slack), in whole refills, so that small entries do not read 64 KiB each.
    std::memmove(b.readAhead, b.readAhead + b.readAheadPos, available);
    int64_t wanted = int64_t{CompressedSize} + 2 - BytesRead + kInBufSize;
    wanted = (wanted + kInBufSize - 1) / kInBufSize * kInBufSize;
    size_t target = wanted < int64_t{sizeof b.readAhead} ? static_cast<size_t>(wanted) : sizeof b.readAhead;
    if (target < kInBufSize) target = kInBufSize;
    const long long got = ArchiveFile->Read(b.readAhead + available, target - available);
    b.readAheadPos = 0;
    b.readAheadEnd = available + (got > 0 ? static_cast<size_t>(got) : 0);
    available = b.readAheadEnd;
    if (available == 0) return got;
  }
  if (available >= kInBufSize) {
    InBuf = b.readAhead + b.readAheadPos;
    b.readAheadPos += kInBufSize;
    return kInBufSize;
  }
  // A short refill overwrites the front of the buffer; the bytes behind stay from before.
  std::memcpy(InBuf, b.readAhead + b.readAheadPos, available);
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
  const long long got = ArchiveFile->Read(into + held, count - held);
  if (got < 0) return held > 0 ? static_cast<long long>(held) : -1;
  return static_cast<long long>(held) + got;
}

void Extractor::DiscardReadAhead() {
  HoldInBuf();
  buffers_->readAheadPos = buffers_->readAheadEnd = 0;
}

void Extractor::FillInputBuffer() {
  // Two bytes of slack: bit readers look ahead up to 16 bits past the end of their data.
  if (int64_t{BytesRead} > int64_t{CompressedSize} + 2) {
    EndOfInput = true;
    InLast = kInBufSize - 1;
    InPos = 0;
    return;
  }
  PumpMessages();
  ReportProgress();
  long long count = NextRefill();
  if (count <= 0) {
    // The previous contents count as input; the decoder stops at its next look at EndOfInput.
    count = kInBufSize;
    EndOfInput = true;
  }
  BytesRead = static_cast<int32_t>(static_cast<uint32_t>(BytesRead) + static_cast<uint32_t>(count));
  InLast = static_cast<int32_t>(count) - 1;
  InPos = 0;
}

void Extractor::UpdateCrc32(const uint8_t* bytes, uint32_t n) { Crc = Crc32Update(Crc, bytes, n); }

bool Extractor::FlushWindow(uint32_t n) {
  bool written = TargetFile->Write(Window, n);
  UpdateCrc32(Window, n);
  return written;
}

}  // namespace unzip
