// Files the package would replace that another program holds: found before the first byte is written
// and named in one question; "Opakovat" looks again, "Zrušit" leaves the folder as it was, and the
// unattended run ends with exit code 6 and lists them in its report.
#include <gtest/gtest.h>

#include <iterator>
#include <map>

#include "installer/silent_install.h"
#include "installer_fixture.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "tests/support/held_file.h"
#include "upgrade_layout/install_journal.h"

namespace installer_test {
namespace {

namespace hl = platform::headless;

class FilesInUseTest : public SuiteTest {
 protected:
  void SetUp() override {
    SuiteTest::SetUp();
    client_ = suite_ + "Prg\\ZorvoWebUpdate.exe";
    MakeFile(client_, "old client");
    MakeFile(suite_ + "Prg\\Help.txt", "not in the package");
    ASSERT_TRUE(held_.Hold(client_));
  }
  // The question as the user reads it, with the file named and no program (the test holds it itself,
  // which the system may name: then it is this process).
  void ExpectQuestion(const hl::DialogRecord& record) {
    EXPECT_EQ(record.kind, "question");
    EXPECT_EQ(record.type, platform::DialogType::Warning);
    EXPECT_EQ(record.buttons, platform::ButtonBit(platform::mrRetry) | platform::ButtonBit(platform::mrClose));
    EXPECT_EQ(record.defaultButton, platform::mrRetry);
    const std::string begin = "Tyto soubory programu Kelm jsou otevřené jiným programem, proto je nelze nahradit:\r" + client_;
    EXPECT_EQ(record.text.rfind(begin, 0), 0u) << record.text;
    EXPECT_NE(record.text.find("\r\rUkončete programy Kelm (i u ostatních uživatelů počítače) a zvolte Opakovat, nebo "
                               "instalaci zrušte."),
              std::string::npos)
        << record.text;
    EXPECT_EQ(record.text.find("Help.txt"), std::string::npos) << "a file the package does not replace";
  }
  // The suite but the report of an unattended run.
  std::map<std::string, std::string> TreeWithoutReport() const {
    auto tree = Tree();
    for (auto item = tree.begin(); item != tree.end();)
      item = item->first.find("Report.txt") != std::string::npos ? tree.erase(item) : std::next(item);
    return tree;
  }

  std::string client_;
  test::HeldFile held_;
};

TEST_F(FilesInUseTest, RetryAsksAgainWhileHeldAndInstallsOnceReleased) {
  int asked = 0;
  hl::SetDialogResponder([&](const hl::DialogRecord& record) -> uint16_t {
    if (record.kind != "question") return platform::mrOk;
    // Still held at the first "Opakovat": asked again; closed before the second one.
    if (++asked == 2) held_.Release();
    return platform::mrRetry;
  });
  auto form = Install(suite_ + "Prg");
  ASSERT_EQ(hl::Dialogs().size(), 3u) << ::testing::PrintToString(DialogTexts());
  ExpectQuestion(hl::Dialogs()[0]);
  ExpectQuestion(hl::Dialogs()[1]);
  EXPECT_EQ(DialogTexts()[2], "message|Informace|Instalace byla ukončena.");
  EXPECT_EQ(ReadFile(client_), kClientProgram);
  EXPECT_TRUE(form->Closed());
}

TEST_F(FilesInUseTest, CancelLeavesTheFolderAsItWasAndTheWindowIdle) {
  const auto before = Tree();
  hl::SetDialogResponder([](const hl::DialogRecord&) -> uint16_t { return platform::mrClose; });
  auto form = Install(suite_ + "Prg");
  ASSERT_EQ(hl::Dialogs().size(), 1u) << ::testing::PrintToString(DialogTexts());
  ExpectQuestion(hl::Dialogs()[0]);
  held_.Release();
  // Not a byte written: no temporary archive, no journal, no kept copy.
  EXPECT_EQ(Tree(), before);
  EXPECT_FALSE(form->Closed());
  EXPECT_TRUE(form->BitBtnOK.Enabled());
  EXPECT_FALSE(form->LabelProbihaZprac.Visible());
  // Once the program is closed, the same window installs.
  hl::SetDialogResponder(nullptr);
  EXPECT_TRUE(hl::Press(form->BitBtnOK));
  EXPECT_EQ(ReadFile(client_), kClientProgram);
}

TEST_F(FilesInUseTest, SilentRunEndsWithSixAndListsThem) {
  const auto before = TreeWithoutReport();
  EXPECT_EQ(installer::RunSilentInstall(program_, installer::ParseInstallerCommandLine({"/SILENT", "/DIR=" + suite_ + "Prg"})),
            installer::SilentExit::FilesInUse);
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{});
  EXPECT_EQ(TreeWithoutReport(), before);
  std::string report;
  ASSERT_TRUE(platform::ReadWholeFile(suite_ + "Upgrade\\UpgKelmUpdt2201Report.txt", report));
  report = platform::AnsiToUtf8(report);
  EXPECT_NE(report.find("Návratový kód: 6\r\nTyto soubory programu Kelm jsou otevřené jiným programem, proto je nelze "
                        "nahradit:\r\n" + client_),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("Nainstalované soubory:"), std::string::npos) << report;
}

// Which files are in use, as the platform finds them: only those held, never one that is missing.
TEST_F(FilesInUseTest, OnlyHeldFilesAreFound) {
  const auto found = platform::FindFilesInUse({suite_ + "Prg\\Help.txt", client_, suite_ + "Prg\\Missing.exe"});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].path, client_);
  held_.Release();
  EXPECT_EQ(platform::FindFilesInUse({client_}).size(), 0u);
}

}  // namespace
}  // namespace installer_test
