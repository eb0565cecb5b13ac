// The packaging tool refuses payload list entries whose mask selects nothing in the archive.
#include <gtest/gtest.h>

#include "tools/pkgtool/payload_check.h"

namespace {

using Masks = std::vector<std::string>;

TEST(PayloadCheck, MasksThatSelectNothingAreNamed) {
  const Masks names = {"ZorvoWebUpdate.exe", "Help\\Wage.hlp", "Data\\Report.TXT"};
  const struct {
    const char* list;
    Masks idle;
  } cases[] = {
      {"ZorvoWebUpdate.exe=", {}},
      {"", {}},
      {"*.*=;*=x;Docs", {}},  // all, and an entry without "=" (its mask is empty: all)
      {"zorvowebupdate.EXE=;*.txt=Docs;Wage.*=;Help/Wage.hlp=Docs", {}},
      {"ZorvoWebUpdate.exe =", {"ZorvoWebUpdate.exe "}},  // the blank stays part of the mask
      {"*.hlp=;Wage.hlp=;*.dll=;Missing.*=", {"Wage.hlp", "*.dll", "Missing.*"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pkgtool::MasksSelectingNothing(c.list, names), c.idle) << c.list;
}

TEST(PayloadCheck, EmptyArchiveSelectsNothingEvenForAll) {
  EXPECT_EQ(pkgtool::MasksSelectingNothing("*.*=", {}), Masks{"*.*"});
}

}  // namespace
