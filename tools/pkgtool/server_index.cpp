/*
 * Edits a server index kept as INI-style text without rewriting the lines it does not touch. The
 * text is split into lines, and a section is the run of lines after a bracketed header up to the
 * next header. A key is changed in place or inserted after the section's last non-empty line, and
 * the lines are then joined again with CR LF. Lookups and edits both use the last section of a
 * name and the last matching key in it, and names and keys compare ignoring ASCII case.
 * UpdateServerIndex lists the package as a bare line in the upgrade section, then makes the
 * package's own section and sets its build, attachment count and extra keys in that order.
 */
#include "tools/pkgtool/server_index.h"

#include <vector>

#include "platform/text.h"
#include "upgrade_layout/suite_names.h"

namespace pkgtool {
namespace {

// CR, LF and CR LF each end one line, and a final line break adds no empty line: "a\r\n" gives
// {"a"}, "\n\n" gives two empty lines, and empty text gives none.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(begin, end - begin));
    // At the last line, end equals the text's size, so compare sees an empty tail, begin steps
    // past the end and the loop stops.
    begin = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

bool IsSection(const std::string& line, std::string* name = nullptr) {
  const std::string t = platform::Trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  // Blanks inside the brackets are dropped, so "[ UPGRADE ]" names UPGRADE, and "[]" is a header
  // with an empty name.
  if (name) *name = platform::Trim(std::string_view(t).substr(1, t.size() - 2));
  return true;
}

// The lines [begin, end) of the last section with that name (the one the client reads); begin = 0 when none.
void FindSection(const std::vector<std::string>& lines, const std::string& section, size_t& begin, size_t& end) {
  // A found body starts after its header, at index 1 or later, which is why begin 0 can mean that
  // no section was found.
  begin = end = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    // A later header with the same name overwrites begin and end, so the last one wins.
    if (!IsSection(lines[i], &name) || !platform::SameTextAscii(name, section)) continue;
    begin = i + 1;
    end = begin;
    while (end < lines.size() && !IsSection(lines[end])) ++end;
  }
}

// Where a new line of a section goes: after its last non-empty line.
size_t InsertionPoint(const std::vector<std::string>& lines, size_t begin, size_t end) {
  while (end > begin && platform::Trim(lines[end - 1]).empty()) --end;
  // For the body lines "Build=5", "", "" at 4 to 7, this returns 5, so a new key follows Build and
  // the blank lines stay above the next header.
  return end;
}

// Callers run EnsureSection first, so the section exists. A key that is already present keeps its
// line and only its text changes.
void SetKey(std::vector<std::string>& lines, const std::string& section, const std::string& key, const std::string& value) {
  size_t begin, end;
  FindSection(lines, section, begin, end);
  // The last copy of a repeated key is the one the client reads.
  for (size_t i = end; begin && i > begin; --i) {
    const size_t equals = lines[i - 1].find('=');
    // The key is the trimmed text before the first '='. Lines without '=', such as the package
    // names in the upgrade section, never match.
    if (equals != std::string::npos && platform::SameTextAscii(platform::Trim(lines[i - 1].substr(0, equals)), key)) {
      // The line is rewritten with the caller's spelling and no blanks, so " build = 5" set as
      // "Build" becomes "Build=" followed by the new value.
      lines[i - 1] = key + "=" + value;
      return;
    }
  }
  lines.insert(lines.begin() + static_cast<long>(InsertionPoint(lines, begin, end)), key + "=" + value);
}

void EnsureSection(std::vector<std::string>& lines, const std::string& section) {
  size_t begin, end;
  FindSection(lines, section, begin, end);
  if (begin) return;
  // A blank separating line goes in only when the last line has text, and empty text starts
  // directly with the header.
  if (!lines.empty() && !platform::Trim(lines.back()).empty()) lines.push_back("");
  lines.push_back("[" + section + "]");
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  // Every line gets CR LF, the last one included.
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace

std::string ReadIndexKey(const std::string& text, const std::string& section, const std::string& key) {
  const std::vector<std::string> lines = SplitLines(text);
  size_t begin, end;
  FindSection(lines, section, begin, end);
  for (size_t i = end; begin && i > begin; --i) {
    const size_t equals = lines[i - 1].find('=');
    // The value is the trimmed text after the first '=', so a missing key and an empty value both
    // read as an empty string.
    if (equals != std::string::npos && platform::SameTextAscii(platform::Trim(lines[i - 1].substr(0, equals)), key))
      return platform::Trim(lines[i - 1].substr(equals + 1));
  }
  return std::string();
}

std::string SetIndexKeys(const std::string& text, const std::string& section,
                         const std::vector<std::pair<std::string, std::string>>& keys) {
  std::vector<std::string> lines = SplitLines(text);
  EnsureSection(lines, section);
  // Keys are set in the given order. A key given twice ends with its later value, because the
  // second call finds the line the first call wrote.
  for (const auto& [key, value] : keys) SetKey(lines, section, key, value);
  return JoinLines(lines);
}

std::string UpdateServerIndex(const std::string& text, const std::string& package, const std::string& build,
                              int attachmentCount,
                              const std::vector<std::pair<std::string, std::string>>& extraKeys) {
  std::vector<std::string> lines = SplitLines(text);
  EnsureSection(lines, pkgstatus::kUpgradeSection);
  size_t begin, end;
  FindSection(lines, pkgstatus::kUpgradeSection, begin, end);
  bool listed = false;
  // The package counts as listed when any trimmed line of the section equals its name, ignoring
  // ASCII case; key=value lines there do not match.
  for (size_t i = begin; i < end; ++i) listed = listed || platform::SameTextAscii(platform::Trim(lines[i]), package);
  if (!listed) lines.insert(lines.begin() + static_cast<long>(InsertionPoint(lines, begin, end)), package);

  // The package's section is sought only after the insertion above, which shifted the line
  // indexes; each SetKey then finds it afresh.
  EnsureSection(lines, package);
  SetKey(lines, package, pkgstatus::kBuildKey, build);
  SetKey(lines, package, pkgstatus::kAttachmentsKey, std::to_string(attachmentCount));
  for (const auto& [key, value] : extraKeys) SetKey(lines, package, key, value);

  return JoinLines(lines);
}

}  // namespace pkgtool
