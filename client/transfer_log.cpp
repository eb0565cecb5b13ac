/*
 * Writes the transfer log. Every line is kept in memory and appended, in the ANSI code page, to a
 * file in the Set folder beside the program folder. A file that has reached a megabyte is moved
 * aside and a new one begun.
 */
#include "client/transfer_log.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/text.h"

namespace client {
namespace {

constexpr char kLogFile[] = "..\\Set\\ZorvoWebUpdate.log";
// A log past this size is moved to the one older file (replacing it) and a new one begun.
constexpr char kOlderLogFile[] = "..\\Set\\ZorvoWebUpdate.old.log";
constexpr long long kLogRotationBytes = 1024 * 1024;

}  // namespace

std::string LogTimeStamp() {
  platform::LocalTime t = platform::Now();
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

void TransferLog::Add(const std::string& line) {
  // The line is kept before any file work, so Lines() holds it even when every write below fails.
  lines_.push_back(line);
  platform::File log;
  if (!log.Open(programDir_ + kLogFile, platform::File::Mode::Append)) return;
  // This is checked at each line: a log at or past 1 MiB is closed, moved to the older file and
  // reopened empty before this line goes in.
  if (log.Size() >= kLogRotationBytes) {
    log.Close();
    platform::ReplaceFileWith(programDir_ + kLogFile, programDir_ + kOlderLogFile);
    if (!log.Open(programDir_ + kLogFile, platform::File::Mode::Append)) return;
  }
  std::string ansi = platform::Utf8ToAnsi(line) + "\r\n";
  log.Write(ansi.data(), ansi.size());
}

void TransferLog::AddMessage(const std::string& title, const std::string& text) {
  std::string oneLine = text;
  // Each CR and each LF becomes its own blank, so "a\r\nb" gives "a  b".
  for (char& c : oneLine)
    if (c == '\r' || c == '\n') c = ' ';
  Add(LogTimeStamp() + " " + title + ": " + oneLine);
}

}  // namespace client
