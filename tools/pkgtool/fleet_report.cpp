/*
 * Reads a web server access log in the combined format line by line and keeps only requests whose
 * User-Agent carries the update client's prefix and whose date lies in the period. ParseLine
 * splits each line with the small field readers (Word, Date, Quoted, Number), and ParseAgent takes
 * the module and build out of the User-Agent. ReadFleet gathers bytes and errors per package and
 * client, then decides who fetched each package whole and who failed. FormatFleet turns the
 * finished FleetReport into readable text or CSV rows.
 */
#include "tools/pkgtool/fleet_report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "upgrade_layout/index_checks.h"

namespace pkgtool {
namespace {

// ParseAgent compares sizeof minus one characters, so the terminating NUL is left out of the
// match.
constexpr char kAgentPrefix[] = "ZorvoWebUpdate/";

// One parsed line: status is kept only when it reads as 100 to 999, and bytes is 0 when the log
// wrote "-".
struct LogLine {
  std::string client, date, method, path, agent;
  int status = 0;
  long long bytes = 0;
};

// A field in quotes; a quote inside it is escaped with a backslash (Apache) or as \x22 (nginx).
bool Quoted(const std::string& line, size_t& at, std::string& value) {
  while (at < line.size() && line[at] == ' ') ++at;
  // Skips leading spaces and then needs an opening quote; on false, at may already have moved past
  // the spaces.
  if (at >= line.size() || line[at] != '"') return false;
  value.clear();
  for (++at; at < line.size(); ++at) {
    // A backslash takes the next character literally, so an escaped quote stays in the value
    // instead of closing the field.
    if (line[at] == '\\' && at + 1 < line.size()) {
      value += line[++at];
    } else if (line[at] == '"') {
      ++at;
      return true;
    } else {
      value += line[at];
    }
  }
  // Reaching the line end without a closing quote makes the field unreadable, which fails the
  // whole line.
  return false;
}

bool Word(const std::string& line, size_t& at, std::string& value) {
  while (at < line.size() && line[at] == ' ') ++at;
  // find gives npos when no space follows, and min turns that into the line end, so the last word
  // runs to the end of the line.
  const size_t end = std::min(line.find(' ', at), line.size());
  value = line.substr(at, end - at);
  at = end;
  // An empty word, as on a line that ends early, fails; this is how ParseLine rejects truncated
  // lines.
  return !value.empty();
}

// "[17/Dec/2026:18:42:06 +0000]" as "2026-12-17".
bool Date(const std::string& line, size_t& at, std::string& date) {
  while (at < line.size() && line[at] == ' ') ++at;
  const size_t end = line.find(']', at);
  // Needs '[' at the cursor, a ']' after it and at least twelve characters between them, enough
  // for the fixed offsets below in the DD/Mon/YYYY layout: day at +1, month name at +4, year at
  // +8.
  if (at >= line.size() || line[at] != '[' || end == std::string::npos || end - at < 12) return false;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::string month = line.substr(at + 4, 3);
  // The month name must match one of the twelve abbreviations exactly, case included; its index
  // plus one is the month number.
  const auto found = std::find(std::begin(kMonths), std::end(kMonths), month);
  if (found == std::end(kMonths)) return false;
  char text[16];
  // Reordered as year-month-day so that ReadFleet's plain string comparison with the period bounds
  // orders dates correctly; day and year are copied as text.
  std::snprintf(text, sizeof text, "%s-%02d-%s", line.substr(at + 8, 4).c_str(),
                static_cast<int>(found - std::begin(kMonths)) + 1, line.substr(at + 1, 2).c_str());
  date = text;
  // Moves past the ']' so that the next reader starts at the request field.
  at = end + 1;
  return true;
}

bool Number(const std::string& text, long long& value) {
  // "-" stands for no value and reads as 0; for the status field that 0 is then refused by the 100
  // to 999 check.
  if (text == "-") {
    value = 0;
    return true;
  }
  // At most 18 digits keeps the value inside long long, so stoll cannot overflow; signs and spaces
  // are refused.
  if (text.empty() || text.size() > 18 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  value = std::stoll(text);
  return true;
}

bool ParseLine(const std::string& line, LogLine& out) {
  size_t at = 0;
  std::string ident, user, request, status, bytes, referer;
  // The combined format in order: client, ident, user, [date], "request", status, bytes,
  // "referer", "agent". Any field that fails ends the parse, and anything after the agent is
  // ignored.
  if (!Word(line, at, out.client) || !Word(line, at, ident) || !Word(line, at, user) || !Date(line, at, out.date) ||
      !Quoted(line, at, request) || !Word(line, at, status) || !Word(line, at, bytes) || !Quoted(line, at, referer) ||
      !Quoted(line, at, out.agent))
    return false;
  long long code = 0;
  if (!Number(status, code) || code < 100 || code > 999 || !Number(bytes, out.bytes)) return false;
  out.status = static_cast<int>(code);
  // The request "METHOD target PROTOCOL" is split at its first and last space, so the method is
  // the text before the first space and the protocol after the last one is dropped.
  const size_t space = request.find(' ');
  out.method = request.substr(0, space);
  out.path = space == std::string::npos ? std::string() : request.substr(space + 1, request.rfind(' ') - space - 1);
  // The log shows what the client asked for: a proxy's absolute form names the same file.
  const size_t scheme = out.path.find("://");
  if (scheme != std::string::npos) {
    const size_t slash = out.path.find('/', scheme + 3);
    out.path = slash == std::string::npos ? "/" : out.path.substr(slash);
  }
  // The query is cut off, so "/pkg/a.exe?x=1" counts with "/pkg/a.exe".
  out.path = out.path.substr(0, out.path.find('?'));
  return true;
}

// "ZorvoWebUpdate/1.2.0.5 (Mzdy; 2401)": the module and the build.
bool ParseAgent(const std::string& agent, std::string& module, std::string& build) {
  // The module lies between " (" and the first "; " after it, and the build lies between that "; "
  // and the last ')'.
  if (agent.compare(0, sizeof kAgentPrefix - 1, kAgentPrefix) != 0) return false;
  const size_t open = agent.find(" (");
  const size_t semicolon = agent.find("; ", open);
  const size_t close = agent.rfind(')');
  // A missing piece or a ')' before the "; " rejects the agent; without " (", find from npos also
  // yields npos.
  if (open == std::string::npos || semicolon == std::string::npos || close == std::string::npos || close < semicolon)
    return false;
  module = agent.substr(open + 2, semicolon - open - 2);
  build = agent.substr(semicolon + 2, close - semicolon - 2);
  // An empty build is accepted, but an empty module is not.
  return !module.empty();
}

bool IsIndexFile(const std::string& path) {
  auto endsWith = [&path](const std::string& end) {
    return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
  };
  return endsWith(".ini") || endsWith(pkgstatus::IndexSignatureName(".ini"));
}

}  // namespace

// Works in two passes. The loop records raw facts per line, and clients are classified only after
// the whole log is read, because a package's size may show up only in a later line.
FleetReport ReadFleet(std::istream& log, const FleetPeriod& period) {
  FleetReport report;
  struct Fetch {
    long long bytes = 0;  // of 200 and 206 answers, summed
    bool error = false;
  };
  // (module, package) -> client -> what it got; package -> its size (the largest whole 200 answer)
  std::map<std::pair<std::string, std::string>, std::map<std::string, Fetch>> fetches;
  // Keyed by path alone, so a 200 answer to a client of any module sets the size for all modules.
  std::map<std::string, long long> sizes;
  // Overwritten on every request, so the build kept is the one of the client's last request in log
  // order.
  std::map<std::pair<std::string, std::string>, std::string> lastBuild;  // (module, client) -> build
  std::string line;
  while (std::getline(log, line)) {
    // Strips the CR of CRLF lines, since the log is opened in binary mode.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    LogLine entry;
    // Only lines that fail the format count as unread; readable lines of other agents or outside
    // the period are skipped without a count.
    if (!ParseLine(line, entry)) {
      ++report.unreadLines;
      continue;
    }
    std::string module, build;
    if (!ParseAgent(entry.agent, module, build)) continue;
    // Dates are "YYYY-MM-DD" strings, so string comparison orders them; both bounds are inclusive.
    if ((!period.from.empty() && entry.date < period.from) || (!period.to.empty() && entry.date > period.to)) continue;
    ++report.clientRequests;
    lastBuild[{module, entry.client}] = build;
    // Creates the module's entry even when it fetches nothing, so it still shows with its builds.
    report.modules[module];
    // Only GET requests of non-index paths count as fetches; other requests have already counted
    // toward requests and builds.
    if (entry.method != "GET" || IsIndexFile(entry.path)) continue;
    Fetch& fetch = fetches[{module, entry.path}][entry.client];
    // 206 answers add up with 200 answers, so a download resumed over several requests can reach
    // the full size; any status of 400 or above marks an error.
    if (entry.status == 200 || entry.status == 206) fetch.bytes += entry.bytes;
    if (entry.status >= 400) fetch.error = true;
    if (entry.status == 200) sizes[entry.path] = std::max(sizes[entry.path], entry.bytes);
  }
  // Turns (module, client) -> build around into build -> clients, so each client counts under
  // exactly one build per module.
  for (const auto& [key, client] : lastBuild) report.modules[key.first].clientsByBuild[client].insert(key.second);
  for (const auto& [key, clients] : fetches) {
    ModuleFleet& module = report.modules[key.first];
    // -1 when no 200 answer for the path was seen, so no client can count as having fetched it
    // whole.
    const long long size = sizes.count(key.second) ? sizes[key.second] : -1;
    for (const auto& [client, fetch] : clients) {
      // Reaching the size counts as whole even with errors; otherwise the client fails on an error
      // or on a known size it fell short of. With size 1000, two 206 answers of 600 and 400 are
      // whole and 600 alone is failed. With no size known, a client without errors lands in
      // neither map.
      if (size > 0 && fetch.bytes >= size)
        module.fetchedWhole[key.second].insert(client);
      else if (fetch.error || size > 0)
        module.failed[key.second].insert(client);
    }
  }
  return report;
}

std::string FormatFleet(const FleetReport& report, const FleetPeriod& period, bool csv) {
  std::string out;
  // Quotes a field only when it holds a comma, quote, CR or LF, doubling each quote: a"b becomes
  // "a""b".
  auto csvField = [](const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
  };
  if (csv) {
    out = "module,record,name,clients\n";
    // Per module in key order: its builds, then its whole fetches, then its failures, each with
    // the size of its client set.
    for (const auto& [code, module] : report.modules) {
      for (const auto& [build, clients] : module.clientsByBuild)
        out += csvField(code) + ",build," + csvField(build) + "," + std::to_string(clients.size()) + "\n";
      for (const auto& [name, clients] : module.fetchedWhole)
        out += csvField(code) + ",whole," + csvField(name) + "," + std::to_string(clients.size()) + "\n";
      for (const auto& [name, clients] : module.failed)
        out += csvField(code) + ",failed," + csvField(name) + "," + std::to_string(clients.size()) + "\n";
    }
    return out;
  }
  // An empty bound prints as (start) or (end), since it leaves that side of the period open.
  out = "Web update clients " + (period.from.empty() ? std::string("(start)") : period.from) + " .. " +
        (period.to.empty() ? std::string("(end)") : period.to) + ": " + std::to_string(report.clientRequests) +
        " requests";
  if (report.unreadLines > 0) out += ", " + std::to_string(report.unreadLines) + " lines not in the combined format";
  out += "\n";
  for (const auto& [code, module] : report.modules) {
    out += "\nModule " + code + "\n";
    for (const auto& [build, clients] : module.clientsByBuild)
      out += "  build " + build + ": " + std::to_string(clients.size()) + " clients\n";
    // The union of both maps prints each package once, with 0 for a side it has no entry in.
    std::set<std::string> packages;
    for (const auto& entry : module.fetchedWhole) packages.insert(entry.first);
    for (const auto& entry : module.failed) packages.insert(entry.first);
    for (const std::string& name : packages) {
      const auto whole = module.fetchedWhole.find(name);
      const auto failed = module.failed.find(name);
      out += "  " + name + ": fetched whole by " +
             std::to_string(whole == module.fetchedWhole.end() ? 0 : whole->second.size()) + ", failed for " +
             std::to_string(failed == module.failed.end() ? 0 : failed->second.size()) + "\n";
    }
  }
  return out;
}

}  // namespace pkgtool
