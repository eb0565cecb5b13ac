// Search and download of the headless window against real nginx on loopback. Each test serves its own
// update root (www/<test name>/, the root URL setting points there) and runs the window in its own
// folder tree (Prg, Set, Upgrade in a temp folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "client/main_form.h"
#include "served_suite.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace client {
namespace {

namespace hl = platform::headless;
using Names = std::vector<std::string>;

// Opening of every fetch error text. Tests match it as a prefix, followed either directly by "
// !\r" or by the quoted file name, with the server's error after that.
constexpr char kFetchError[] = "Chyba při \"stažení\" souboru  ";

// Runs the headless window against the served files and reads back what a run leaves: the transfer
// log, nginx's access log and the packages' status files.
class SearchDownloadTest : public ServedSuiteTest {
 protected:
  SearchDownloadTest() : ServedSuiteTest("") {}

  // The client's own index with no packages, so that only the module's index matters.
  void ServeEmptyClientIndex() { Serve("upgkelmupdt.ini", "[UPGRADE]\r\n"); }

  // Every window starts as module Mzdy with the given installed build, which the search compares
  // package builds against.
  TMainForm& Start(const std::string& build) { return StartForm("ZorvoWebUpdate.exe /AGE=Mzdy /BLD=" + build); }

  // The lines of the transfer log the unattended run wrote, time stamps cut off, from line `from` on.
  Names LogLines(size_t from = 0) {
    std::string text;
    platform::ReadWholeFile(programDir_ + "..\\Set\\ZorvoWebUpdate.log", text);
    Names lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      // Drops the CR of CRLF lines so the comparisons see no line end.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The first 20 characters hold the time stamp, and shorter lines are dropped. The rest goes
      // from the ANSI code page to UTF-8 so the Czech messages compare with the UTF-8 literals.
      if (line.size() > 20) lines.push_back(platform::AnsiToUtf8(line.substr(20)));
    }
    // Clamping `from` to the line count makes a start past the end give an empty list rather than
    // an iterator beyond the end.
    return Names(lines.begin() + std::min(from, lines.size()), lines.end());
  }
  // The run's own lines and the messages it would have shown, without the transfer's trace.
  static Names Messages(const Names& lines) {
    Names messages;
    for (const std::string& line : lines)
      for (const char* title : {"Unattended: ", "Chyba: ", "Informace: ", "Upozornění: ", "Message: "})
        if (line.rfind(title, 0) == 0) messages.push_back(line);
    return messages;
  }

  // Paths of the requests nginx logged for this test, in order, without the test's root. nginx logs a
  // request just after answering it, so this waits (a few seconds at most) for the count expected.
  Names Requests(size_t expectedCount) {
    // Only requests under this test's own root are counted; the test name in the prefix keeps
    // other roots' entries out.
    const std::string prefix = "\"GET /" + name_ + "/ftp/upgrade/";
    Names paths;
    // Up to 100 tries 30 ms apart, about three seconds. The list is rebuilt from the whole log on
    // each try. Whatever was found is returned even when fewer than expected, so the caller's
    // comparison shows the shortfall.
    for (int attempt = 0; attempt < 100; ++attempt) {
      paths.clear();
      std::ifstream in(test::LinuxPath(server_.Get("access_log")));
      for (std::string line; std::getline(in, line);)
        if (size_t at = line.find(prefix); at != std::string::npos) {
          size_t begin = at + prefix.size();
          // The path ends at the next blank, which separates it from the protocol in the request
          // line.
          paths.push_back(line.substr(begin, line.find(' ', begin) - begin));
        }
      if (paths.size() >= expectedCount) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return paths;
  }

  std::string Status(const std::string& package, const std::string& statusFile, const std::string& key) {
    return platform::IniFile(upgradeDir_ + package + "\\" + statusFile).ReadString("POPIS", key, "<none>");
  }

  // Runs fn at every pump of the message loop until the test ends.
  void EveryPump(std::function<void()> fn) {
    // The function is kept in a member because the posted actions outlive this call and reach it
    // through this.
    watch_ = std::move(fn);
    Repost();
  }
  void Repost() {
    // Each action posts the next one before returning, so fn runs at every pump for as long as the
    // loop keeps pumping.
    hl::PostAction([this] {
      watch_();
      Repost();
    });
  }

  // Replacing it changes what every later pump runs, since the posts call it through this member.
  std::function<void()> watch_;
};

TEST_F(SearchDownloadTest, ListsPackagesNotOlderThanInstalledAndEndsTheWalkAtTheFirstOlder) {
  // The key typed with capitals and blanks reaches the server in lower case, without the blanks.
  Serve("upgkelmupdtabc.ini",
        "[UPGRADE]\r\nUpgKelmUpdt2201\r\nUpgKelmUpdt2202\r\n"
        "[UpgKelmUpdt2201]\r\nBuild=2.2.0.1\r\n[UpgKelmUpdt2202]\r\nBuild=2.2.0.2\r\n");
  Serve("upgkelmmzdyabc.ini",
        "[UPGRADE]\r\nUpgKelmmzdy01\r\nUpgKelmmzdy05\r\nUpgKelmmzdy03\r\nUpgKelmmzdy02\r\nUpgKelmmzdy04=x\r\n"
        "UpgKelmmzdy05\r\nUpgKelmmzdy06\r\n"
        "[UpgKelmmzdy01]\r\nBuild=1.0.0.3\r\n"  // newer, but behind the older 02: never examined
        "[UpgKelmmzdy02]\r\nBuild=1.0.0.1\r\n"  // older: ends the walk
        "[UpgKelmmzdy03]\r\nBuild= 1.0.0.2 \r\n"  // equal: listed
        "[UpgKelmmzdy04]\r\nBuild=9.0\r\n"  // listed as "UpgKelmmzdy04=x", which has no section
        "[UpgKelmmzdy05]\r\nBuild=1.0.0.9\r\n"  // listed twice
        "[UpgKelmmzdy06]\r\nPocetPriloh=1\r\n");  // no build: skipped
  // Downloaded only when "Download" is exactly 1.
  platform::ForceFolders(upgradeDir_ + "UpgKelmUpdt2202\\");
  // As a result, UpgKelmUpdt2202 appears below among the downloaded packages, while UpgKelmmzdy03
  // with Download=2 stays among the offered ones.
  platform::WriteWholeFile(upgradeDir_ + "UpgKelmUpdt2202\\UpgKelmUpdtStatus.ini", "[POPIS]\r\nDownload=1\r\n");
  platform::ForceFolders(upgradeDir_ + "UpgKelmmzdy03\\");
  platform::WriteWholeFile(upgradeDir_ + "UpgKelmmzdy03\\UpgKelmmzdyStatus.ini", "[POPIS]\r\nDownload=2\r\n");

  TMainForm& form = Start("00001.00000.00000.00002");
  ASSERT_TRUE(hl::Type(form.EditKeyWebUpdate, "  AbC "));
  ASSERT_TRUE(hl::Press(form.btnVyhledat));

  EXPECT_EQ(Texts(), Names{});
  // The client's index is requested before the module's, both with the key's "abc" as suffix.
  EXPECT_EQ(Requests(2), (Names{"upgkelmupdtabc.ini", "upgkelmmzdyabc.ini"}));
  // The module's list is read from the bottom. 06 has no build and 04=x no section, so both are
  // skipped. 05 comes twice, and the equal 03 is kept. The older 02 then stops the walk before 01.
  // The client's package comes first.
  EXPECT_EQ(form.chlibxSeznamUpgr.Items(),
            (Names{"UpgKelmUpdt2201", "UpgKelmmzdy05", "UpgKelmmzdy05", "UpgKelmmzdy03"}));
  // Here every offered package is ticked after the search.
  for (int i = 0; i < form.chlibxSeznamUpgr.Count(); ++i) EXPECT_TRUE(form.chlibxSeznamUpgr.Checked(i)) << i;
  EXPECT_EQ(form.chlibxStazeneUpg.Items(), Names{"UpgKelmUpdt2202"});
  // A package already downloaded starts unticked.
  EXPECT_FALSE(form.chlibxStazeneUpg.Checked(0));
  // After the search the window stays open on the download page, with the search button usable
  // again and the normal cursor back.
  EXPECT_EQ(form.PageControl1.ActivePage(), &form.TabSheetDownload);
  EXPECT_TRUE(form.btnVyhledat.Enabled());
  EXPECT_EQ(platform::ui::ScreenCursor(), platform::ui::Cursor::Default);
  EXPECT_FALSE(form.Closed());
}

TEST_F(SearchDownloadTest, NothingListedInformsAndCloses) {
  struct Case {
    const char* name;
    bool serveIndexes;
    size_t transferErrors;
  };
  for (const Case& c : {Case{"dotted build: every package compares below it", true, 0},
                        Case{"both indexes missing on the server", false, 2}}) {
    SCOPED_TRACE(c.name);
    // Each case resets the headless state and empties the served root, so the second case really
    // finds no index files.
    hl::Reset();
    fs::remove_all(test::LinuxPath(served_));
    fs::create_directories(test::LinuxPath(served_));
    if (c.serveIndexes) {
      ServeEmptyClientIndex();
      Serve("upgkelmmzdy.ini", "[UPGRADE]\r\nUpgKelmmzdy99\r\n[UpgKelmmzdy99]\r\nBuild=99.99.99.99\r\n");
    }
    TMainForm& form = Start("2.2.0.1");
    ASSERT_TRUE(hl::Press(form.btnVyhledat));
    const auto& dialogs = hl::Dialogs();
    // With the indexes missing, each of the two fetches shows one error before the closing
    // information.
    ASSERT_EQ(dialogs.size(), c.transferErrors + 1) << ::testing::PrintToString(Texts());
    for (size_t i = 0; i < c.transferErrors; ++i) {
      EXPECT_EQ(dialogs[i].title, "Chyba");
      // With no file name, the error text goes straight on from the prefix to "  !\r".
      EXPECT_EQ(dialogs[i].text.rfind(std::string(kFetchError) + "  !\r", 0), 0u) << dialogs[i].text;
      EXPECT_NE(dialogs[i].text.find("404"), std::string::npos) << dialogs[i].text;
    }
    EXPECT_EQ(dialogs.back().title, "Informace");
    EXPECT_EQ(dialogs.back().text, "Nejsou dostupné žádné aktualizace programu.");
    EXPECT_TRUE(form.Closed());
    // The closed form is destroyed before the next case starts its own.
    form.Destroy();
  }
}

TEST_F(SearchDownloadTest, NamesThatCouldLeaveTheUpgradeFolderAreNotListed) {
  ServeEmptyClientIndex();
  // The names hold a parent step, a slash, a device name and a colon. Each must be refused before
  // a folder or a request is made from it.
  Serve("upgkelmmzdy.ini",
        "[UPGRADE]\r\n..\\x\r\na/b\r\nCON\r\nx:y\r\nUpgKelmmzdy07\r\n"
        "[..\\x]\r\nBuild=9\r\n[a/b]\r\nBuild=9\r\n[CON]\r\nBuild=9\r\n[x:y]\r\nBuild=9\r\n"
        "[UpgKelmmzdy07]\r\nBuild=9\r\n");
  TMainForm& form = Start("00001.00000.00000.00000");
  ASSERT_TRUE(hl::Press(form.btnVyhledat));
  EXPECT_EQ(form.chlibxSeznamUpgr.Items(), Names{"UpgKelmmzdy07"});
  EXPECT_EQ(form.chlibxStazeneUpg.Items(), Names{});
  // Descending order of the walk, letters compared in upper case.
  Names expected;
  for (const char* bad : {"x:y", "CON", "a/b", "..\\x"})
    expected.push_back(std::string("Chyba: Neplatný název balíčku \"") + bad + "\"  !\rBalíček byl vynechán.");
  EXPECT_EQ(Texts(), expected);

  ASSERT_TRUE(hl::Press(form.bnDownload));
  // Download then fetches only 07's program after the two indexes.
  EXPECT_EQ(Requests(3), (Names{"upgkelmupdt.ini", "upgkelmmzdy.ini", "UpgKelmmzdy07.exe"}));
  // "..\x" made nothing in the temp root above Upgrade, and "a/b" made no subfolder.
  EXPECT_FALSE(fs::exists(local_->Path() / "x"));
  EXPECT_FALSE(fs::exists(local_->Path() / "Upgrade" / "a"));
}

TEST_F(SearchDownloadTest, DownloadsTickedPackagesInOrderWithTheCounter) {
  ServeEmptyClientIndex();
  Serve("upgkelmmzdy.ini",
        "[UPGRADE]\r\nUpgKelmmzdy01\r\nUpgKelmmzdy02\r\nUpgKelmmzdy03\r\n"
        "[UpgKelmmzdy01]\r\nBuild=1.0.0.1\r\n"
        "[UpgKelmmzdy02]\r\nBuild= 1.0.0.2 \r\nPocetPriloh=2\r\n"
        "[UpgKelmmzdy03]\r\nBuild=1.0.0.3\r\n");
  // Each served file holds its own name, so a file saved under the wrong name or into the wrong
  // folder fails the content check.
  for (const char* file : {"UpgKelmmzdy01.exe", "UpgKelmmzdy02.exe", "UpgKelmmzdy02.001", "UpgKelmmzdy02.002"})
    Serve(file, std::string("content of ") + file);
  // 01 was downloaded before: it is listed unticked among the downloaded ones, and the user ticks it.
  platform::ForceFolders(upgradeDir_ + "UpgKelmmzdy01\\");
  platform::WriteWholeFile(upgradeDir_ + "UpgKelmmzdy01\\UpgKelmmzdyStatus.ini",
                           "[POPIS]\r\nDownload=1\r\nBuild=old\r\n[Jine]\r\nA=1\r\n");

  TMainForm& form = Start("00001.00000.00000.00000");
  ASSERT_TRUE(hl::Press(form.btnVyhledat));
  // Read from the bottom: 03, then 02. 01, already downloaded, goes to the other list.
  ASSERT_EQ(form.chlibxSeznamUpgr.Items(), (Names{"UpgKelmmzdy03", "UpgKelmmzdy02"}));
  ASSERT_EQ(form.chlibxStazeneUpg.Items(), Names{"UpgKelmmzdy01"});
  // Unticking 03 and ticking the downloaded 01 makes the run fetch 02 with its two attachments,
  // then 01 again.
  ASSERT_TRUE(hl::Tick(form.chlibxSeznamUpgr, 0, false));
  ASSERT_TRUE(hl::Tick(form.chlibxStazeneUpg, 0, true));

  Names counter;
  bool busyState = true;
  EveryPump([&] {
    const std::string text = form.StatusBar1.PanelText(1);
    // Records each new counter text once, ignoring pumps where it stays the same or is empty.
    if (!text.empty() && (counter.empty() || counter.back() != text)) counter.push_back(text);
    // busyState stays true only if every pump saw Stop enabled, Download disabled and the
    // hourglass cursor.
    busyState = busyState && form.btnStop.Enabled() && !form.bnDownload.Enabled() &&
                platform::ui::ScreenCursor() == platform::ui::Cursor::HourGlass;
  });
  ASSERT_TRUE(hl::Press(form.bnDownload));

  // Four files in all (02.exe, 02.001, 02.002, 01.exe), counted across both packages.
  EXPECT_EQ(counter, (Names{" 1 z 4", " 2 z 4", " 3 z 4", " 4 z 4"}));
  EXPECT_TRUE(busyState);
  // Files follow the lists: the ticked search entries first, then the ticked downloaded ones, each
  // program before its numbered attachments.
  EXPECT_EQ(Requests(6), (Names{"upgkelmupdt.ini", "upgkelmmzdy.ini", "UpgKelmmzdy02.exe", "UpgKelmmzdy02.001",
                               "UpgKelmmzdy02.002", "UpgKelmmzdy01.exe"}));
  for (const char* file : {"UpgKelmmzdy02.exe", "UpgKelmmzdy02.001", "UpgKelmmzdy02.002"}) {
    std::string content;
    EXPECT_TRUE(platform::ReadWholeFile(upgradeDir_ + "UpgKelmmzdy02\\" + file, content)) << file;
    EXPECT_EQ(content, std::string("content of ") + file);
  }
  // The status file records Download=1 together with the package's build and attachment count from
  // the index.
  EXPECT_EQ(Status("UpgKelmmzdy02", "UpgKelmmzdyStatus.ini", "Download"), "1");
  EXPECT_EQ(Status("UpgKelmmzdy02", "UpgKelmmzdyStatus.ini", "Build"), "1.0.0.2");
  EXPECT_EQ(Status("UpgKelmmzdy02", "UpgKelmmzdyStatus.ini", "PocetPriloh"), "2");
  // 01's status was rewritten with the index values, and its count is 0 since the index gives
  // none, yet its other section [Jine] survived.
  EXPECT_EQ(Status("UpgKelmmzdy01", "UpgKelmmzdyStatus.ini", "Build"), "1.0.0.1");
  EXPECT_EQ(Status("UpgKelmmzdy01", "UpgKelmmzdyStatus.ini", "PocetPriloh"), "0");
  EXPECT_EQ(platform::IniFile(upgradeDir_ + "UpgKelmmzdy01\\UpgKelmmzdyStatus.ini").ReadString("Jine", "A", ""), "1");
  // The unticked 03 got no folder.
  EXPECT_FALSE(platform::DirectoryExists(upgradeDir_ + "UpgKelmmzdy03\\"));

  EXPECT_EQ(Texts(), Names{"Informace: Stažení souborů bylo dokončeno."});
  // A completed run clears the counter and closes the window.
  EXPECT_EQ(form.StatusBar1.PanelText(1), "");
  EXPECT_TRUE(form.Closed());
}

TEST_F(SearchDownloadTest, NineAttachmentsUnknownIndexAndAFailedPart) {
  ServeEmptyClientIndex();
  // Jiny01 is listed by the module index, but its index name "Jiny" was never fetched.
  Serve("upgkelmmzdy.ini",
        "[UPGRADE]\r\nUpgKelmmzdy09\r\nJiny01\r\n"
        "[UpgKelmmzdy09]\r\nBuild=1.0.0.9\r\nPocetPriloh=9\r\n"
        "[Jiny01]\r\nBuild=1.0.0.9\r\nPocetPriloh=3\r\n");
  Serve("UpgKelmmzdy09.exe", "exe");
  // Attachment 005 is left unserved, so its fetch fails while the others succeed.
  for (int n = 1; n <= 9; ++n)
    if (n != 5) Serve("UpgKelmmzdy09.00" + std::to_string(n), "part");
  Serve("Jiny01.exe", "exe");

  TMainForm& form = Start("00001.00000.00000.00000");
  ASSERT_TRUE(hl::Press(form.btnVyhledat));
  ASSERT_EQ(form.chlibxSeznamUpgr.Items(), (Names{"UpgKelmmzdy09", "Jiny01"}));
  Names counter;
  EveryPump([&] {
    const std::string text = form.StatusBar1.PanelText(1);
    if (!text.empty() && (counter.empty() || counter.back() != text)) counter.push_back(text);
  });
  ASSERT_TRUE(hl::Press(form.bnDownload));

  Names expected{"upgkelmupdt.ini", "upgkelmmzdy.ini", "UpgKelmmzdy09.exe"};
  for (int n = 1; n <= 9; ++n) expected.push_back("UpgKelmmzdy09.00" + std::to_string(n));
  expected.push_back("Jiny01.exe");
  EXPECT_EQ(Requests(expected.size()), expected);
  ASSERT_FALSE(counter.empty());
  EXPECT_EQ(counter.back(), " 11 z 11");  // 10 files of 09, the ".exe" alone of Jiny01

  // The missing part is reported by name and the run goes on; its package stays offered.
  ASSERT_EQ(hl::Dialogs().size(), 2u) << ::testing::PrintToString(Texts());
  // The error names the missing file right after the prefix.
  EXPECT_EQ(hl::Dialogs()[0].text.rfind(std::string(kFetchError) + "\"UpgKelmmzdy09.005\"  !\r", 0), 0u);
  EXPECT_EQ(hl::Dialogs()[1].text, "Stažení souborů bylo dokončeno.");
  // 09's status file is written even though one part failed: Download=0, with its count of 9
  // recorded.
  EXPECT_EQ(Status("UpgKelmmzdy09", "UpgKelmmzdyStatus.ini", "Download"), "0");
  EXPECT_EQ(Status("UpgKelmmzdy09", "UpgKelmmzdyStatus.ini", "PocetPriloh"), "9");
  // Jiny01's status goes to JinyStatus.ini. The Jiny index was never read, so Build is empty and
  // the count is 0, which is why only its .exe was fetched.
  EXPECT_EQ(Status("Jiny01", "JinyStatus.ini", "Download"), "1");
  EXPECT_EQ(Status("Jiny01", "JinyStatus.ini", "Build"), "");
  EXPECT_EQ(Status("Jiny01", "JinyStatus.ini", "PocetPriloh"), "0");
  EXPECT_TRUE(form.Closed());
}

TEST_F(SearchDownloadTest, StopDuringAnAttachmentEndsTheRunAndKeepsTheWindow) {
  ServeEmptyClientIndex();
  Serve("upgkelmmzdy.ini",
        "[UPGRADE]\r\nUpgKelmmzdy01\r\nUpgKelmmzdy02\r\n"
        "[UpgKelmmzdy01]\r\nBuild=1.0.0.1\r\n[UpgKelmmzdy02]\r\nBuild=1.0.0.2\r\nPocetPriloh=2\r\n");
  Serve("UpgKelmmzdy02.exe", "exe");
  Serve("UpgKelmmzdy02.001", std::string(3'000'000, 'x'));  // long enough to be stopped in the middle
  Serve("UpgKelmmzdy02.002", "part");
  Serve("UpgKelmmzdy01.exe", "exe");

  TMainForm& form = Start("00001.00000.00000.00000");
  ASSERT_TRUE(hl::Press(form.btnVyhledat));
  ASSERT_EQ(form.chlibxSeznamUpgr.Items(), (Names{"UpgKelmmzdy02", "UpgKelmmzdy01"}));
  bool pressed = false;
  EveryPump([&] {
    // Presses Stop once, at the first pump that finds 02.001 in transfer.
    if (!pressed && form.CurrentFileName() == "UpgKelmmzdy02.001") pressed = hl::Press(form.btnStop);
  });
  ASSERT_TRUE(hl::Press(form.bnDownload));

  EXPECT_TRUE(pressed);
  // Only the stopped file's error is shown; no completion message follows.
  ASSERT_EQ(hl::Dialogs().size(), 1u) << ::testing::PrintToString(Texts());
  EXPECT_EQ(hl::Dialogs()[0].text.rfind(std::string(kFetchError) + "\"UpgKelmmzdy02.001\"  !\r", 0), 0u);
  // The stopped transfer is logged too (status 499 or 200), the files after it never.
  for (const std::string& request : Requests(4)) {
    EXPECT_NE(request, "UpgKelmmzdy02.002");
    EXPECT_NE(request, "UpgKelmmzdy01.exe");
  }
  // The stopped package keeps Download=0 with its count, and 01, queued after it, never got a
  // folder.
  EXPECT_EQ(Status("UpgKelmmzdy02", "UpgKelmmzdyStatus.ini", "Download"), "0");
  EXPECT_EQ(Status("UpgKelmmzdy02", "UpgKelmmzdyStatus.ini", "PocetPriloh"), "2");
  EXPECT_FALSE(platform::DirectoryExists(upgradeDir_ + "UpgKelmmzdy01\\"));
  // A stopped run leaves the window open and idle: counter cleared, Download enabled, Stop
  // disabled and the normal cursor.
  EXPECT_EQ(form.StatusBar1.PanelText(1), "");
  EXPECT_FALSE(form.Closed());
  EXPECT_TRUE(form.bnDownload.Enabled());
  EXPECT_FALSE(form.btnStop.Enabled());
  EXPECT_EQ(platform::ui::ScreenCursor(), platform::ui::Cursor::Default);
}

TEST_F(SearchDownloadTest, NothingTickedInformsAndCloses) {
  ServeEmptyClientIndex();
  Serve("upgkelmmzdy.ini", "[UPGRADE]\r\nUpgKelmmzdy01\r\n[UpgKelmmzdy01]\r\nBuild=1\r\n");
  TMainForm& form = Start("00000.00000.00000.00000");
  ASSERT_TRUE(hl::Press(form.btnVyhledat));
  // With the only entry unticked, Download has nothing to fetch, and only the two index requests
  // appear.
  ASSERT_TRUE(hl::Tick(form.chlibxSeznamUpgr, 0, false));
  ASSERT_TRUE(hl::Press(form.bnDownload));
  EXPECT_EQ(Texts(), Names{"Informace: Nebyl označen žádný soubor ke stažení."});
  EXPECT_EQ(Requests(2), (Names{"upgkelmupdt.ini", "upgkelmmzdy.ini"}));
  EXPECT_TRUE(form.Closed());
}

TEST_F(SearchDownloadTest, PackageFolderOrStatusFileThatCannotBeMade) {
  ServeEmptyClientIndex();
  Serve("upgkelmmzdy.ini",
        "[UPGRADE]\r\nUpgKelmmzdy01\r\nUpgKelmmzdy02\r\nUpgKelmmzdy03\r\n"
        "[UpgKelmmzdy01]\r\nBuild=1\r\n[UpgKelmmzdy02]\r\nBuild=1\r\n[UpgKelmmzdy03]\r\nBuild=1\r\n");
  for (const char* file : {"UpgKelmmzdy01.exe", "UpgKelmmzdy02.exe", "UpgKelmmzdy03.exe"}) Serve(file, "exe");
  // Creates the Upgrade folder so the obstacles below can be placed inside it.
  platform::ForceFolders(upgradeDir_);
  // A file where 03's folder belongs: reported, skipped, the run goes on.
  platform::WriteWholeFile(upgradeDir_ + "UpgKelmmzdy03", "in the way");
  // A folder where 02's status file belongs: the run ends at once.
  platform::ForceFolders(upgradeDir_ + "UpgKelmmzdy02\\UpgKelmmzdyStatus.ini\\");

  TMainForm& form = Start("00000.00000.00000.00000");
  ASSERT_TRUE(hl::Press(form.btnVyhledat));
  // The obstacles do not affect the search; they show up only when downloading.
  ASSERT_EQ(form.chlibxSeznamUpgr.Items(), (Names{"UpgKelmmzdy03", "UpgKelmmzdy02", "UpgKelmmzdy01"}));
  ASSERT_TRUE(hl::Press(form.bnDownload));

  // 03 comes first and fails at its folder. The run goes on to 02, whose status file cannot be
  // written, and that ends it before 01.
  ASSERT_EQ(hl::Dialogs().size(), 2u) << ::testing::PrintToString(Texts());
  EXPECT_EQ(hl::Dialogs()[0].title, "Chyba");
  EXPECT_EQ(hl::Dialogs()[0].text, "Nelze vytvořit adresář !\r" + upgradeDir_ + "UpgKelmmzdy03\\");
  EXPECT_EQ(hl::Dialogs()[1].title, "Chyba");
  EXPECT_NE(hl::Dialogs()[1].text.find("UpgKelmmzdy02\\UpgKelmmzdyStatus.ini"), std::string::npos)
      << hl::Dialogs()[1].text;
  // No package file was requested at all: 03 stopped at its folder and 02 at its status file, both
  // before any fetch.
  EXPECT_EQ(Requests(2), (Names{"upgkelmupdt.ini", "upgkelmmzdy.ini"}));
  EXPECT_FALSE(platform::DirectoryExists(upgradeDir_ + "UpgKelmmzdy01\\"));
  // The ended run leaves the window open and idle, as a stopped run does.
  EXPECT_FALSE(form.Closed());
  EXPECT_EQ(form.StatusBar1.PanelText(1), "");
  EXPECT_TRUE(form.bnDownload.Enabled());
  EXPECT_FALSE(form.btnStop.Enabled());
}

}  // namespace
}  // namespace client

namespace client {
namespace {

TEST_F(SearchDownloadTest, UnattendedRunDownloadsWhatTheSearchTicksWithoutADialog) {
  ServeEmptyClientIndex();
  Serve("upgkelmmzdy.ini",
        "[UPGRADE]\r\nUpgKelmmzdy01\r\nUpgKelmmzdy02\r\nUpgKelmmzdy03\r\n"
        "[UpgKelmmzdy01]\r\nBuild=1.0.0.1\r\n"
        "[UpgKelmmzdy02]\r\nBuild=1.0.0.2\r\nPocetPriloh=1\r\n"
        "[UpgKelmmzdy03]\r\nBuild=1.0.0.3\r\n");
  for (const char* file : {"UpgKelmmzdy02.exe", "UpgKelmmzdy02.001", "UpgKelmmzdy03.exe"}) Serve(file, file);
  // Downloaded before: the search does not tick it, so the run leaves it alone.
  platform::ForceFolders(upgradeDir_ + "UpgKelmmzdy01\\");
  platform::WriteWholeFile(upgradeDir_ + "UpgKelmmzdy01\\UpgKelmmzdyStatus.ini", "[POPIS]\r\nDownload=1\r\n");

  // Downloaded is the exit code when files were fetched, and no dialog is shown.
  EXPECT_EQ(RunUnattended("/AGE=Mzdy /BLD=00001.00000.00000.00000 /auto"), ExitCode::Downloaded);
  EXPECT_EQ(Texts(), Names{});
  // The search ticks 03 and 02, and they are fetched in list order, which the walk filled from the
  // bottom.
  EXPECT_EQ(Requests(5), (Names{"upgkelmupdt.ini", "upgkelmmzdy.ini", "UpgKelmmzdy03.exe", "UpgKelmmzdy02.exe",
                                "UpgKelmmzdy02.001"}));
  EXPECT_EQ(Status("UpgKelmmzdy02", "UpgKelmmzdyStatus.ini", "Download"), "1");
  EXPECT_EQ(Status("UpgKelmmzdy03", "UpgKelmmzdyStatus.ini", "Download"), "1");
  // The window never became visible during the run.
  EXPECT_FALSE(form_->Showing());
  const Names lines = LogLines();
  ASSERT_FALSE(lines.empty());
  // The log's first line echoes the arguments without /auto.
  EXPECT_EQ(lines.front(), "Unattended: /AGE=Mzdy /BLD=00001.00000.00000.00000");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Informace: Stažení souborů bylo dokončeno."), lines.end());
  EXPECT_EQ(lines.back(), "Unattended: exit code 1 (downloaded)");

  // The next run finds everything downloaded.
  form_->Destroy();
  // Later checks skip the lines the first run wrote.
  const size_t seen = lines.size();
  EXPECT_EQ(RunUnattended("/AUTO /AGE=Mzdy /BLD=00001.00000.00000.00000"), ExitCode::NothingNew);
  // The second run adds only the two index requests, 7 in all.
  EXPECT_EQ(Requests(7).size(), 7u);
  // With /AUTO first the echo is the same, and no message comes between the start and end lines.
  EXPECT_EQ(Messages(LogLines(seen)), (Names{"Unattended: /AGE=Mzdy /BLD=00001.00000.00000.00000",
                                             "Unattended: exit code 0 (nothing new)"}));
}

TEST_F(SearchDownloadTest, UnattendedExitCodesSayHowTheRunEnded) {
  // In the log each message starts with its title, so the fetch error prefix gains "Chyba: ".
  const std::string fetchError = std::string("Chyba: ") + kFetchError;
  struct Case {
    const char* what;
    std::string arguments;
    // Files served besides the empty client index, as name and content.
    std::vector<std::pair<std::string, std::string>> served;
    ExitCode code;
    Names messages;  // the log's message lines between the run's first and last, each line's start
  } cases[] = {
      {"a package file missing on the server",
       "/AUTO /AGE=Mzdy /BLD=00000.00000.00000.00000",
       {{"upgkelmmzdy.ini", "[UPGRADE]\r\nUpgKelmmzdy02\r\n[UpgKelmmzdy02]\r\nBuild=1\r\nPocetPriloh=1\r\n"},
        {"UpgKelmmzdy02.exe", "x"}},
       ExitCode::SomeFileFailed,
       {fetchError + "\"UpgKelmmzdy02.001\"  ! ", "Informace: Stažení souborů bylo dokončeno."}},
      {"the module's index missing on the server",
       "/AUTO /AGE=Mzdy /BLD=00000.00000.00000.00000",
       {},
       ExitCode::ServerUnreachable,
       {fetchError + "  ! ", "Informace: Nejsou dostupné žádné aktualizace programu."}},
      {"nothing newer than installed",
       "/AUTO /AGE=Mzdy /BLD=2.2.0.1",
       {{"upgkelmmzdy.ini", "[UPGRADE]\r\nUpgKelmmzdy02\r\n[UpgKelmmzdy02]\r\nBuild=1\r\n"}},
       ExitCode::NothingNew,
       {"Informace: Nejsou dostupné žádné aktualizace programu."}},
      {"no /BLD=",
       "/AUTO /AGE=Mzdy /BLD=",
       {},
       ExitCode::BadCommandLine,
       {"Message: Program musí být spuštěn prostřednictvím programové aplikace Zorvo-Kelm !"}},
      {"a time limit that is not a number of seconds",
       "/AUTO /AGE=Mzdy /BLD=00000.00000.00000.00000 /timeout=0",
       {},
       ExitCode::BadCommandLine,
       {"Message: Neplatná hodnota parametru /TIMEOUT= (počet sekund 1 až 86400) !"}},
      {"an attachment count outside 0 to 9",
       "/AUTO /AGE=Mzdy /BLD=00000.00000.00000.00000",
       {{"upgkelmmzdy.ini", "[UPGRADE]\r\nUpgKelmmzdy02\r\n[UpgKelmmzdy02]\r\nBuild=1\r\nPocetPriloh=2000000000\r\n"}},
       ExitCode::SomeFileFailed,
       {"Chyba: Seznam aktualizací uvádí u balíčku \"UpgKelmmzdy02\" neplatný počet příloh (PocetPriloh = 2000000000), "
        "povoleno je 0 až 9  ! Balíček byl vynechán.",
        "Informace: Stažení souborů bylo dokončeno."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case clears the dialogs, destroys the previous form and empties the served root before
    // serving its own files.
    hl::Reset();
    if (form_) form_->Destroy();
    fs::remove_all(test::LinuxPath(served_));
    fs::create_directories(test::LinuxPath(served_));
    ServeEmptyClientIndex();
    for (const auto& [file, content] : c.served) Serve(file, content);
    // Log lines written so far are skipped, so each case reads only its own run.
    const size_t seen = LogLines().size();

    EXPECT_EQ(RunUnattended(c.arguments), c.code);
    EXPECT_EQ(Texts(), Names{});
    Names messages = Messages(LogLines(seen));
    ASSERT_GE(messages.size(), 2u);
    // Drops the run's first and last lines, the argument echo and the exit code, leaving the
    // messages in between.
    messages = Names(messages.begin() + 1, messages.end() - 1);
    ASSERT_EQ(messages.size(), c.messages.size()) << ::testing::PrintToString(messages);
    for (size_t i = 0; i < messages.size(); ++i)
      EXPECT_EQ(messages[i].rfind(c.messages[i], 0), 0u) << messages[i];
  }
}

}  // namespace
}  // namespace client
