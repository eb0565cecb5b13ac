// The command line and the payload list, as tables of cases.
#include <gtest/gtest.h>

#include "installer/command_line.h"
#include "installer/payload_list.h"

namespace {

using installer::ParseInstallerCommandLine;
using installer::ParsePayloadList;

TEST(InstallerCommandLine, SwitchesAsTheRulesSay) {
  const struct {
    std::vector<std::string> arguments;
    bool split;
    std::string dir;
    bool silent = false;
  } cases[] = {
      {{}, false, ""},
      {{"/dir=C:\\Program|Files\\Zorvo\\Kelm\\Prg\\"}, false, "C:\\Program Files\\Zorvo\\Kelm\\Prg\\"},
      {{"/DIR=   D:\\Kelm\\Prg\\  "}, false, "D:\\Kelm\\Prg\\"},     // blanks around are trimmed
      {{"/DIR=|D:\\x|"}, false, " D:\\x "},                          // "|" becomes a blank after the trim
      {{"/DIR="}, false, ""},                                         // no folder
      {{"/DIR=C:\\a\\", "/Dir=D:\\b\\"}, false, "D:\\b\\"},           // the later one wins
      {{"/DIR=C:\\a\\", "/DIR="}, false, ""},                         // also when it is empty
      {{" /DIR=C:\\a\\"}, false, ""},                                 // must start the argument
      {{"/rozdelit"}, true, ""},
      {{"x/ROZDELITy"}, true, ""},                                    // anywhere in the argument
      {{"/ROZDELIT", "/DIR=C:\\a\\"}, true, "C:\\a\\"},               // an earlier one counts too
      {{"/ROZDELI"}, false, ""},
      {{"/silent", "/DIR=C:\\a\\"}, false, "C:\\a\\", true},
      {{"/DIR=C:\\a\\", "/SILENT"}, false, "C:\\a\\", true},
      {{"/SILENTLY"}, false, "", false},                             // the whole argument
      {{"x/SILENT"}, false, "", false},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseInstallerCommandLine(c.arguments);
    const std::string label = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(parsed.SplitMode, c.split) << label;
    EXPECT_EQ(parsed.Dir, c.dir) << label;
    EXPECT_EQ(parsed.Silent, c.silent) << label;
  }
}

TEST(PayloadList, EntriesMasksAndSubFolders) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const struct {
    std::string list;
    Pairs entries;
  } cases[] = {
      {"", {}},
      {"ZorvoWebUpdate.exe=", {{"ZorvoWebUpdate.exe", ""}}},
      {"a.exe=;b/c.dll=Sub/Dir", {{"a.exe", ""}, {"b\\c.dll", "Sub\\Dir"}}},
      {"Help", {{"", "Help"}}},
      {" ; ;*.hlp = Help ;", {{"*.hlp ", "Help"}}},  // the mask keeps its blank, the sub-folder is trimmed
      {"a=b=c", {{"a", "b=c"}}},                    // the first "=" splits
      {"=Sub", {{"", "Sub"}}},
  };
  for (const auto& c : cases) {
    Pairs got;
    for (const auto& e : ParsePayloadList(c.list)) got.emplace_back(e.Mask, e.SubFolder);
    EXPECT_EQ(got, c.entries) << '"' << c.list << '"';
  }
}

TEST(PayloadList, SubFoldersLeavingTheTargetAreFound) {
  const struct {
    std::string list;
    std::string leaving;
  } cases[] = {
      {"a.exe=;b.dll=Sub/Dir;Help", ""},
      {"a.exe=..", ".."},
      {"a.exe=Sub;b.dll=Sub/../../Evil", "Sub\\..\\..\\Evil"},
      {"..\\Set", "..\\Set"},           // an entry without "=" is a sub-folder too
      {"a.exe=Sub\\... \\x", "Sub\\... \\x"},  // Windows drops trailing dots and blanks: ".."
      {"a.exe=C:\\Windows", "C:\\Windows"},
      {"a.exe=..Sub;b.exe=Sub..;c.exe=.\\Sub", ""},  // dots inside a name stay inside
  };
  for (const auto& c : cases)
    EXPECT_EQ(installer::SubFolderLeavingTarget(ParsePayloadList(c.list)), c.leaving) << '"' << c.list << '"';
}

}  // namespace
