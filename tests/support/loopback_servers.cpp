/*
 * Loads the fixture's key=value lines into info and answers lookups from them, with "" for any
 * absent key.
 */
#include "tests/support/loopback_servers.h"

#include <sstream>

namespace test {

bool LoopbackServers::Load(const std::string& infoPath, std::string& whyNot) {
  std::istringstream in(ReadNativeFile(infoPath));
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    // Each line is split at its first '=', so a value may itself contain '='. A later line with
    // the same key replaces the value, and lines without '=' are ignored.
    if (eq != std::string::npos) info[line.substr(0, eq)] = line.substr(eq + 1);
  }
  if (info.empty()) {
    whyNot = "servers not started (run through ctest, fixture net_servers)";
    return false;
  }
  // The fixture writes a "skip" key when it could not start the servers, and its value becomes the
  // reason.
  if (info.count("skip")) {
    whyNot = info["skip"];
    return false;
  }
  return true;
}

std::string LoopbackServers::Get(const std::string& key) const {
  auto it = info.find(key);
  return it == info.end() ? std::string() : it->second;
}

std::string LoopbackServers::Served(const std::string& relative) const {
  return ReadNativeFile(Get("www") + "/" + relative);
}

}  // namespace test
