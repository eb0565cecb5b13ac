#pragma once
// A view of the fleet of web update clients from the update server's own access log (the combined
// format of nginx and Apache): the client names itself, its module and its installed build in its
// User-Agent, "ZorvoWebUpdate/<version> (<module>; <installed build>)". A client is an address of the log.
#include <istream>
#include <map>
#include <set>
#include <string>

namespace pkgtool {

struct FleetPeriod {
  std::string from, to;  // "YYYY-MM-DD", both included; empty: open
};

struct ModuleFleet {
  // build -> clients whose last request in the period named that build
  std::map<std::string, std::set<std::string>> clientsByBuild;
  // package file (its path) -> clients that got all of its bytes, in one response or resumed
  std::map<std::string, std::set<std::string>> fetchedWhole;
  // package file -> clients that got an error answer for it or never got all of it
  std::map<std::string, std::set<std::string>> failed;
};

struct FleetReport {
  std::map<std::string, ModuleFleet> modules;  // by module code as the clients send it
  long long clientRequests = 0;                // lines of web update clients in the period
  long long unreadLines = 0;                   // lines that are not in the combined format
};

FleetReport ReadFleet(std::istream& log, const FleetPeriod& period);
// A text for a person, or CSV rows "module,record,name,clients" (record: build, whole, failed).
std::string FormatFleet(const FleetReport& report, const FleetPeriod& period, bool csv);

}  // namespace pkgtool
