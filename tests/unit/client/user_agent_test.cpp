// The User-Agent that names the client, its module and its build in the server's log: values from the
// command line can neither break the header nor blur its parts.
#include <gtest/gtest.h>

#include "client/user_agent.h"

TEST(ClientUserAgent, NamesVersionModuleAndBuildSafely) {
  const struct {
    const char* version;
    const char* module;
    const char* build;
    std::string agent;
  } cases[] = {
      {"2.2.0.1", "Mzdy", "2401", "ZorvoWebUpdate/2.2.0.1 (Mzdy; 2401)"},
      {"", "Wage", "2201", "ZorvoWebUpdate/0 (Wage; 2201)"},
      {"2.2", "Mzdy)\r\nX-Evil: 1", "24;01 (x)", "ZorvoWebUpdate/2.2 (Mzdy___X-Evil:_1; 24_01__x_)"},
      {"2.2", "Účto", "2401", "ZorvoWebUpdate/2.2 (____to; 2401)"},  // each UTF-8 byte of Ú and č
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    EXPECT_EQ(client::ClientUserAgent(c.version, c.module, c.build), c.agent);
  }
  EXPECT_EQ(client::ClientUserAgent("1", std::string(300, 'M'), "1"), "ZorvoWebUpdate/1 (" + std::string(40, 'M') + "; 1)");
}
