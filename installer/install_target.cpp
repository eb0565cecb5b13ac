/*
 * Turns the typed install folder into a path ending in "\" and decides whether an install may go
 * there. The decision uses the folder text, the program label, whether the folder came from the
 * command line, and a few files found in that folder.
 */
#include "installer/install_target.h"

#include "platform/files.h"
#include "platform/text.h"
#include "upgrade_layout/suite_names.h"

namespace installer {

std::string AsFolder(const std::string& text) {
  std::string folder = platform::Trim(text);
  // Blank text becomes "\" alone. The trailing "\" lets file names be appended directly, and lets
  // the "\NAME\" search below match the last folder too: "C:\A\UPGRADE" becomes "C:\A\UPGRADE\".
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

InstallTarget CheckInstallTarget(const std::string& typed, const std::string& programLabel, bool dirFromCommandLine) {
  InstallTarget target;
  target.Folder = AsFolder(typed);
  const std::string upper = platform::UpperAscii(target.Folder);
  const auto holdsFolder = [&upper](const char* name) {
    return upper.find("\\" + platform::UpperAscii(name) + "\\") != std::string::npos;
  };
  target.InUpgradeFolder =
      holdsFolder(pkgstatus::kUpgradeFolderName) && platform::FileExists(target.Folder + pkgstatus::kMoverProgram);
  target.Accepted = target.InUpgradeFolder || programLabel == pkgstatus::kAnyFolderProgramLabel || dirFromCommandLine ||
                    (holdsFolder(pkgstatus::kProgramFolderName) &&
                     (platform::FileExists(target.Folder + pkgstatus::kSuiteMarkerFromProgramDir) ||
                      platform::FileExists(target.Folder + pkgstatus::kSuiteMarkerFromProgramDirAlt)));
  return target;
}

}  // namespace installer
