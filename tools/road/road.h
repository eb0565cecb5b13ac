#pragma once
// The road of one update, end to end, walked through the real programs as a person would: publish a
// sample update root with the packaging tool, lay out a suite installation, start the web update
// client for module Wage, search, download, run every downloaded package's installer, search again.
// The demo program prints each step and the end-to-end test asserts on each step; both walk this one
// road. Paths are Windows path texts (UTF-8); folders end in a backslash.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "guidriver.h"

namespace road {

// A step that did not come out as the road expects (no window, an unexpected message box, a tool
// that failed); the text says what was seen instead.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct PayloadFile {
  std::string source;     // path inside the package's archive, "\" separated
  std::string content;
  std::string installed;  // where it lands, relative to the suite's Prg\ folder
};

struct Package {
  std::string name;
  std::string index;       // its index name: the name's characters before the first digit
  std::string build;
  std::string programLabel, upgradeLabel, versionLabel;
  std::string payloadList;
  int partSize = 0;        // 0: the archive is embedded in the installer
  bool listed = true;      // false: its build is below the installed one, so the search leaves it out
  std::vector<PayloadFile> files;
};

// The sample update root: the client's own package carrying clientExe, and three packages of module
// Wage (embedded archive, archive in parts, and one older than the installed build).
std::vector<Package> SamplePackages(const std::string& clientExe);

inline constexpr char kModule[] = "Wage";
inline constexpr char kInstalledBuild[] = "00002.00002.00000.00001";

struct Setup {
  std::string client;     // ZorvoWebUpdate.exe laid into the suite's Prg\ folder
  std::string installer;  // UpgradeSetup.exe the packages are made from
  std::string pkgtool;
  std::string www;        // the folder the web server serves
  std::string rootUrl;    // the server's root URL, ending in "/"
  std::string suite;      // suite root: Prg\, Set\, Upgrade\ below it; emptied first
  std::string work;       // scratch folder for the packages' sources; emptied first
  std::string shots;      // screenshots (BMP) go here; empty: none
  // pkgtool's --sign-command for every package program (no double quotes in it); empty: unsigned.
  std::string signCommand;
  std::string publisher;  // the client's Publisher setting: the signer it requires; empty: none
  bool interactive = false;  // a person clicks; the road only watches and says what to do next
};

struct Lists {
  std::vector<guidriver::Item> toDownload;  // chlibxSeznamUpgr
  std::vector<guidriver::Item> downloaded;  // chlibxStazeneUpg
};

// Receives every step as it happens.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual void Say(const std::string& line) = 0;  // one line of the transcript
  virtual void Published(const std::vector<Package>&) {}
  virtual void ClientShown(HWND /*mainWindow*/) {}
  virtual void Searched(int /*round*/, const Lists&) {}
  virtual void Downloaded(const std::string& /*finalMessage*/) {}
  virtual void InstallerShown(const Package&, const std::string& /*proposedTarget*/) {}
  virtual void Installed(const Package&, const std::string& /*finalMessage*/) {}
  virtual void Finished() {}
};

// Walks the whole road; throws Failure when a step does not come out. Every program it started is
// ended before it returns or throws.
void Walk(const Setup& setup, const std::vector<Package>& packages, Observer& observer);

// Helpers the observers use as well.
std::string IndexFolder(const Setup& setup);  // where the index files and packages lie on the server
std::string IndexFileName(const std::string& index);  // the index name in lower case + ".ini"
std::string ReadFileText(const std::string& path);  // "<missing>" when it cannot be read
bool Exists(const std::string& path);
// Deletes a folder with everything below it; throws Failure when it stays.
void RemoveTree(const std::string& folder);
std::string IniValue(const std::string& file, const std::string& section, const std::string& key);
std::vector<std::string> IniKeys(const std::string& file, const std::string& section);

}  // namespace road
