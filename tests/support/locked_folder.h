#pragma once
// A folder that refuses new files for the life of the object, as a folder without rights does. Natively
// it gets read-only permissions, or for root (whom permissions do not stop) the immutable attribute;
// under Wine the end-to-end tests get such folders from a CTest fixture instead (locked_folders.sh).
#include <string>

namespace test {

class LockedFolder {
 public:
  LockedFolder() = default;
  ~LockedFolder();
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  // path: an existing folder as a Windows path text. False with the reason when it cannot be locked here.
  bool Lock(const std::string& path, std::string& whyNot);

 private:
  std::string native_;
  bool immutable_ = false;
};

}  // namespace test
