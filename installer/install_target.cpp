#include "installer/install_target.h"

#include "platform/files.h"
#include "platform/text.h"

namespace installer {

std::string AsFolder(const std::string& text) {
  std::string folder = platform::Trim(text);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

InstallTarget CheckInstallTarget(const std::string& typed, const std::string& programLabel, bool dirFromCommandLine) {
  InstallTarget target;
  target.Folder = AsFolder(typed);
  const std::string upper = platform::UpperAscii(target.Folder);
  target.InUpgradeFolder =
      upper.find("\\UPGRADE\\") != std::string::npos && platform::FileExists(target.Folder + "PkgMover.exe");
  target.Accepted = target.InUpgradeFolder || programLabel == "Presence" || dirFromCommandLine ||
                    (upper.find("\\PRG\\") != std::string::npos &&
                     (platform::FileExists(target.Folder + "..\\Set\\Kelm.dat") ||
                      platform::FileExists(target.Folder + "..\\Set_\\Kelm.dat")));
  return target;
}

}  // namespace installer
