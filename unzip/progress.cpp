// Keeping the single-threaded program alive during an extraction: the message pump and the progress
// notification through which the user can abort.
#include <utility>

#include "platform/files.h"
#include "platform/pump.h"
#include "unzip/extraction_state.h"

namespace unzip {
namespace {
KeyStateProbe& KeyProbe() {
  static KeyStateProbe probe;
  return probe;
}
}  // namespace

void SetKeyStateProbe(KeyStateProbe probe) { KeyProbe() = std::move(probe); }

void PumpMessages() {
  state.LastPumpTick = platform::TickCount();
  platform::ProcessMessages();
}

void ReportProgress() {
  if (state.CompressedSize == 0) return;
  int32_t percent;
  if (state.BytesRead <= 1000000)
    percent = state.BytesRead * 100 / state.CompressedSize;
  else
    percent = static_cast<int32_t>(state.BytesRead * 100.0 / state.CompressedSize);
  if (percent > 100) percent = 100;
  if (percent == state.LastPercent) return;
  state.LastPercent = static_cast<int16_t>(percent);
  if (state.NotifyWindow) {
    uint16_t value = static_cast<uint16_t>(percent);
    state.NotifyWindow(state.NotifyCommand, &value);
    state.Abort = value == 0xFFFF;
  } else if (state.NotifyCommand != 0) {
    state.Abort = KeyProbe() && KeyProbe()(state.NotifyCommand);
  }
}

}  // namespace unzip
