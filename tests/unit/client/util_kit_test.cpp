/*
 * Tests the client's small helpers: version text turned into sortable fixed-width text or four
 * integers, left padding, a path helper and a choice helper, the debug level read from a command
 * line, and reading a program file's version resource. NormalizeVersion's output is compared as
 * plain strings, so its five-digit padding is what puts "2.9" below "10.0". The resource tests
 * hand the reader backslash paths on every platform, converting slashes off Windows.
 */
#include "client/util_kit.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"

namespace client {
namespace {

// Each row shows one rule. Missing groups become 0 and a fifth group is dropped. An empty or
// non-numeric group is 0. A six-digit group is cut to its first five digits ("123456" gives
// "12345"). A minus sign stays inside the five places ("000-1"). A trailing dot adds nothing. A
// group too large to parse becomes 0.
TEST(NormalizeVersion, GroupsOfFiveDigits) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"2.2.0.1", "00002.00002.00000.00001"},
      {"1.2", "00001.00002.00000.00000"},
      {"", "00000.00000.00000.00000"},
      {"1.2.3.4.5", "00001.00002.00003.00004"},
      {"1..3", "00001.00000.00003.00000"},
      {"123456.1.1.1", "12345.00001.00001.00001"},
      {"1.2a.3.4", "00001.00000.00003.00004"},
      {"-1.0.0.0", "000-1.00000.00000.00000"},
      {"1.2.3.4.", "00001.00002.00003.00004"},
      {"99999999999.1", "00000.00001.00000.00000"},  // too large for a number: 0
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeVersion(c.in), c.out) << "version \"" << c.in << "\"";
}

// Plain string comparison works only because of the padding: "00009" sorts below "00010", whereas
// unpadded "9" would sort above "10".
TEST(NormalizeVersion, ComparesLikeNumbers) {
  EXPECT_LT(NormalizeVersion("2.2.0.9"), NormalizeVersion("2.2.0.10"));
  EXPECT_LT(NormalizeVersion("2.9"), NormalizeVersion("10.0"));
  EXPECT_EQ(NormalizeVersion("2.2"), NormalizeVersion("2.2.0.0"));
}

TEST(SplitVersion, FourIntegers) {
  EXPECT_EQ(SplitVersion("7.8.9.10"), (std::array<int, 4>{7, 8, 9, 10}));
  // A non-numeric group gives 0, and groups missing from the text are filled with 0.
  EXPECT_EQ(SplitVersion("x.8"), (std::array<int, 4>{0, 8, 0, 0}));
}

// Text longer than the width is cut from the right and keeps its start ("1234" gives "123"). An
// empty fill, or a control character such as \x1f, pads with blanks. Only the first character of a
// longer fill is used ("xy" pads with x). A width of 0 or less gives an empty string.
TEST(PadLeft, WidthFillAndCut) {
  const struct {
    const char* text;
    int width;
    const char* fill;
    const char* out;
  } cases[] = {
      {"7", 3, "0", "007"},   {"1234", 3, "0", "123"}, {"ab", 4, "", "  ab"}, {"abc", 3, "0", "abc"},
      {"1", 3, " ", "  1"},   {"1", 3, "\x1f", "  1"}, {"1", 3, "xy", "xx1"}, {"abc", 0, "0", ""},
      {"", 2, "!", "!!"},     {"12", -1, "0", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PadLeft(c.text, c.width, c.fill), c.out) << c.text << " width " << c.width << " fill '" << c.fill << "'";
}

TEST(PathHelpers, TrailingBackslashAndChoose) {
  EXPECT_EQ(WithTrailingBackslash(""), "\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\a"), "C:\\a\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\a\\"), "C:\\a\\");
  // Only a backslash counts as the ending: "a/" still gains one, and "" becomes a lone backslash.
  EXPECT_EQ(WithTrailingBackslash("a/"), "a/\\");
  EXPECT_EQ(ChooseStr(true, "a", "b"), "a");
  EXPECT_EQ(ChooseStr(false, "a", "b"), "b");
}

TEST(DebugLevel, FromCommandLine) {
  const struct {
    const char* line;
    int level;
  } cases[] = {
      {"prog.exe /AGE=Wage", 0},
      {"prog.exe /DEBUG", 1},
      {"prog.exe /debug", 1},
      {"prog.exe /DEBUG2", 2},
      {"prog.exe /Debug2 /AGE=Wage", 2},
      {"prog.exe /DEBUG0", 1},
      {"prog.exe /DEBUG12", 12},
      {"prog.exe /DEBUG123", 12},
      {"prog.exe /DEBUGx", 1},
      {"prog.exe /DEBUG-3", 1},
      {"C:\\debug\\prog.exe", 0},  // the switch needs its slash
      {"prog.exe /AGE=x/DEBUG3", 3},  // anywhere in the line
  };
  // Up to two digits after /DEBUG are read (123 gives 12). No digits, 0 or a sign give level 1.
  // The match ignores case, needs the slash before it and may sit anywhere in the line, even glued
  // to another value.
  for (const auto& c : cases) EXPECT_EQ(DebugLevelFromCommandLine(c.line), c.level) << c.line;
}

TEST(ReadVersionInfo, FileWithoutResourceLeavesRecord) {
  const std::string native = ::testing::TempDir() + "no_version.exe";
  // The file starts like a program but has no valid headers. Reading it, and then reading a
  // missing file, must leave the fields checked here as they were, not cleared.
  std::ofstream(native) << "MZ but not a program";
  TVerzePgmuInfo info;
  info.FileVersion = "kept";
  info.Comments = "also kept";
#ifdef _WIN32
  const std::string path = native;
#else
  std::string path = native;
  // Off Windows the reader is still given a backslash path, the same form the resource tests below
  // use.
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  ReadVersionInfo(path, info);
  EXPECT_EQ(info.FileVersion, "kept");
  EXPECT_EQ(info.Comments, "also kept");
  ReadVersionInfo(path + ".missing", info);
  EXPECT_EQ(info.FileVersion, "kept");
}

// A real program built by the MinGW compiler with the client's resource script (the native tree builds
// one when the cross compiler is there; the Windows tree reads the client itself).
TEST(ReadVersionInfo, ReadsTheClientsResource) {
#ifndef ZORVO_VERSION_PROBE
  GTEST_SKIP() << "no MinGW-built program with a version resource in this tree";
#else
  std::string path = ZORVO_VERSION_PROBE;
#ifndef _WIN32
  for (char& c : path)
    if (c == '/') c = '\\';
#endif
  TVerzePgmuInfo info;
  // Preset so the test shows that a string absent from a real resource is cleared, unlike the
  // no-resource file above, which left the record untouched.
  info.SpecialBuild = "cleared";
  ReadVersionInfo(path, info);
  EXPECT_EQ(info.FileVersion, "2.2.0.1");
  EXPECT_EQ(info.ProductVersion, "2.2.0.1");
  EXPECT_EQ(info.InternalName, "ZorvoWebUpdate");
  EXPECT_EQ(info.OriginalFilename, "ZorvoWebUpdate.exe");
  EXPECT_EQ(info.SpecialBuild, "");  // absent from the resource: cleared
  EXPECT_EQ(NormalizeVersion(info.FileVersion), "00002.00002.00000.00001");
#endif
}

#if defined(ZORVO_VERSION_PROBE) && !defined(_WIN32)
// The native reader walks the PE headers and the resource tree itself: damaged files must give either
// the right text or nothing.
TEST(ReadVersionInfo, DamagedProgramFilesAreReadSafely) {
  std::string program;
  ASSERT_TRUE(platform::ReadWholeFile(ZORVO_VERSION_PROBE, program));
  const std::string copy = ::testing::TempDir() + "damaged.exe";
  std::string path = copy;
  for (char& c : path)
    if (c == '/') c = '\\';
  // Every damaged copy is written to the same path. The version may be lost, but it must never
  // come back as different text, and the read has to return for every variant.
  auto check = [&](const std::string& bytes, const std::string& what) {
    ASSERT_TRUE(platform::WriteWholeFile(path, bytes));
    TVerzePgmuInfo info;
    ReadVersionInfo(path, info);
    EXPECT_TRUE(info.FileVersion.empty() || info.FileVersion == "2.2.0.1") << what;
  };
  // Truncating every 509 bytes, starting with the empty file, cuts the headers and the resource
  // tree at many different offsets.
  for (size_t size = 0; size < program.size(); size += 509) check(program.substr(0, size), "cut at " + std::to_string(size));
  for (size_t at = 0; at < program.size(); at += 61) {
    std::string damaged = program;
    // XOR with a nonzero constant always changes the byte. Flipping every 61st byte reaches header
    // fields, offsets and resource data alike.
    damaged[at] = static_cast<char>(damaged[at] ^ 0xA5);
    check(damaged, "byte " + std::to_string(at) + " flipped");
  }
}
#endif

}  // namespace
}  // namespace client
