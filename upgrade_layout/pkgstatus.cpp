/*
 * Builds the names and paths of the Upgrade folder shared by the client and the installer, and
 * reads and writes the two INI files kept there. A package's status file is set up by
 * BeginPackageDownload and completed by FinishPackageDownload once every file has arrived;
 * IsPackageDownloaded reports the completed state. The installation log gets one timestamp key per
 * installer program.
 */
#include "upgrade_layout/pkgstatus.h"

#include <cstdio>

#include "platform/file_names.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace pkgstatus {

std::string LeadingNonDigits(std::string_view text) {
  // With no digit, find_first_of gives npos and substr keeps the whole text; for Pkg42 the result
  // is Pkg.
  size_t digit = text.find_first_of("0123456789");
  return std::string(text.substr(0, digit));
}

bool IsSafeName(std::string_view name) {
  // Stricter than the platform's rule: no ".." anywhere in a name from the index.
  return platform::IsPlainFileName(name) && name.find("..") == std::string_view::npos;
}

std::string ModuleIndexName(std::string_view moduleCode) {
  return kIndexNamePrefix + platform::LowerAscii(moduleCode);
}

bool IsSuiteIndexName(std::string_view indexName) {
  // A name shorter than the prefix is compared whole, since substr stops at its end.
  return platform::SameTextAscii(indexName.substr(0, kIndexNamePrefixLength), kIndexNamePrefix);
}

std::string PackageFolder(const std::string& upgradeDir, const std::string& packageName) {
  return upgradeDir + packageName + "\\";
}

std::string PackageProgramName(const std::string& packageName) { return packageName + ".exe"; }

std::string AttachmentName(const std::string& packageName, int number) {
  char digits[16];
  // %03d pads to at least three digits: 7 gives 007, while 1234 stays 1234.
  std::snprintf(digits, sizeof digits, "%03d", number);
  return packageName + "." + digits;
}

std::string StatusFileName(const std::string& packageName) {
  // Digits of the package name are dropped, so Pkg42 and Pkg43 both get PkgStatus.ini, each in its
  // own folder.
  return LeadingNonDigits(packageName) + kStatusFileSuffix;
}

std::string StatusFilePath(const std::string& upgradeDir, const std::string& packageName) {
  return PackageFolder(upgradeDir, packageName) + StatusFileName(packageName);
}

bool BeginPackageDownload(const std::string& statusPath, std::string_view build, int attachmentCount,
                          platform::SystemError& error) {
  platform::IniFile file(statusPath);
  // The && chain stops at the first failed step. Download is set to 0 before Build and
  // PocetPriloh, so a fetch cut short reads as not downloaded.
  bool ok = file.EraseSection(kStatusSection) && file.WriteString(kStatusSection, kDownloadKey, "0") &&
            file.WriteString(kStatusSection, kBuildKey, build) &&
            file.WriteString(kStatusSection, kAttachmentsKey, std::to_string(attachmentCount)) && file.Flush();
  if (!ok) error = file.LastError();
  return ok;
}

bool FinishPackageDownload(const std::string& statusPath, platform::SystemError& error) {
  platform::IniFile file(statusPath);
  bool ok = file.WriteString(kStatusSection, kDownloadKey, "1") && file.Flush();
  if (!ok) error = file.LastError();
  return ok;
}

// Any flush failure is ignored here.
void ClosePackageStatus(const std::string& statusPath) { platform::IniFile(statusPath).Flush(); }

bool IsPackageDownloaded(const std::string& statusPath) {
  // A missing file reads as not downloaded without being opened.
  if (!platform::FileExists(statusPath)) return false;
  // Only the value 1 counts; a missing key gives the default 0.
  return platform::IniFile(statusPath).ReadInteger(kStatusSection, kDownloadKey, 0) == 1;
}

std::string InstallationLogPath(const std::string& upgradeDir, const std::string& indexName) {
  return upgradeDir + indexName + kStatusFileSuffix;
}

std::string InstallationLogKey(std::string_view programFileName) {
  // With no dot, the whole name is kept; setup.exe gives setup.
  return platform::Trim(programFileName.substr(0, programFileName.find('.')));
}

std::string InstallationTimeText(const platform::LocalTime& t) {
  char text[64];
  // Each field is padded with zeros, the year to four digits, and the day comes first.
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d", t.day, t.month, t.year, t.hour, t.minute);
  return text;
}

bool WriteInstallationLog(const std::string& logPath, std::string_view key, const platform::LocalTime& time,
                          platform::SystemError& error) {
  platform::IniFile file(logPath);
  bool ok = file.WriteString(kInstallationSection, key, InstallationTimeText(time)) && file.Flush();
  if (!ok) error = file.LastError();
  return ok;
}

}  // namespace pkgstatus
