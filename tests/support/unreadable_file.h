#pragma once
// A file that exists but cannot be opened for reading for the life of the object. Under Windows it is
// held open by a handle that shares nothing; natively it loses its permissions, and root (whom
// permissions do not stop) gives up its right to override them on this thread meanwhile.
#include <string>

namespace test {

class UnreadableFile {
 public:
  UnreadableFile() = default;
  ~UnreadableFile();
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;

  // path: an existing file as a Windows path text. False with the reason when it cannot be done here.
  bool Make(const std::string& path, std::string& whyNot);

 private:
  std::string native_;
  bool capabilitiesDropped_ = false;
  [[maybe_unused]] void* handle_ = nullptr;  // held open on Windows only
};

}  // namespace test
