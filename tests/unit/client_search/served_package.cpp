/*
 * Builds the module index served for one package and the fixture that the package tests build on
 * the served suite. SetUp serves an empty client index. SearchAndDownload then drives the window
 * through a search and, when something is listed, a download. DownloadFlag and Kept read
 * afterwards what the client left in the package folder, so they only mean something after
 * SearchAndDownload has run.
 */
#include "served_package.h"

#include "platform/crypto.h"
#include "platform/headless.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace client {
namespace {

constexpr char kStatusFile[] = "UpgKelmmzdyStatus.ini";

// Gives two lines per file, the byte count and the lowercase hex SHA-256, keyed by extension. For
// example, the exe line reads "Size.exe=3026" for the test's 3026-byte program.
std::string SizeAndHash(const std::string& extension, const std::string& bytes) {
  return "Size." + extension + "=" + std::to_string(bytes.size()) + "\r\nSHA256." + extension + "=" +
         platform::crypto::HexLower(platform::crypto::Sha256(bytes)) + "\r\n";
}

}  // namespace

std::string PackageIndex(const std::string& exe, const std::vector<std::string>& parts) {
  std::string index = "[UPGRADE]\r\n" + std::string(kPackage) + "\r\n\r\n[" + kPackage +
                      "]\r\nBuild=1.0.0.5\r\nPocetPriloh=" + std::to_string(parts.size()) + "\r\n" +
                      SizeAndHash("exe", exe);
  for (size_t n = 0; n < parts.size(); ++n) {
    const std::string number = std::to_string(n + 1);
    // Part numbers are padded with zeros to three digits, so the first part gets the keys
    // "Size.001" and "SHA256.001", and a twelfth part would get "012".
    index += SizeAndHash(std::string(3 - number.size(), '0') + number, parts[n]);
  }
  return index;
}

void ServedPackageTest::SetUp() {
  ServedSuiteTest::SetUp();
  // A failed ASSERT in the base SetUp only returns from that function, so this stops before
  // serving into a folder that may never have been made.
  if (HasFatalFailure()) return;
  packageDir_ = upgradeDir_ + kPackage + "\\";
  Serve("upgkelmupdt.ini", "[UPGRADE]\r\n");
}

TMainForm& ServedPackageTest::SearchAndDownload() {
  StartForm("ZorvoWebUpdate.exe /AGE=Mzdy /BLD=00001.00000.00000.00000");
  EXPECT_TRUE(platform::headless::Press(form_->btnVyhledat));
  // When the index was refused nothing is listed, so the download is skipped and the test can
  // still check the dialogs.
  if (form_->chlibxSeznamUpgr.Count() > 0) {
    EXPECT_TRUE(platform::headless::Press(form_->bnDownload));
  }
  return *form_;
}

std::string ServedPackageTest::DownloadFlag() {
  return platform::IniFile(packageDir_ + kStatusFile).ReadString("POPIS", "Download", "<none>");
}

std::map<std::string, std::string> ServedPackageTest::Kept() {
  std::map<std::string, std::string> files;
  // With no folder the result is an empty map, the same as for an empty folder.
  if (!fs::exists(PackageFolder())) return files;
  for (const auto& entry : fs::directory_iterator(PackageFolder())) {
    const std::string name = entry.path().filename().string();
    if (name != kStatusFile) files[name] = test::ReadFileBytes(entry.path());
  }
  return files;
}

fs::path ServedPackageTest::PackageFolder() const { return local_->Path() / "Upgrade" / kPackage; }

}  // namespace client
