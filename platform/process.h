#pragma once
// Process services: the command line, the single-instance mutex and the registered window message that
// a second copy broadcasts.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// The whole command line as the system gave it, the program's own path included.
std::string CommandLineText();
// Arguments after the program's path, split as the programs' class library does it: blanks separate
// arguments, double quotes group blanks into one and are removed, a backslash has no special meaning.
std::vector<std::string> CommandLineArguments();
std::vector<std::string> SplitCommandLine(const std::string& commandLine);
// What follows the program's path in a command line, as it was typed.
std::string ArgumentsText(const std::string& commandLine);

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
  // Releases the ownership and closes the handle, so that the name is free for a new copy at once;
  // false when the release fails (the handle is closed all the same).
  bool Close();
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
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

// Whether starting the program again could give it the rights it lacks: on Windows, while the process
// runs without elevation. The headless backend answers what the test set.
bool CanRestartElevated();
// Starts the program again with the same arguments and current folder, asking the system for
// elevation. False with the reason when no copy started; the code is kErrorCancelled when the user
// refused.
bool RestartElevated(SystemError* error);

}  // namespace platform
