#include <deque>
#include <functional>

#include "platform/headless.h"
#include "platform/pump.h"

namespace platform {
namespace {
std::deque<std::function<void()>>& Posted() {
  static std::deque<std::function<void()>> queue;
  return queue;
}
long pumps = 0;
}  // namespace

void ProcessMessages() {
  ++pumps;
  // Actions posted while these run wait for the next pump, as messages posted by a handler would.
  std::deque<std::function<void()>> now;
  now.swap(Posted());
  for (auto& fn : now) fn();
}

namespace headless {
void PostAction(std::function<void()> fn) { Posted().push_back(std::move(fn)); }
long PumpCount() { return pumps; }
void ResetPump() {
  Posted().clear();
  pumps = 0;
}
}  // namespace headless

}  // namespace platform
