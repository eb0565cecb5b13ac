#include <string>
#include <vector>

#include "platform/profile.h"
#include "platform/text.h"

namespace platform {
namespace {

// One line of the file as it stands, with its line end, so that untouched lines are written back
// byte for byte.
struct Line {
  enum class Kind { Section, Key, Other } kind = Kind::Other;
  std::string name;   // section or key name (ANSI)
  std::string value;  // key value (ANSI), trimmed and unquoted
  size_t begin = 0, end = 0;  // byte range in the file, line end included
  bool blank = false;
};

std::vector<Line> SplitLines(const std::string& content) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < content.size()) {
    size_t lf = content.find('\n', pos);
    size_t next = lf == std::string::npos ? content.size() : lf + 1;
    std::string_view text(content.data() + pos, next - pos);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    Line line;
    line.begin = pos;
    line.end = next;
    std::string trimmed = Trim(text);
    line.blank = trimmed.empty();
    if (!trimmed.empty() && trimmed[0] == '[') {
      size_t close = trimmed.find(']');
      line.kind = Line::Kind::Section;
      line.name = Trim(std::string_view(trimmed).substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (!trimmed.empty() && trimmed[0] != ';') {
      size_t equals = trimmed.find('=');
      if (equals != std::string::npos) {
        line.kind = Line::Kind::Key;
        line.name = Trim(std::string_view(trimmed).substr(0, equals));
        line.value = Trim(std::string_view(trimmed).substr(equals + 1));
        // One pair of matching quotes around a value is not part of it.
        if (line.value.size() >= 2 && (line.value[0] == '"' || line.value[0] == '\'') &&
            line.value.back() == line.value[0])
          line.value = line.value.substr(1, line.value.size() - 2);
      }
    }
    lines.push_back(std::move(line));
    pos = next;
  }
  return lines;
}

// Index of the first header of the section, or lines.size().
size_t FindSection(const std::vector<Line>& lines, const std::string& section) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Kind::Section && SameTextAscii(lines[i].name, section)) return i;
  return lines.size();
}

// One past the last line of the section that starts at `header`.
size_t SectionEnd(const std::vector<Line>& lines, size_t header) {
  size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != Line::Kind::Section) ++i;
  return i;
}

std::string LineEndOf(const std::string& content) {
  size_t lf = content.find('\n');
  if (lf == std::string::npos || (lf > 0 && content[lf - 1] == '\r')) return "\r\n";
  return "\n";
}

bool EndsWithLineEnd(const std::string& content) { return content.empty() || content.back() == '\n'; }

// The file's bytes; a missing file reads as empty. False only when an existing file cannot be read.
bool Load(const std::string& path, std::string& content) {
  SystemError error;
  if (ReadWholeFile(path, content, &error)) return true;
  content.clear();
  return error.code == kErrorFileNotFound;
}

}  // namespace

void IniFile::SetWriteError(uint32_t code) {
  error_.code = code;
  error_.text = "Unable to write to " + path_;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  std::string content;
  if (!Load(path_, content)) return std::string(defaultValue);
  std::vector<Line> lines = SplitLines(content);
  std::string sectionName = Utf8ToAnsi(section), keyName = Utf8ToAnsi(key);
  size_t header = FindSection(lines, sectionName);
  if (header == lines.size()) return std::string(defaultValue);
  for (size_t i = header + 1, end = SectionEnd(lines, header); i < end; ++i)
    if (lines[i].kind == Line::Kind::Key && SameTextAscii(lines[i].name, keyName)) return AnsiToUtf8(lines[i].value);
  return std::string(defaultValue);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int defaultValue) const {
  int value = 0;
  return TryParseInt(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool IniFile::SectionExists(std::string_view section) const {
  std::string content;
  if (!Load(path_, content)) return false;
  std::vector<Line> lines = SplitLines(content);
  return FindSection(lines, Utf8ToAnsi(section)) != lines.size();
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string content;
  if (!Load(path_, content)) {
    SetWriteError(kErrorAccessDenied);
    return false;
  }
  std::vector<Line> lines = SplitLines(content);
  std::string sectionName = Utf8ToAnsi(section), keyName = Utf8ToAnsi(key);
  std::string eol = LineEndOf(content);
  std::string entry = keyName + "=" + Utf8ToAnsi(value);

  size_t header = FindSection(lines, sectionName);
  if (header == lines.size()) {
    if (!EndsWithLineEnd(content)) content += eol;
    content += "[" + sectionName + "]" + eol + entry + eol;
  } else {
    size_t end = SectionEnd(lines, header);
    size_t found = end;
    for (size_t i = header + 1; i < end; ++i)
      if (lines[i].kind == Line::Kind::Key && SameTextAscii(lines[i].name, keyName)) {
        found = i;
        break;
      }
    if (found != end) {
      const Line& line = lines[found];
      std::string lineEnd = content.substr(line.begin, line.end - line.begin);
      lineEnd = lineEnd.substr(lineEnd.find_last_not_of("\r\n") + 1);
      content.replace(line.begin, line.end - line.begin, line.name + "=" + Utf8ToAnsi(value) + lineEnd);
    } else {
      // After the section's last non-blank line, so that blank lines keep separating sections.
      size_t last = header;
      for (size_t i = header + 1; i < end; ++i)
        if (!lines[i].blank) last = i;
      size_t at = lines[last].end;
      std::string insert = entry + eol;
      if (at > 0 && content[at - 1] != '\n') insert = eol + insert;
      content.insert(at, insert);
    }
  }
  SystemError error;
  if (!WriteWholeFile(path_, content, &error)) {
    SetWriteError(error.code);
    return false;
  }
  return true;
}

bool IniFile::EraseSection(std::string_view section) {
  std::string content;
  if (!Load(path_, content)) {
    SetWriteError(kErrorAccessDenied);
    return false;
  }
  std::vector<Line> lines = SplitLines(content);
  std::string sectionName = Utf8ToAnsi(section);
  std::string kept;
  size_t copied = 0;
  bool changed = false;
  for (size_t header = FindSection(lines, sectionName); header < lines.size();) {
    size_t end = SectionEnd(lines, header);
    kept.append(content, copied, lines[header].begin - copied);
    copied = end < lines.size() ? lines[end].begin : content.size();
    changed = true;
    size_t next = end;
    while (next < lines.size() && !(lines[next].kind == Line::Kind::Section && SameTextAscii(lines[next].name, sectionName)))
      ++next;
    header = next;
  }
  if (!changed) return true;
  kept.append(content, copied, std::string::npos);
  SystemError error;
  if (!WriteWholeFile(path_, kept, &error)) {
    SetWriteError(error.code);
    return false;
  }
  return true;
}

bool IniFile::Flush() { return true; }  // every write above is already on disk

}  // namespace platform
