#pragma once
// The suite's fixed names, one home for the client, the installer and the packaging tool: the index
// names of its packages, the server index's section and keys, the package status file, the
// installation log, the Upgrade folder beside the program folder and its counterpart on the update
// server, where the suite is installed, and the installer's temporary archive.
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

// The Upgrade folder seen from a program folder (which ends with a backslash), and its name below a data
// folder; an install target whose path holds a folder of this name may be such a folder.
inline constexpr char kUpgradeFromProgramDir[] = "..\\Upgrade\\";
inline constexpr char kUpgradeFolderName[] = "Upgrade";
// The update server's folder of module packages and their indexes, below its root URL.
inline constexpr char kServerUpgradeFolder[] = "ftp/upgrade/";
// The program that marks an Upgrade folder as the suite's own.
inline constexpr char kMoverProgram[] = "PkgMover.exe";
// The suite's file in its Set folder (or Set_), seen from a program folder: it marks a program folder.
inline constexpr char kSuiteMarkerFromProgramDir[] = "..\\Set\\Kelm.dat";
inline constexpr char kSuiteMarkerFromProgramDirAlt[] = "..\\Set_\\Kelm.dat";

// Where the installer looks for the suite below a drive, in this order; each holds the program folder
// kProgramFolderName and the suite's file that names its data folder (its key kDataPathKey).
inline constexpr const char* kSuiteBases[] = {"\\Program Files\\Zorvo\\Kelm\\", "\\ProgramData\\Zorvo\\Kelm\\",
                                              "\\Programy\\Zorvo\\Kelm\\"};
inline constexpr char kProgramFolderName[] = "Prg";
inline constexpr char kDataPathFile[] = "Set\\Datapath.ini";
inline constexpr char kDataPathKey[] = "DATAPATH";
// The program label whose packages go to any folder.
inline constexpr char kAnyFolderProgramLabel[] = "Presence";
// The installer's temporary archive, in the chosen temporary folder.
inline constexpr char kTempArchiveName[] = "ZorvoKelmSetup.dat";

// kIndexNamePrefix + moduleCode in lower case (letters A to Z).
std::string ModuleIndexName(std::string_view moduleCode);
// True when the index name begins with kIndexNamePrefix, the case of the letters ignored: only the
// suite's own packages write the installation log.
bool IsSuiteIndexName(std::string_view indexName);

}  // namespace pkgstatus
