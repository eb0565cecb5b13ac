#pragma once
// The transfer log (..\Set\ZorvoWebUpdate.log beside the program folder): time-stamped lines of what the
// client does, kept to about a megabyte by moving a full log to the one older file.
#include <string>
#include <vector>

namespace client {

// "yyyy-mm-dd hh:nn:ss" of the local time now, as the log's lines begin.
std::string LogTimeStamp();

class TransferLog {
 public:
  // programDir: the program folder, read at every line (it is known only once the window is made); the
  // log lies in its sibling folder Set.
  explicit TransferLog(const std::string& programDir) : programDir_(programDir) {}
  TransferLog(const TransferLog&) = delete;
  TransferLog& operator=(const TransferLog&) = delete;
  // Keeps the line (UTF-8) and appends it to the file in the ANSI code page. A log that cannot be written
  // (no Set folder, a read-only file) must not disturb the transfer: the line is then only kept.
  void Add(const std::string& line);
  // One time-stamped line "title: text", the text's line breaks turned into blanks.
  void AddMessage(const std::string& title, const std::string& text);
  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  const std::string& programDir_;
  std::vector<std::string> lines_;
};

}  // namespace client
