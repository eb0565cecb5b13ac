// The utility unit's trace messages; its own program, since the debug level is read once per process.
#include <gtest/gtest.h>

#include "client/util_kit.h"
#include "platform/headless.h"

namespace client {
namespace {

TEST(UtilKitTrace, DebugTwoShowsFourMessagesAroundTheProgram) {
  platform::headless::Reset();
  platform::headless::SetCommandLine("C:\\Prg\\ZorvoWebUpdate.exe /AGE=Wage /debug2");
  {
    UtilKitUnit unit;
    ASSERT_EQ(platform::headless::Dialogs().size(), 2u);
  }
  const auto& d = platform::headless::Dialogs();
  ASSERT_EQ(d.size(), 4u);
  const char* expected[] = {"DBGMSG    UtilKit   initialization 1", "DBGMSG    UtilKit   initialization 2",
                            "DBGMSG    UtilKit   finalization 1", "DBGMSG    UtilKit   finalization 2"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d[i].kind, "plain");
    EXPECT_EQ(d[i].text, expected[i]);
  }
  EXPECT_TRUE(DebugLevelAtLeast(1));
  EXPECT_TRUE(DebugLevelAtLeast(2));
  EXPECT_FALSE(DebugLevelAtLeast(3));
  EXPECT_TRUE(DebugLevelAtLeast(-5));
  // Kept for the life of the process.
  platform::headless::SetCommandLine("x.exe");
  EXPECT_TRUE(DebugLevelAtLeast(2));
}

}  // namespace
}  // namespace client
