#pragma once
// What the engine asks of the program around it. The engine has no UI of its own: the program wires
// these to its message pump, its key state and its dialogs.
#include <cstdint>
#include <functional>
#include <string>

namespace unzip {

// Stands in for the notify window: called with the notify command and the address of a 16-bit variable
// holding the percentage; storing 0xFFFF there requests an abort. An empty receiver is "no window".
using ProgressReceiver = std::function<void(int16_t command, uint16_t* percent)>;

struct EngineCallbacks {
  // Handles the messages waiting in the thread's queue; called at the start of each entry, at every
  // input refill and after every stored block.
  std::function<void()> pump;
  // Whether the key with this virtual-key code is held down (abort without a notify window).
  std::function<bool(int16_t virtualKey)> keyDown;
  // The archive driver's question after a failed entry (the whole text, message and question); true to
  // go on with the next entry. Without it the driver stops, as for any answer but yes.
  std::function<bool(const std::string& question)> askToContinue;
};

}  // namespace unzip
