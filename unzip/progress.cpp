// Keeping the single-threaded program alive during an extraction: the message pump and the progress
// notification through which the user can abort.
#include "platform/files.h"
#include "unzip/extractor.h"

namespace unzip {

void Extractor::PumpMessages() {
  LastPumpTick = platform::TickCount();
  if (callbacks_.pump) callbacks_.pump();
}

void Extractor::ReportProgress() {
  if (CompressedSize == 0) return;
  int32_t percent;
  if (BytesRead <= 1000000)
    percent = BytesRead * 100 / CompressedSize;
  else
    percent = static_cast<int32_t>(BytesRead * 100.0 / CompressedSize);
  if (percent > 100) percent = 100;
  if (percent == LastPercent) return;
  LastPercent = static_cast<int16_t>(percent);
  if (NotifyWindow) {
    uint16_t value = static_cast<uint16_t>(percent);
    NotifyWindow(NotifyCommand, &value);
    Abort = value == 0xFFFF;
  } else if (NotifyCommand != 0) {
    Abort = callbacks_.keyDown && callbacks_.keyDown(NotifyCommand);
  }
}

}  // namespace unzip
