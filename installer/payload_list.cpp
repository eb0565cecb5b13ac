/*
 * Splits the payload list into mask and sub-folder entries, and finds the first sub-folder that
 * would lead out of the target folder.
 */
#include "installer/payload_list.h"

#include "platform/text.h"

namespace installer {
namespace {
bool ClimbsOut(const std::string& subFolder) {
  // A colon anywhere counts as a drive.
  if (subFolder.find(':') != std::string::npos) return true;
  size_t begin = 0;
  while (begin <= subFolder.size()) {
    size_t end = subFolder.find('\\', begin);
    if (end == std::string::npos) end = subFolder.size();
    const std::string_view step = std::string_view(subFolder).substr(begin, end - begin);
    begin = end + 1;
    // A step made only of dots and blanks that holds two dots in a row climbs out. For example "
    // .. " and "..." climb, while "." and "a..b" do not.
    if (step.find_first_not_of(". ") == std::string_view::npos && step.find("..") != std::string_view::npos)
      return true;
  }
  return false;
}
}  // namespace

std::vector<PayloadEntry> ParsePayloadList(std::string_view list) {
  std::string text(list);
  for (char& c : text)
    if (c == '/') c = '\\';
  std::vector<PayloadEntry> entries;
  size_t begin = 0;
  while (begin <= text.size()) {
    size_t end = text.find(';', begin);
    if (end == std::string::npos) end = text.size();
    const std::string entry = platform::Trim(std::string_view(text).substr(begin, end - begin));
    begin = end + 1;
    if (entry.empty()) continue;
    // Only the first "=" splits the entry. The mask is not trimmed again, so "a =b" keeps "a " as
    // its mask.
    const size_t equals = entry.find('=');
    if (equals == std::string::npos)
      entries.push_back({"", entry});
    else
      entries.push_back({entry.substr(0, equals), platform::Trim(std::string_view(entry).substr(equals + 1))});
  }
  return entries;
}

std::string SubFolderLeavingTarget(const std::vector<PayloadEntry>& entries) {
  for (const PayloadEntry& entry : entries)
    if (ClimbsOut(entry.SubFolder)) return entry.SubFolder;
  return std::string();
}

}  // namespace installer
