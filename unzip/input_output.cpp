// The core's input side (2048-byte refills of InBuf) and output side (flushing Window into the target).
#include <cstdint>

#include "unzip/crc32.h"
#include "unzip/extraction_state.h"

namespace unzip {

ExtractionState state;

const uint16_t MaskBits[17] = {0x0000, 0x0001, 0x0003, 0x0007, 0x000F, 0x001F, 0x003F, 0x007F, 0x00FF,
                               0x01FF, 0x03FF, 0x07FF, 0x0FFF, 0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF};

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
  long long count = state.ArchiveFile.Read(state.InBuf, kInBufSize);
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
