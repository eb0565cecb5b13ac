/*
 * Checks how ReadStartParams turns command-line arguments into StartParams fields, and how
 * ModuleDisplayName maps a module code to its shown name. Each check builds a fresh StartParams
 * through Read, so no case sees fields left over from another. The table-driven tests print their
 * inputs when they fail, so the failing row can be found.
 */
#include "client/start_params.h"

#include <gtest/gtest.h>

namespace client {
namespace {

// Wraps the out-parameter call so that each case starts from a default StartParams. The rows that
// expect "" or 0 for absent switches show those defaults are empty strings, 0 and false.
StartParams Read(const std::vector<std::string>& arguments) {
  StartParams params;
  ReadStartParams(arguments, params);
  return params;
}

TEST(StartParams, SwitchesAndValues) {
  const struct {
    std::vector<std::string> args;
    const char* age;
    const char* bld;
  } cases[] = {
      {{"/AGE=Wage", "/BLD=2201"}, "Wage", "2201"},
      {{"/age=Wage", "/bLd=7"}, "Wage", "7"},                // switch case ignored, value kept
      {{"/AGE=  Stock  ", "/BLD= 1 "}, "Stock", "1"},        // blanks around the value dropped
      {{"/AGEX=1", "/BLD=1"}, "", "1"},                      // not a switch of ours
      {{"/AGE=A", "/AGE=B", "/BLD=1"}, "B", "1"},            // the later value wins
      {{"/AGE=A", "/AGE=", "/BLD=1"}, "", "1"},              // ... also when empty
      {{"AGE=Wage", "-BLD=1", "/AG=x"}, "", ""},             // near misses
      {{"/AGE=Wage Lite"}, "Wage Lite", ""},                 // inner blanks stay
      {{"/BLD="}, "", ""},
      {{}, "", ""},
  };
  // Each row checks both fields, so a switch that leaks into the wrong field is caught: "/AGEX=1"
  // must leave ModuleCode empty while BLD still reads 1.
  for (const auto& c : cases) {
    StartParams p = Read(c.args);
    std::string joined;
    // Joins the arguments as "[a][b]" so the failure message shows the blanks inside each
    // argument, which the trimming rows depend on.
    for (const auto& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(p.ModuleCode, c.age) << joined;
    EXPECT_EQ(p.InstalledBuild, c.bld) << joined;
  }
}

TEST(StartParams, RunTimeoutIsReadWhole) {
  EXPECT_EQ(Read({"/TIMEOUT=600"}).RunTimeout, "600");
  // The switch name's case is ignored, the value is trimmed but stays text, and a /AUTO alongside
  // does not disturb it.
  EXPECT_EQ(Read({"/timeout= 30 ", "/AUTO"}).RunTimeout, "30");
  // The name before "=" must be TIMEOUT exactly: a shorter name (TIME) or a longer one (TIMEOUTX)
  // leaves the field empty.
  EXPECT_EQ(Read({"/TIME=5", "/TIMEOUTX=5"}).RunTimeout, "");
  EXPECT_EQ(Read({}).RunTimeout, "");
}

TEST(StartParams, KeyAndVersionAreKept) {
  StartParams p = Read({"/key=abc", "/VER=2.2", "/AGE=Wage"});
  EXPECT_EQ(p.KeyParam, "abc");
  EXPECT_EQ(p.VersionParam, "2.2");
  EXPECT_EQ(p.ModuleCode, "Wage");
}

TEST(StartParams, AutoIsAWholeArgument) {
  // /AUTO matches in any case and with blanks around the whole argument, but it must be the entire
  // argument: "/AUTOMATIC", "/AUT" and "/AGE=/AUTO" leave Unattended false.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"/AUTO", "/AGE=Wage"}, {"/auto"}, {" /Auto "}})
    EXPECT_TRUE(Read(args).Unattended) << args[0];
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/AUTOMATIC"}, {"/AUT"}, {"AUTO"}, {"/AGE=/AUTO"}, {}})
    EXPECT_FALSE(Read(args).Unattended) << ::testing::PrintToString(args);
}

TEST(StartParams, SpreadTakesMinutesUpToADay) {
  const std::pair<std::string, int> cases[] = {{"/SPREAD=30", 30}, {"/spread= 5 ", 5}, {"/SPREAD=1440", 1440},
                                               {"/SPREAD=1441", 0}, {"/SPREAD=-1", 0}, {"/SPREAD=x", 0},
                                               {"/SPREAD=", 0},     {"/SPREA=5", 0}};
  // Values from 0 to 1440 are kept. 1441, -1, "x", an empty value and a misspelt switch all give
  // 0, so an out-of-range value is not clamped to 1440.
  for (const auto& [argument, minutes] : cases) EXPECT_EQ(Read({"/AUTO", argument}).SpreadMinutes, minutes) << argument;
}

TEST(StartParams, ValueCutAt250Characters) {
  // 249 'a' then "bc": the cut after the 250th character keeps the "b" and drops "c" and the ten
  // 'z'.
  const std::string longValue = std::string(249, 'a') + "bc" + std::string(10, 'z');
  EXPECT_EQ(Read({"/AGE=" + longValue}).ModuleCode, std::string(249, 'a') + "b");
  // Characters, not UTF-8 bytes: one Czech letter is one character of the code page.
  const std::string czech = std::string(248, 'a') + "čřž";
  // 248 'a' plus three letters: the cut keeps two letters, which are four bytes in UTF-8, so the
  // limit does not count bytes.
  EXPECT_EQ(Read({"/AGE=" + czech}).ModuleCode, std::string(248, 'a') + "čř");
  // Blanks are removed after the cut: a value whose 250th character is a blank loses it.
  EXPECT_EQ(Read({"/AGE=" + std::string(249, 'a') + " x"}).ModuleCode, std::string(249, 'a'));
}

TEST(ModuleDisplayName, TableThenLowerCase) {
  const struct {
    const char* code;
    const char* name;
  } cases[] = {
      {"Wage", "wages"},    {"WAGE", "wages"},      {"Empl", "staffing"},   {"staf", "staffing"},
      {"Ledg", "ledger"},   {"Stock", "stock"},     {"Cli", "clients"},     {"StockLite", "stock"},
      {"wagelite", "wages"}, {"Asset", "assets"},   {"Ord", "orders"},      {"Payroll2", "payroll2"},
      {"", ""},             {"ČÁST", "ČÁst"},        {"Wag", "wag"},         {"Wages", "wages"},
  };
  // Codes match in any case, and longer codes share a name ("StockLite", "wagelite", "Wages").
  // "Wag" finds no entry and falls back to lower case. "ČÁST" gives "ČÁst", so the fallback lowers
  // S and T but leaves Č and Á as they are.
  for (const auto& c : cases) EXPECT_EQ(ModuleDisplayName(c.code), c.name) << c.code;
}

}  // namespace
}  // namespace client
