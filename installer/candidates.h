#pragma once
// Proposed folders: where the suite is installed (probing drives and the suite's Datapath.ini), and
// where the temporary archive may be written.
#include <string>
#include <vector>

namespace installer {

// Drive numbers: 1 = A:, 3 = C:, 6 = F:. Below 1 counts as ready; otherwise ready when the size of the
// drive's disk can be read, without any system prompt.
bool DriveReady(int drive);

// For F:, E:, D: (when ready) and C: (always), in this order: when <drive><base>Prg\ exists it goes to
// the top of the list, and the drive's Datapath.ini is looked at (AddDataPathCandidate).
void AddCandidateFolders(const std::string& base, std::vector<std::string>& list);

// root + "Set\Datapath.ini": the trimmed value of its first "DATAPATH" line names a data folder; when
// that folder holds Upgrade\PkgMover.exe, <data folder>Upgrade\ goes to the top of the list.
void AddDataPathCandidate(const std::string& root, std::vector<std::string>& list);

// The suite's folders found by AddCandidateFolders for "\Program Files\Zorvo\Kelm\",
// "\ProgramData\Zorvo\Kelm\" and "\Programy\Zorvo\Kelm\", in this order; the first is the one proposed. A
// failure while probing ends the probing silently; what was found so far stays.
std::vector<std::string> ProposedTargetFolders();

// The system temporary folder, with its trailing backslash.
std::string GetTempFolder();

// The folders offered for the temporary archive: the program's own folder unless it is a drive's root,
// then the system temporary folder.
std::vector<std::string> TempFolderCandidates(const std::string& programFilePath);

}  // namespace installer
