/*
 * Builds the folder lists the installer offers. Suite folders come from probing drives F: to C:
 * under each suite base and from following each drive's data-path file. Folders for the temporary
 * archive come from the program's location and the system. Probing errors stop the search but keep
 * what was already found.
 */
#include "installer/candidates.h"

#include <exception>

#include "platform/files.h"
#include "platform/text.h"
#include "upgrade_layout/suite_names.h"

namespace installer {
namespace {
// Each find goes first, so later finds lead: for one base, C: ends above F:, and a drive's
// data-path Upgrade folder ends above its program folder.
void InsertAtTop(std::vector<std::string>& list, const std::string& folder) { list.insert(list.begin(), folder); }

// The value of the first line "name=value" whose name equals the key (case of a-z ignored).
bool FindValue(const std::string& text, std::string_view key, std::string& value) {
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(begin, end - begin);
    // Skips one line-break character; a CR LF pair leaves an empty line, which has no '=' and is
    // passed over.
    begin = end + 1;
    const size_t equals = line.find('=');
    if (equals != std::string_view::npos && platform::SameTextAscii(line.substr(0, equals), key)) {
      value = std::string(line.substr(equals + 1));
      return true;
    }
  }
  return false;
}
}  // namespace

bool DriveReady(int drive) { return drive < 1 || platform::DriveSize(drive) != -1; }

void AddCandidateFolders(const std::string& base, std::vector<std::string>& list) {
  static constexpr struct {
    const char* letter;
    int number;
    bool probeFirst;
  } kDrives[] = {{"F:", 6, true}, {"E:", 5, true}, {"D:", 4, true}, {"C:", 3, false}};
  for (const auto& drive : kDrives) {
    // C: has probeFirst false, so it is never probed; only whether its program folder exists
    // counts.
    if (drive.probeFirst && !DriveReady(drive.number)) continue;
    const std::string root = drive.letter + base;
    const std::string programFolder = root + pkgstatus::kProgramFolderName + "\\";
    if (!platform::DirectoryExists(programFolder)) continue;
    InsertAtTop(list, programFolder);
    AddDataPathCandidate(root, list);
  }
}

void AddDataPathCandidate(const std::string& root, std::vector<std::string>& list) {
  std::string content;
  if (!platform::ReadWholeFile(root + pkgstatus::kDataPathFile, content)) return;
  std::string value;
  if (!FindValue(platform::AnsiToUtf8(content), pkgstatus::kDataPathKey, value)) return;
  value = platform::Trim(value);
  if (value.empty()) return;
  if (value.back() != '\\') value += '\\';
  const std::string upgrade = value + pkgstatus::kUpgradeFolderName + "\\";
  if (platform::FileExists(upgrade + pkgstatus::kMoverProgram)) InsertAtTop(list, upgrade);
}

std::vector<std::string> ProposedTargetFolders() {
  std::vector<std::string> found;
  try {
    for (const char* base : pkgstatus::kSuiteBases) AddCandidateFolders(base, found);
  } catch (const std::exception&) {
  }
  return found;
}

std::string GetTempFolder() { return platform::SystemTempFolder(); }

std::vector<std::string> TempFolderCandidates(const std::string& programFilePath) {
  std::vector<std::string> folders;
  const std::string folder = programFilePath.substr(0, programFilePath.find_last_of('\\') + 1);
  // Drops a folder that is exactly ":\" after its first character, a root such as C:\. A path
  // without any backslash gives an empty folder, which is dropped too.
  if (!folder.empty() && folder.compare(1, std::string::npos, ":\\") != 0) folders.push_back(folder);
  folders.push_back(GetTempFolder());
  return folders;
}

}  // namespace installer
