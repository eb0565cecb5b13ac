#pragma once
// The maker's utility unit, as far as the client uses it: version resource, version texts that compare
// as plain text, padding, paths, and the "/DEBUG" level with its trace messages.
#include <array>
#include <string>

namespace client {

struct TVerzePgmuInfo {
  std::string CompanyName, FileDescription, FileVersion, InternalName, LegalCopyright, LegalTrademarks,
      OriginalFilename, ProductName, ProductVersion, Comments, PrivateBuild, SpecialBuild;
};

// Fills info from the program file's version resource; a file without one leaves info as passed.
void ReadVersionInfo(const std::string& path, TVerzePgmuInfo& info);
// Up to four dot-separated decimal numbers; a missing or invalid part gives 0.
std::array<int, 4> SplitVersion(const std::string& version);
// Four groups of five characters ("2.2.0.1" -> "00002.00002.00000.00001").
std::string NormalizeVersion(const std::string& version);
// Exactly width characters: cut to the first width, or filled on the left with the first character of
// fill (a blank when fill does not compare above " ").
std::string PadLeft(const std::string& text, int width, const std::string& fill);
std::string WithTrailingBackslash(const std::string& path);
std::string ChooseStr(bool condition, const std::string& whenTrue, const std::string& whenFalse);

// The debug level that a command line (program path included) gives: 0 without "/DEBUG", otherwise
// the up to two digits after it, 1 when they are not a number above 0.
int DebugLevelFromCommandLine(const std::string& commandLine);
// Reads the process's level on the first call and keeps it.
bool DebugLevelAtLeast(int level);

// Lives as long as the program: shows the unit's trace messages at start and at the end when the debug
// level is at least 2.
class UtilKitUnit {
 public:
  UtilKitUnit();
  ~UtilKitUnit();
  UtilKitUnit(const UtilKitUnit&) = delete;
  UtilKitUnit& operator=(const UtilKitUnit&) = delete;
};

}  // namespace client
