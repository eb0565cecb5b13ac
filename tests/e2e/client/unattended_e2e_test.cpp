// ZorvoWebUpdate.exe /AUTO against nginx on loopback: no window, the exit code and the transfer log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "guidriver.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/wine.h"

namespace {

using test::kStartMs;
using test::WinePath;
using Lines = std::vector<std::string>;

// The freshly built program; SetUp copies it into each test's suite.
const std::string kBuiltExe = WinePath(ZORVO_BINARY_DIR "/client/ZorvoWebUpdate.exe");

// The exit codes the README documents for administrators.
enum : DWORD {
  // Exit codes that Run's result is compared with.
  kNothingNew = 0,
  kDownloaded = 1,
  kSomeFileFailed = 2,
  kBadCommandLine = 3,
  kSettingsUnreadable = 4,
  kServerUnreachable = 5,
  kAlreadyRunning = 6,
};

class UnattendedE2e : public ::testing::Test {
 protected:
  // Serves www/<test>/ of nginx (module WageLite: files at the root URL) to a suite of its own:
  // <temp>\zorvo_auto_<test>\Prg\ZorvoWebUpdate.exe with the root URL in Set\ZorvoWebUpdate.ini.
  void SetUp() override {
    std::string whyNot;
    ASSERT_TRUE(server_.Load(ZORVO_AUTO_SERVER_INFO, whyNot)) << whyNot;
    name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    served_ = WinePath(server_.Get("www") + "/" + name_) + "\\";
    // The test's served folder is emptied, so only what this test serves is there.
    std::filesystem::remove_all(guidriver::Widen(served_));
    CreateDirectoryW(guidriver::Widen(served_).c_str(), nullptr);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    suite_ = guidriver::Narrow(temp) + "zorvo_auto_" + name_ + "\\";
    exe_ = suite_ + "Prg\\ZorvoWebUpdate.exe";
    std::filesystem::remove_all(guidriver::Widen(suite_));  // the log and packages of an earlier run
    for (const char* folder : {"", "Prg", "Set"}) CreateDirectoryW(guidriver::Widen(suite_ + folder).c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(guidriver::Widen(kBuiltExe).c_str(), guidriver::Widen(exe_).c_str(), FALSE)) << kBuiltExe;
    SetRootUrl("http://127.0.0.1:" + server_.Get("port") + "/" + name_ + "/");
    // Every test starts with an empty client index; tests add the module index and packages
    // themselves.
    Serve("upgkelmupdt.ini", "[UPGRADE]\r\n");
  }

  void SetRootUrl(const std::string& url) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"WebUpdate", L"RootUrl", guidriver::Widen(url).c_str(),
                                           guidriver::Widen(suite_ + "Set\\ZorvoWebUpdate.ini").c_str()));
  }

  void Serve(const std::string& file, const std::string& content) {
    // CREATE_ALWAYS replaces any earlier file of that name, so calling Serve again swaps the
    // served content.
    HANDLE h = CreateFileW(guidriver::Widen(served_ + file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << file;
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
  }

  // Runs the program to its end and returns its exit code; fails when it shows any window meanwhile.
  DWORD Run(const std::string& arguments) {
    guidriver::Process process;
    EXPECT_TRUE(process.Start(exe_, arguments));
    // A value that none of the listed codes use, returned by the early returns after Kill.
    DWORD code = 0xFFFF;
    const DWORD start = GetTickCount();
    while (!process.Wait(100, &code)) {
      // Any top-level window of the process fails the run; the program is killed at the first one
      // found.
      for (HWND hwnd : guidriver::TopLevelWindows(process.Id())) {
        ADD_FAILURE() << "the unattended run shows a window: " << guidriver::Inspect(hwnd).text;
        process.Kill();
        return code;
      }
      // A run that outlasts kStartMs is killed and reported.
      if (GetTickCount() - start > kStartMs) {
        ADD_FAILURE() << "still running after " << kStartMs << " ms";
        process.Kill();
        return code;
      }
    }
    return code;
  }

  // The transfer log's lines (time stamps cut off) that are the run's own or what it would have shown.
  Lines Messages() const {
    std::string ansi;
    HANDLE h = CreateFileW(guidriver::Widen(suite_ + "Set\\ZorvoWebUpdate.log").c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0) ansi.append(buffer, got);
      CloseHandle(h);
    }
    // Bytes in the ANSI code page never give more UTF-16 units than there are bytes, so
    // ansi.size() is room enough; the resize trims to the converted count, which is 0 for an empty
    // or missing log.
    std::wstring wide(ansi.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                                    static_cast<int>(wide.size())));
    const std::string text = guidriver::Narrow(wide);
    Lines lines;
    // Lines end in CRLF, so the next one starts two past end; a last line without CRLF ends at
    // text.size(), and begin then lies past the end, which stops the loop.
    for (size_t begin = 0, end; begin < text.size(); begin = end + 2) {
      end = text.find("\r\n", begin);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(begin, end - begin);
      // The first 20 characters are the time stamp; a line no longer than that carries no message.
      if (line.size() <= 20) continue;
      // Only lines whose text after the stamp starts with one of these prefixes are kept, prefix
      // included, e.g. "Informace: Stažení souborů bylo dokončeno.".
      for (const char* title : {"Unattended: ", "Chyba: ", "Informace: ", "Message: "})
        if (line.compare(20, std::string(title).size(), title) == 0) lines.push_back(line.substr(20));
    }
    return lines;
  }

  bool Exists(const std::string& relative) const {
    return GetFileAttributesW(guidriver::Widen(suite_ + relative).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  test::LoopbackServers server_;
  std::string name_, served_, suite_, exe_;
};

TEST_F(UnattendedE2e, DownloadsThenFindsNothingNew) {
  Serve("upgkelmwagelite.ini",
        "[UPGRADE]\r\nUpgKelmWageLite2202\r\nUpgKelmWageLite2203\r\n"
        "[UpgKelmWageLite2202]\r\nBuild=2.2.0.2\r\nPocetPriloh=1\r\n[UpgKelmWageLite2203]\r\nBuild=2.2.0.3\r\n");
  for (const char* file : {"UpgKelmWageLite2202.exe", "UpgKelmWageLite2202.001", "UpgKelmWageLite2203.exe"})
    Serve(file, file);

  // The module's .001 part is requested because 2202's entry has PocetPriloh=1; each package lands
  // in Upgrade\<package>\.
  EXPECT_EQ(Run("/AUTO /AGE=WageLite /BLD=00002.00002.00000.00002"), kDownloaded);
  for (const char* file : {"UpgKelmWageLite2202\\UpgKelmWageLite2202.exe",
                           "UpgKelmWageLite2202\\UpgKelmWageLite2202.001",
                           "UpgKelmWageLite2203\\UpgKelmWageLite2203.exe"})
    EXPECT_TRUE(Exists(std::string("Upgrade\\") + file)) << file;
  // SetUp removed the suite, so the log holds this run's lines only: the command line, the final
  // message and the exit code.
  EXPECT_EQ(Messages(), (Lines{"Unattended: /AGE=WageLite /BLD=00002.00002.00000.00002",
                               "Informace: Stažení souborů bylo dokončeno.",
                               "Unattended: exit code 1 (downloaded)"}));

  // Switches are matched in any order and case; with both packages already in Upgrade, the second
  // run finds nothing new.
  EXPECT_EQ(Run("/age=WageLite /auto /BLD=00002.00002.00000.00002"), kNothingNew);
  EXPECT_EQ(Messages().back(), "Unattended: exit code 0 (nothing new)");
}

TEST_F(UnattendedE2e, FailuresEndWithTheirOwnCodesAndSayWhyInTheLog) {
  Serve("upgkelmwagelite.ini",
        "[UPGRADE]\r\nUpgKelmWageLite2202\r\n[UpgKelmWageLite2202]\r\nBuild=2.2.0.2\r\nPocetPriloh=1\r\n");
  Serve("UpgKelmWageLite2202.exe", "x");  // its part .001 is missing

  // The missing .001 part answers 404, which fails that file.
  EXPECT_EQ(Run("/AUTO /AGE=WageLite /BLD=00002.00002.00000.00002"), kSomeFileFailed);
  Lines log = Messages();
  // Four lines: the command line, the download error, a closing message and the exit code.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[1].rfind("Chyba: Chyba při \"stažení\" souboru  \"UpgKelmWageLite2202.001\"  ! ", 0), 0u) << log[1];
  EXPECT_NE(log[1].find("404"), std::string::npos) << log[1];
  EXPECT_EQ(log[3], "Unattended: exit code 2 (some file failed)");

  // Without /BLD the command line is refused.
  EXPECT_EQ(Run("/AUTO /AGE=WageLite"), kBadCommandLine);
  EXPECT_EQ(Messages().back(), "Unattended: exit code 3 (bad command line)");

  {
    // Held open by another program that shares nothing: the settings cannot be read.
    HANDLE held = CreateFileW(guidriver::Widen(suite_ + "Set\\ZorvoWebUpdate.ini").c_str(), GENERIC_READ, 0,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Run("/AUTO /AGE=WageLite /BLD=00002.00002.00000.00002"), kSettingsUnreadable);
    CloseHandle(held);
    log = Messages();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2].rfind("Chyba: Chyba \"SaveLoadParams()\"  ! ", 0), 0u) << log[log.size() - 2];
    EXPECT_EQ(log.back(), "Unattended: exit code 4 (settings unreadable)");
  }

  SetRootUrl("http://127.0.0.1:1/");  // nothing listens there
  EXPECT_EQ(Run("/AUTO /AGE=WageLite /BLD=00002.00002.00000.00002"), kServerUnreachable);
  log = Messages();
  ASSERT_GE(log.size(), 4u);
  // Both index requests fail, the client's and the module's, each leaving an error before the "no
  // updates" message.
  EXPECT_EQ(log[log.size() - 4].rfind("Chyba: Chyba při \"stažení\" souboru    ! ", 0), 0u) << log[log.size() - 4];
  EXPECT_EQ(log[log.size() - 3].rfind("Chyba: Chyba při \"stažení\" souboru    ! ", 0), 0u) << log[log.size() - 3];
  EXPECT_EQ(log[log.size() - 2], "Informace: Nejsou dostupné žádné aktualizace programu.");
  EXPECT_EQ(log.back(), "Unattended: exit code 5 (server unreachable)");
}

TEST_F(UnattendedE2e, ASecondRunEndsAtOnce) {
  // The single-instance name taken, as by a first copy that is still running.
  HANDLE first = CreateMutexW(nullptr, TRUE, L"MtxZorvoWebUpdate");
  ASSERT_NE(first, nullptr);
  // ERROR_ALREADY_EXISTS here would mean a real copy holds the name, and the test would prove
  // nothing.
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "another copy runs already";
  EXPECT_EQ(Run("/AUTO /AGE=WageLite /BLD=00002.00002.00000.00002"), kAlreadyRunning);
  // Nothing at all is logged, not even an exit-code line.
  EXPECT_EQ(Messages(), Lines{}) << "the second run does nothing";
  CloseHandle(first);
}

}  // namespace
