// The packaging tool's sign command: {file} becomes one argument whatever the path holds, and the
// Windows command line hands the arguments over unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/pkgtool/sign_command.h"

namespace {

using Arguments = std::vector<std::string>;

TEST(SignCommand, FileBecomesOneArgumentWhereverItStands) {
  // The path holds a space, "&" and "%TEMP%", so any splitting of the substituted path or any
  // expansion by a shell would show up in the result.
  const std::string file = "D:\\out dir\\R&D %TEMP%\\UpgKelmUpdt2203.exe";
  struct Case {
    std::string command;
    Arguments arguments;
  } cases[] = {
      {"signtool sign /fd sha256 /f \"C:\\My Certs\\zorvo.pfx\" {file}",
       {"signtool", "sign", "/fd", "sha256", "/f", "C:\\My Certs\\zorvo.pfx", file}},
      {"  sign.sh   {file}  ", {"sign.sh", file}},
      {"tool -in {file} -out {file}.signed", {"tool", "-in", file, "-out", file + ".signed"}},
      {"tool \"/in:{file}\"", {"tool", "/in:" + file}},
      {"tool {file}{file}", {"tool", file + file}},
      {"signtool sign", {}},
      {"", {}},
      {"\"\" {file}", {}},
  };
  // Quoted tokens lose their quotes but stay one argument, and runs of spaces are dropped. {file}
  // is replaced inside a word and each time it occurs. A command without {file}, an empty command
  // or an empty quoted first token yields no arguments at all.
  for (const Case& c : cases) EXPECT_EQ(pkgtool::SignCommandArguments(c.command, file), c.arguments) << c.command;
}

TEST(SignCommand, WindowsCommandLineQuotesOnlyWhatNeedsIt) {
  struct Case {
    Arguments arguments;
    std::string line;
  } cases[] = {
      {{"signtool", "sign", "C:\\out\\P.exe"}, "signtool sign C:\\out\\P.exe"},
      {{"tool", "C:\\out dir\\P.exe"}, "tool \"C:\\out dir\\P.exe\""},
      {{"tool", "C:\\out dir\\"}, "tool \"C:\\out dir\\\\\""},
      {{"tool", ""}, "tool \"\""},
      {{"tool", "a\\\"b"}, "tool \"a\\\\\\\"b\""},
      {{"C:\\Program Files\\Kits\\signtool.exe", "sign"}, "\"C:\\Program Files\\Kits\\signtool.exe\" sign"},
  };
  for (const Case& c : cases) EXPECT_EQ(pkgtool::WindowsCommandLine(c.arguments), c.line);
}

}  // namespace
