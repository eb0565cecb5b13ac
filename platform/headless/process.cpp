// Headless process services: the command line is set by tests; mutexes and registered messages live in
// this process only, so a test plays the other copy by creating the mutex first.
#include <map>
#include <string>

#include "platform/headless.h"
#include "platform/headless/internal.h"
#include "platform/process.h"
#include "platform/text.h"

namespace platform {
namespace {
const char kDefaultCommandLine[] = "ZorvoTest.exe";
std::string& Line() {
  static std::string line = kDefaultCommandLine;
  return line;
}
// Open handles per mutex name: a name is free again once its last handle is closed.
std::map<std::string, int>& Mutexes() {
  static std::map<std::string, int> handles;
  return handles;
}
struct Elevation {
  bool offered = false;
  bool starts = false;
};
Elevation& ElevationState() {
  static Elevation state;
  return state;
}
std::map<std::string, uint32_t>& Registered() {
  static std::map<std::string, uint32_t> numbers;
  return numbers;
}
}  // namespace

std::string CommandLineText() { return Line(); }

NamedMutex::~NamedMutex() { Close(); }

bool NamedMutex::Create(const std::string& name) {
  Close();
  name_ = name;
  // Mutex names ignore case, as the system's object names do.
  alreadyExisted_ = ++Mutexes()[UpperAscii(name)] > 1;
  owned_ = !alreadyExisted_;
  handle_ = 1;
  return true;
}

bool NamedMutex::Close() {
  if (handle_ == 0) return false;
  const bool released = Release();
  auto it = Mutexes().find(UpperAscii(name_));
  if (it != Mutexes().end() && --it->second <= 0) Mutexes().erase(it);
  handle_ = 0;
  return released;
}

bool NamedMutex::Release() {
  if (handle_ == 0 || !owned_) return false;
  owned_ = false;
  return true;
}

uint32_t RegisterMessage(const std::string& name) {
  auto inserted = Registered().emplace(UpperAscii(name), 0xC000 + static_cast<uint32_t>(Registered().size()));
  return inserted.first->second;
}

bool BroadcastPost(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  headless::PostAction([=] { headless::DeliverMessage({message, wParam, lParam}); });
  return true;
}

void AllowAnyProcessToForeground() {}

bool CanRestartElevated() { return ElevationState().offered; }

bool RestartElevated(SystemError* error) {
  headless::RecordAppEvent("restart elevated: " + ArgumentsText(CommandLineText()));
  if (ElevationState().starts) return true;
  if (error) *error = SystemError{kErrorCancelled, "The operation was canceled by the user."};
  return false;
}

namespace headless {
void SetCommandLine(const std::string& commandLine) { Line() = commandLine; }
void SetElevation(bool offered, bool restartStarts) { ElevationState() = {offered, restartStarts}; }
void ResetProcess() {
  Line() = kDefaultCommandLine;
  Mutexes().clear();
  Registered().clear();
  ElevationState() = {};
}
}  // namespace headless

}  // namespace platform
