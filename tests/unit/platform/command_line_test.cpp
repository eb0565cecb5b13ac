#include <gtest/gtest.h>

#include "platform/process.h"

namespace platform {
namespace {

TEST(SplitCommandLine, BlanksQuotesAndBackslashes) {
  using V = std::vector<std::string>;
  const struct {
    const char* line;
    V parts;
  } cases[] = {
      {"a.exe /AGE=Wage /BLD=1", V{"a.exe", "/AGE=Wage", "/BLD=1"}},
      {"\"C:\\Program Files\\a.exe\"  x", V{"C:\\Program Files\\a.exe", "x"}},
      {"a \"/AGE=  Stock  \"", V{"a", "/AGE=  Stock  "}},
      {"a /DIR=\"C:\\x y\\\" z", V{"a", "/DIR=C:\\x y\\", "z"}},  // a backslash does not escape the quote
      {"a x\"y z\"w", V{"a", "xy zw"}},
      {"a \"\" b", V{"a", "", "b"}},
      {"  \t ", V{}},
      {"a \"open to the end", V{"a", "open to the end"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.parts) << c.line;
}

}  // namespace
}  // namespace platform
