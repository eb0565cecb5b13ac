#pragma once
// The real servers of the transfer tests (nginx serving an update root, tinyproxy in front of it), as the
// CTest fixture tests/unit/net/servers.sh started them: their ports and folders come from its servers.txt.
#include <map>
#include <string>

#include "tests/support/test_files.h"

namespace test {

struct LoopbackServers {
  // False with the reason in whyNot when the fixture did not run or could not start the servers.
  bool Load(const std::string& infoPath, std::string& whyNot);
  std::string Get(const std::string& key) const;
  std::string WebUrl() const { return "http://127.0.0.1:" + Get("web_port") + "/"; }
  // A file of the served root, read directly.
  std::string Served(const std::string& relative) const;

  std::map<std::string, std::string> info;
};

}  // namespace test
