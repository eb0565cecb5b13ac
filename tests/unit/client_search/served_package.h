#pragma once
// The ground of the tests of what the client keeps of one package: UpgKelmmzdy05 (build 1.0.0.5) of
// module Mzdy, served beside an empty index of the client's own, searched for and downloaded by the
// window, and what its package folder holds afterwards.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "served_suite.h"

namespace client {

inline constexpr char kPackage[] = "UpgKelmmzdy05";

// The module index of the package as the packaging tool writes it: the program and each part with its
// size and SHA-256.
std::string PackageIndex(const std::string& exe, const std::vector<std::string>& parts = {});

class ServedPackageTest : public ServedSuiteTest {
 protected:
  using ServedSuiteTest::ServedSuiteTest;
  void SetUp() override;

  // Searches as module Mzdy; when the package is listed, downloads it.
  TMainForm& SearchAndDownload();
  // "Download" of the package's status file; "<none>" without one.
  std::string DownloadFlag();
  // The files of the package folder besides its status file, with their content.
  std::map<std::string, std::string> Kept();
  std::filesystem::path PackageFolder() const;

  std::string packageDir_;  // the package folder as the client names it, ending in "\"
};

}  // namespace client
