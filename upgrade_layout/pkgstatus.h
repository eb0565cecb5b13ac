#pragma once
// The ground the client and the installer share in the suite's Upgrade folder: the index name of a
// package, where a package's files lie and how they are named, the package status file (section
// "POPIS", written by the client) and the installation log (section "INSTALACE", written by the
// installer). Paths are Windows path texts in UTF-8; folders end in a backslash.
#include <string>
#include <string_view>

#include "platform/files.h"
#include "upgrade_layout/suite_names.h"

namespace pkgstatus {

// The characters before the first decimal digit; the whole text when it holds none.
std::string LeadingNonDigits(std::string_view text);

// The one check for a name from the server index that becomes a folder or file name (a package name,
// or a package file name made from one): platform::IsPlainFileName, and no ".." anywhere in it.
bool IsSafeName(std::string_view name);

// upgradeDir + packageName + "\".
std::string PackageFolder(const std::string& upgradeDir, const std::string& packageName);
// packageName + ".exe".
std::string PackageProgramName(const std::string& packageName);
// packageName + "." + the number with three digits ("P.001" for 1).
std::string AttachmentName(const std::string& packageName, int number);
// LeadingNonDigits(packageName) + "Status.ini".
std::string StatusFileName(const std::string& packageName);
// The package status file inside its package folder.
std::string StatusFilePath(const std::string& upgradeDir, const std::string& packageName);

// Package status file.
// Before a package's files are fetched: erases section "POPIS", writes "Download" = 0, "Build",
// "PocetPriloh", and flushes. On failure: false, error holds the platform's text naming the file.
bool BeginPackageDownload(const std::string& statusPath, std::string_view build, int attachmentCount,
                          platform::SystemError& error);
// After all files of a package: writes "Download" = 1 and flushes.
bool FinishPackageDownload(const std::string& statusPath, platform::SystemError& error);
// Flushes the file once more as its last use in a run.
void ClosePackageStatus(const std::string& statusPath);
// True only when the file exists and its "Download" key reads as exactly 1.
bool IsPackageDownloaded(const std::string& statusPath);

// Installation log.
// upgradeDir + indexName + "Status.ini".
std::string InstallationLogPath(const std::string& upgradeDir, const std::string& indexName);
// The log key of an installer program file name: the name up to its first "." with blanks removed.
std::string InstallationLogKey(std::string_view programFileName);
// "dd.mm.yyyy hh:nn".
std::string InstallationTimeText(const platform::LocalTime& time);
// Sets key = InstallationTimeText(time) in section "INSTALACE"; other keys and sections stay.
bool WriteInstallationLog(const std::string& logPath, std::string_view key, const platform::LocalTime& time,
                          platform::SystemError& error);

}  // namespace pkgstatus
