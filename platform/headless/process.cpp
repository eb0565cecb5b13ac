// Headless process services: the command line is set by tests; mutexes and registered messages live in
// this process only, so a test plays the other copy by creating the mutex first.
#include <map>
#include <set>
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
std::set<std::string>& Mutexes() {
  static std::set<std::string> names;
  return names;
}
std::map<std::string, uint32_t>& Registered() {
  static std::map<std::string, uint32_t> numbers;
  return numbers;
}
}  // namespace

std::string CommandLineText() { return Line(); }

NamedMutex::~NamedMutex() = default;

bool NamedMutex::Create(const std::string& name) {
  // Mutex names ignore case, as the system's object names do.
  alreadyExisted_ = !Mutexes().insert(UpperAscii(name)).second;
  owned_ = !alreadyExisted_;
  handle_ = 1;
  return true;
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

namespace headless {
void SetCommandLine(const std::string& commandLine) { Line() = commandLine; }
void ResetProcess() {
  Line() = kDefaultCommandLine;
  Mutexes().clear();
  Registered().clear();
}
}  // namespace headless

}  // namespace platform
