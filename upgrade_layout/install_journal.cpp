#include "upgrade_layout/install_journal.h"

#include <cstdio>

#include "platform/text.h"
#include "upgrade_layout/suite_names.h"

namespace pkgstatus {
namespace {

constexpr char kHeader[] = "ZorvoInstallJournal 1";
constexpr char kTempPrefix[] = "~ZU";
constexpr char kKeptPrefix[] = "~ZK";

uint32_t Checksum(const std::string& text) {
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

std::string Line(const std::string& fields) {
  char sum[10];
  std::snprintf(sum, sizeof sum, "\t%08X", static_cast<unsigned>(Checksum(fields)));
  return fields + sum + "\n";
}

std::string RecordFields(const JournalRecord& record) {
  std::string fields(1, static_cast<char>(record.step));
  if (record.step == JournalStep::Committed) return fields;
  fields += "\t" + record.path;
  if (record.step == JournalStep::KeptAside) fields += "\t" + record.kept;
  return fields;
}

// The fields of a line whose checksum holds; false for a torn or damaged line.
bool CheckedFields(const std::string& line, std::string& fields) {
  const size_t tab = line.find_last_of('\t');
  if (tab == std::string::npos || line.size() - tab != 9) return false;
  fields = line.substr(0, tab);
  char sum[9];
  std::snprintf(sum, sizeof sum, "%08X", static_cast<unsigned>(Checksum(fields)));
  return line.compare(tab + 1, 8, sum) == 0;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (;;) {
    const size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

// The length of the part that names the drive or share ("C:", "\\server\share"), 0 for none.
size_t PrefixLength(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z')) return 2;
  if (path.rfind("\\\\", 0) == 0) {
    const size_t server = path.find('\\', 2);
    if (server == std::string::npos || server == 2) return 0;
    const size_t share = path.find('\\', server + 1);
    return share == std::string::npos ? path.size() : share;
  }
  return 0;
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }

bool StartsWithFolded(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && platform::UpperAscii(text.substr(0, prefix.size())) == platform::UpperAscii(prefix);
}

bool SameFolded(const std::string& a, const std::string& b) { return platform::UpperAscii(a) == platform::UpperAscii(b); }

// A path the journal may name: normal, strictly inside root, no stream or device syntax, no control
// character.
bool Inside(const std::string& path, const std::string& root) {
  if (path.size() <= root.size() || !StartsWithFolded(path, root) || NormalPath(path) != path) return false;
  for (size_t i = root.size(); i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return false;
  }
  return true;
}

// A file of the install's own naming in the folder of `beside` (or anywhere in root when beside is empty).
bool OwnName(const std::string& path, const char* prefix, const std::string& beside, const std::string& root) {
  if (!Inside(path, root) || path.back() == '\\') return false;
  const std::string name = path.substr(path.find_last_of('\\') + 1);
  if (!StartsWithFolded(name, prefix)) return false;
  return beside.empty() || platform::UpperAscii(FolderOf(path)) == platform::UpperAscii(FolderOf(beside));
}

bool ValidRecord(const JournalRecord& r, const std::string& root, const std::string& holder) {
  switch (r.step) {
    // The program folder itself too, when the install made it.
    case JournalStep::FolderMade:
      return r.path.back() == '\\' && (Inside(r.path, root) || SameFolded(r.path, root));
    case JournalStep::Temporary: return OwnName(r.path, kTempPrefix, std::string(), root);
    case JournalStep::NewFile: return Inside(r.path, root) && r.path.back() != '\\';
    case JournalStep::KeptAside:
      return Inside(r.path, root) && r.path.back() != '\\' && OwnName(r.kept, kKeptPrefix, r.path, root);
    // Carried over from earlier installs, whose program folder may be another one beside the Upgrade folder.
    case JournalStep::Leftover: return OwnName(r.path, kKeptPrefix, std::string(), holder);
    case JournalStep::Committed: return true;
  }
  return false;
}

bool ParseRecord(const std::string& fields, JournalRecord& record) {
  const std::vector<std::string> parts = Split(fields, '\t');
  if (parts[0].size() != 1) return false;
  record = {static_cast<JournalStep>(parts[0][0]), std::string(), std::string()};
  switch (record.step) {
    case JournalStep::Committed: return parts.size() == 1;
    case JournalStep::KeptAside:
      if (parts.size() != 3) return false;
      record.path = parts[1];
      record.kept = parts[2];
      return true;
    case JournalStep::FolderMade:
    case JournalStep::Temporary:
    case JournalStep::NewFile:
    case JournalStep::Leftover:
      if (parts.size() != 2) return false;
      record.path = parts[1];
      return true;
  }
  return false;
}

// The journal's bytes (Read), read through the handle whose owner was checked: any user can put a file
// in its folder, and a journal is followed only when no other user can have made it.
JournalRead ReadOwnJournal(const std::string& journalPath, std::string& bytes) {
  platform::File file;
  if (!file.Open(journalPath, platform::File::Mode::Read)) return JournalRead::Unreadable;
  if (!file.OwnedByUserOrSystem()) return JournalRead::ForeignOwner;
  return file.ReadToEnd(bytes) ? JournalRead::Read : JournalRead::Unreadable;
}

}  // namespace

std::string NormalPath(const std::string& path) {
  const size_t prefix = PrefixLength(path);
  if (prefix == 0) return path;
  std::vector<std::string> steps;
  const std::string rest = path.substr(prefix);
  const std::vector<std::string> parts = Split(rest, '\\');
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == "." || (part.empty() && i + 1 < parts.size())) continue;
    if (part == "..") {
      if (!steps.empty()) steps.pop_back();
      continue;
    }
    steps.push_back(part);
  }
  std::string normal = path.substr(0, prefix);
  for (const std::string& step : steps) normal += "\\" + step;
  // A path that ended in a step or a backslash keeps that ending.
  if (!rest.empty() && rest.back() == '\\' && (normal.empty() || normal.back() != '\\')) normal += '\\';
  if (normal.size() == prefix) normal += '\\';
  return normal;
}

std::string InstallJournalFolder(const std::string& target, bool targetIsUpgradeFolder) {
  return targetIsUpgradeFolder ? target : NormalPath(target + kUpgradeFromProgramDir);
}

bool InstallJournal::Create(const std::string& journalPath, const std::string& root,
                            const std::vector<JournalRecord>& carried, platform::SystemError* error) {
  // Written whole under another name first: the journal's name never shows a journal without its root.
  const std::string temporary = journalPath + ".tmp";
  platform::DeleteFileAt(temporary);
  if (file_.Open(temporary, platform::File::Mode::CreateGuarded)) {
    pending_ = JournalText(root, carried);
    if (Sync() && file_.MoveTo(journalPath, true, error)) return true;
    if (error && error->code == 0) *error = file_.LastError();
    file_.Close();
    pending_.clear();
  } else if (error) {
    *error = file_.LastError();
  }
  platform::DeleteFileAt(temporary);
  return false;
}

void InstallJournal::Add(JournalStep step, const std::string& path, const std::string& kept) {
  pending_ += Line(RecordFields({step, path, kept}));
}

bool InstallJournal::Sync() {
  if (!file_.IsOpen()) return false;
  if (!pending_.empty() && !file_.Write(pending_.data(), pending_.size())) return false;
  pending_.clear();
  return file_.Flush();
}

std::string JournalText(const std::string& root, const std::vector<JournalRecord>& records) {
  std::string text = Line(std::string(kHeader) + "\t" + root);
  for (const JournalRecord& record : records) text += Line(RecordFields(record));
  return text;
}

JournalRead ReadInstallJournal(const std::string& journalPath, std::string& root, std::vector<JournalRecord>& records) {
  records.clear();
  std::string bytes;
  if (const JournalRead read = ReadOwnJournal(journalPath, bytes); read != JournalRead::Read) return read;
  if (bytes.find_first_not_of('\0') == std::string::npos) return JournalRead::Empty;
  std::vector<std::string> lines = Split(bytes, '\n');
  lines.pop_back();  // what follows the last line end: empty, or a torn line
  std::string fields;
  if (lines.empty() || !CheckedFields(lines[0], fields)) return JournalRead::Unreadable;
  const std::vector<std::string> header = Split(fields, '\t');
  if (header.size() != 2 || header[0] != kHeader) return JournalRead::Unreadable;
  root = header[1];
  // The root is a folder beside the journal's own (or that folder itself), or the drive's root that holds
  // it: the journal can name nothing outside the folder that holds the program folder and the Upgrade folder.
  const std::string holder = NormalPath(FolderOf(NormalPath(journalPath)) + "..\\");
  const bool driveRoot = SameFolded(root, holder) && PrefixLength(root) + 1 == root.size();
  if (root.empty() || root.back() != '\\' || NormalPath(root) != root ||
      (!driveRoot && (!Inside(root, holder) || root.find('\\', holder.size()) != root.size() - 1)))
    return JournalRead::LeadsOutside;
  size_t damaged = 0;
  for (size_t i = 1; i < lines.size(); ++i) {
    JournalRecord record;
    if (!CheckedFields(lines[i], fields) || !ParseRecord(fields, record)) {
      if (damaged == 0) damaged = i;
      continue;
    }
    // A sound line after a damaged one: not a torn tail but a damaged journal.
    if (damaged != 0) return JournalRead::Unreadable;
    if (!ValidRecord(record, root, holder)) return JournalRead::LeadsOutside;
    records.push_back(std::move(record));
  }
  return JournalRead::Read;
}

}  // namespace pkgstatus
