#pragma once
// What a transfer of the update client reports while it runs, for whoever shows it (the window's status
// bar, progress bar and transfer log; a test's record).
#include <string>

namespace client {

class TransferProgress {
 public:
  virtual ~TransferProgress() = default;
  // One line of the transfer log, without its time stamp.
  virtual void Log(const std::string& line) = 0;
  // The HTTP client's status text (resolving, connecting, disconnecting).
  virtual void Status(const std::string& text) = 0;
  // The size of the whole file, 0 when not announced.
  virtual void WorkBegin(long long expectedBytes) = 0;
  virtual void Work(long long bytesSoFar) = 0;
  virtual void WorkEnd() = 0;
  // A file's transfer begins, after the pump before it: the name shown with its progress (a package
  // file's name; empty for an index).
  virtual void FileBegins(const std::string& shownName) = 0;
  // Lets the user act (the stop button) between socket waits and before each file.
  virtual void Pump() = 0;
};

}  // namespace client
