#pragma once
// The suite's fixed names, one home for the client, the installer and the packaging tool: the index
// names of its packages, the server index's section and keys, the package status file, the
// installation log and the Upgrade folder beside the program folder.
#include <cstddef>
#include <string>
#include <string_view>

namespace pkgstatus {

// Every index name of the suite begins with this; a module's index name is it followed by the module
// code in lower case (ModuleIndexName), the client's own is kClientIndexName.
inline constexpr char kIndexNamePrefix[] = "UpgKelm";
inline constexpr std::size_t kIndexNamePrefixLength = sizeof kIndexNamePrefix - 1;
inline constexpr char kClientIndexName[] = "UpgKelmUpdt";

// Server index: the section listing the packages, and the keys of a package's own section.
inline constexpr char kUpgradeSection[] = "UPGRADE";
inline constexpr char kBuildKey[] = "Build";
inline constexpr char kAttachmentsKey[] = "PocetPriloh";

// Package status file: index name + kStatusFileSuffix in the package folder; written by the client.
inline constexpr char kStatusFileSuffix[] = "Status.ini";
inline constexpr char kStatusSection[] = "POPIS";
inline constexpr char kDownloadKey[] = "Download";

// Installation log: the same file name in the Upgrade folder; written by the installer.
inline constexpr char kInstallationSection[] = "INSTALACE";

// The Upgrade folder seen from a program folder (which ends with a backslash), and from a data folder.
inline constexpr char kUpgradeFromProgramDir[] = "..\\Upgrade\\";
inline constexpr char kUpgradeFolder[] = "Upgrade\\";
// The program that marks an Upgrade folder as the suite's own.
inline constexpr char kMoverProgram[] = "PkgMover.exe";
// The suite's file in its Set folder (or Set_), seen from a program folder: it marks a program folder.
inline constexpr char kSuiteMarkerFromProgramDir[] = "..\\Set\\Kelm.dat";
inline constexpr char kSuiteMarkerFromProgramDirAlt[] = "..\\Set_\\Kelm.dat";

// kIndexNamePrefix + moduleCode in lower case (letters A to Z).
std::string ModuleIndexName(std::string_view moduleCode);
// True when the index name begins with kIndexNamePrefix, the case of the letters ignored: only the
// suite's own packages write the installation log.
bool IsSuiteIndexName(std::string_view indexName);

}  // namespace pkgstatus
