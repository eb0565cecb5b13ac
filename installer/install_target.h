#pragma once
// The target check of an install: which folder the typed text names, whether it is an Upgrade folder of
// the suite, and whether an install may go there.
#include <string>

namespace installer {

// The text trimmed, with a "\" added when it does not end in one.
std::string AsFolder(const std::string& text);

struct InstallTarget {
  std::string Folder;            // AsFolder of the typed text
  bool InUpgradeFolder = false;  // "\UPGRADE\" in the folder text and PkgMover.exe in the folder
  bool Accepted = false;
};

// Accepted, tested in this order: an Upgrade folder of the suite; the program label is exactly
// "Presence"; the folder came from /DIR= (whatever was typed later); the upper-cased folder text holds
// "\PRG\" and ..\Set\Kelm.dat or ..\Set_\Kelm.dat exists beside it. Only the text and those files count.
InstallTarget CheckInstallTarget(const std::string& typed, const std::string& programLabel, bool dirFromCommandLine);

}  // namespace installer
