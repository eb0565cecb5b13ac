#pragma once
// Process services: the command line, the single-instance mutex and the registered window message that
// a second copy broadcasts.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The whole command line as the system gave it, the program's own path included.
std::string CommandLineText();
// Arguments after the program's path, split as the programs' class library does it: blanks separate
// arguments, double quotes group blanks into one and are removed, a backslash has no special meaning.
std::vector<std::string> CommandLineArguments();
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// A named mutex created with initial ownership.
class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // False when the mutex could not be created at all.
  bool Create(const std::string& name);
  // The mutex existed before Create (another process created it).
  bool AlreadyExisted() const { return alreadyExisted_; }
  bool IsSet() const { return handle_ != 0; }
  // Releases the ownership; false when that fails (for example when this thread does not own it).
  bool Release();

 private:
  intptr_t handle_ = 0;
  bool alreadyExisted_ = false;
  bool owned_ = false;
};

// A message number unique to the text within the desktop session; 0 on failure.
uint32_t RegisterMessage(const std::string& name);
// Posts the message to all top-level windows.
bool BroadcastPost(uint32_t message, uintptr_t wParam, intptr_t lParam);
// Lets whatever process comes next take the foreground (the first copy, answering a broadcast).
void AllowAnyProcessToForeground();

}  // namespace platform
