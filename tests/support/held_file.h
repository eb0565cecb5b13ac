#pragma once
// A file held open as a running program holds its own files, so that it cannot be replaced, until
// Release or the end of the object. Under Windows a handle that does not share delete access (the
// right a rename needs); natively an exclusive flock, which is how the native backend tells a file in use.
#include <string>

namespace test {

class HeldFile {
 public:
  HeldFile() = default;
  ~HeldFile() { Release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // path: an existing file as a Windows path text; false when it cannot be held.
  bool Hold(const std::string& path);
  void Release();

 private:
  [[maybe_unused]] void* handle_ = nullptr;  // held open on Windows only
  int fd_ = -1;
};

}  // namespace test
