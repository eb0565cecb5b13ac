/*
 * Prepares both sides of each test. One side is a fresh folder under the server's web root, whose
 * ftp/upgrade/ holds the files the test serves. The other is a temporary suite tree whose settings
 * point RootUrl at that folder. StartForm or RunUnattended make the window with the suite's paths,
 * and TearDown destroys it and clears the headless state before the temporary folder is released.
 */
#include "served_suite.h"

#include "platform/files.h"
#include "platform/headless.h"

namespace fs = std::filesystem;

namespace client {

namespace hl = platform::headless;

void ServedSuiteTest::SetUp() {
  hl::Reset();
  std::string whyNot;
  ASSERT_TRUE(server_.Load("server/server.txt", whyNot)) << whyNot;
  name_ = tag_ + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // Parameterized test names contain '/'. For example, "Trust" plus
  // "AFileThatDoesNotMatchItsIndexIsNotKept/Good" becomes
  // "TrustAFileThatDoesNotMatchItsIndexIsNotKept_Good", which is one folder rather than two
  // levels.
  for (char& c : name_)
    if (c == '/') c = '_';
  served_ = server_.Get("www") + "/" + name_ + "/ftp/upgrade/";
  // Removes whatever an earlier run of the same test left, so only files served by this run are
  // found.
  fs::remove_all(test::LinuxPath(server_.Get("www") + "/" + name_));
  fs::create_directories(test::LinuxPath(served_));
  rootUrl_ = "http://127.0.0.1:" + server_.Get("port") + "/" + name_ + "/";

  local_ = std::make_unique<test::TempFolder>("client_" + tag_);
  fs::create_directories(local_->Path() / "Prg");
  fs::create_directories(local_->Path() / "Set");
  programDir_ = local_->WindowsPath() + "Prg\\";
  // The client reaches the Upgrade folder beside Prg through "..", so the tests compare against
  // the path text in the same form.
  upgradeDir_ = programDir_ + "..\\Upgrade\\";
  WriteSettings();
}

void ServedSuiteTest::TearDown() {
  // The window goes first because it was made over this folder tree and the headless state, which
  // are cleared after it.
  if (form_) form_->Destroy();
  form_.reset();
  hl::Reset();
  local_.reset();
}

void ServedSuiteTest::WriteSettings(const std::string& moreLines) {
  ASSERT_TRUE(platform::WriteWholeFile(programDir_ + "..\\Set\\ZorvoWebUpdate.ini",
                                       "[WebUpdate]\r\nRootUrl=" + rootUrl_ + "\r\n" + moreLines));
}

void ServedSuiteTest::Serve(const std::string& file, const std::string& content) {
  ASSERT_TRUE(test::WriteFileBytes(test::LinuxPath(served_ + file), content)) << served_ + file;
}

TMainForm& ServedSuiteTest::StartForm(const std::string& commandLine) {
  hl::SetCommandLine(commandLine);
  form_ = std::make_unique<TMainForm>(nullptr, 0);
  form_->ProgramDir = programDir_;
  form_->UpgradeDir = upgradeDir_;
  form_->Show();
  return *form_;
}

ExitCode ServedSuiteTest::RunUnattended(const std::string& arguments) {
  hl::SetCommandLine("ZorvoWebUpdate.exe " + arguments);
  form_ = std::make_unique<TMainForm>(nullptr, 0);
  form_->ProgramDir = programDir_;
  form_->UpgradeDir = upgradeDir_;
  return form_->RunUnattended();
}

std::vector<std::string> ServedSuiteTest::Texts() const {
  std::vector<std::string> texts;
  for (const auto& d : hl::Dialogs()) texts.push_back(d.title + ": " + d.text);
  return texts;
}

}  // namespace client
