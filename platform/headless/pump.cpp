/*
 * Headless message pump: tests queue actions either for the next ProcessMessages call or for a
 * given call number. Each call increments the count, takes the whole current queue plus the
 * entries due at that count, and then runs them.
 */
#include <deque>
#include <functional>
#include <map>

#include "platform/headless.h"
#include "platform/pump.h"

namespace platform {
namespace {
std::deque<std::function<void()>>& Posted() {
  static std::deque<std::function<void()>> queue;
  return queue;
}
std::multimap<long, std::function<void()>>& AtPump() {
  static std::multimap<long, std::function<void()>> actions;
  return actions;
}
long pumps = 0;
}  // namespace

void ProcessMessages() {
  ++pumps;
  // Actions posted while these run wait for the next pump, as messages posted by a handler would.
  std::deque<std::function<void()>> now;
  now.swap(Posted());
  auto range = AtPump().equal_range(pumps);
  // Numbered actions run after the immediate ones, and those with equal numbers run in the order
  // they were posted.
  for (auto it = range.first; it != range.second; ++it) now.push_back(std::move(it->second));
  AtPump().erase(range.first, range.second);
  for (auto& fn : now) fn();
}

namespace headless {
void PostAction(std::function<void()> fn) { Posted().push_back(std::move(fn)); }
void PostActionAtPump(long n, std::function<void()> fn) { AtPump().emplace(n, std::move(fn)); }
long PumpCount() { return pumps; }
bool HasPostedActions() { return !Posted().empty() || !AtPump().empty(); }
void ResetPump() {
  Posted().clear();
  AtPump().clear();
  pumps = 0;
}
}  // namespace headless

}  // namespace platform
