#pragma once
// The Windows user's Internet settings as the system's Internet options write them (one binary value),
// set for a test and put back as they were when it ends. Windows builds only.
#include <windows.h>

#include <string>
#include <vector>

namespace test {

class InternetSettings {
 public:
  InternetSettings();
  ~InternetSettings();
  InternetSettings(const InternetSettings&) = delete;
  InternetSettings& operator=(const InternetSettings&) = delete;

  // A static proxy with its bypass list (none: direct), an automatic configuration script's address
  // (none: no script) and automatic detection.
  bool Set(const std::string& proxy, const std::string& bypass, const std::string& scriptUrl = std::string(),
           bool detect = false);

 private:
  HKEY key_ = nullptr;
  bool hadOld_ = false;
  std::vector<BYTE> old_;
};

}  // namespace test
