#pragma once
// The ground of the client's search and download tests: real nginx on loopback (CTest fixture
// client_search_server, scripts/web-root.sh) serving an update root of the test's own
// (www/<tag><test name>/, module indexes in its ftp/upgrade/), and a suite folder tree (Prg, Set) in a
// temporary folder whose settings point there.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/main_form.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/test_files.h"

namespace client {

class ServedSuiteTest : public ::testing::Test {
 protected:
  explicit ServedSuiteTest(std::string tag) : tag_(std::move(tag)) {}
  void SetUp() override;
  void TearDown() override;

  // Writes <suite>\Set\ZorvoWebUpdate.ini: section WebUpdate with RootUrl and the further lines.
  void WriteSettings(const std::string& moreLines = "");
  // A file of the served ftp/upgrade/ folder.
  void Serve(const std::string& file, const std::string& content);
  // The window of the client, shown, started with that command line.
  TMainForm& StartForm(const std::string& commandLine);
  // An unattended run (/AUTO) of a window that is made but never shown.
  ExitCode RunUnattended(const std::string& arguments);
  // Dialogs shown so far, as "title: text".
  std::vector<std::string> Texts() const;

  test::LoopbackServers server_;
  std::string name_;           // the test's folder below the served root
  std::string served_;         // the served ftp/upgrade/ folder, a Linux path ending in "/"
  std::string rootUrl_;        // the RootUrl setting, ending in "/"
  std::string programDir_;     // <suite>\Prg\ as a Windows path text
  std::string upgradeDir_;     // <suite>\Prg\..\Upgrade\ as the client names it
  std::unique_ptr<test::TempFolder> local_;
  std::unique_ptr<TMainForm> form_;

 private:
  std::string tag_;
};

}  // namespace client
