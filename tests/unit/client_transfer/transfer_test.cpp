// TMainForm's settings file and HTTP transfer on the headless backend, against servers on loopback: the
// tests' scripted server (faults, 401 challenges, a proxy on port 80) and the real nginx and tinyproxy
// of the net_servers fixture.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <thread>

#include "client/file_check.h"
#include "client/main_form.h"
#include "client/proxy_password.h"
#include "net/messages.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/machine_policy.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "platform/ui/control.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/script_server.h"
#include "tests/support/trusted_roots.h"

namespace client {
namespace {

namespace hl = platform::headless;

// The administrator's policy for the client: the real registry key under Wine, the native stand-in
// otherwise. Empty values: no key.
void SetMachinePolicy(const std::map<std::string, std::string>& values) {
#ifdef _WIN32
  // The policy key is opened in the 64-bit registry view, so a 32-bit test build and the client
  // read and write the same key.
  const wchar_t kKey[] = L"Software\\Policies\\Zorvo\\WebUpdate";
  // Every call first deletes the whole key, so each call replaces the policy outright. Values from
  // an earlier call never linger. The result is ignored because the key may not exist yet.
  RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kKey, KEY_WOW64_64KEY, 0);
  // An empty map stops here, which leaves no key at all: the state of a machine without any
  // policy.
  if (values.empty()) return;
  HKEY key = nullptr;
  // ASSERT_EQ in a void function ends only this helper on failure. The test that called it goes on
  // running.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const auto& [name, value] : values) {
    const std::wstring wideName(name.begin(), name.end());
    // Only these two names are written as REG_DWORD numbers, so "1" becomes the number 1. Every
    // other name is stored as a REG_SZ string.
    if (name == "SearchDisabled" || name == "UseSystem") {
      // std::stoul throws on text that is not a number, so callers pass only digits for these two
      // names.
      const DWORD number = static_cast<DWORD>(std::stoul(value));
      RegSetValueExW(key, wideName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    } else {
      // Each byte of the value becomes one wide character.
      const std::wstring wide(value.begin(), value.end());
      // The byte count includes the terminating null. For example, "3128" is 5 wide characters, so
      // 10 bytes are written.
      RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                     static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
    }
  }
  RegCloseKey(key);
#else
  // Off Windows the same map goes to the platform's own policy override. An empty map clears it
  // there too.
  platform::OverrideMachinePolicy(values);
#endif
}
using test::ScriptConnection;
using test::ScriptServer;

// Prefix of every transfer error dialog. It ends in two blanks. A quoted file name follows for
// packages, none for index files, and then "  !\r" and the reason.
const std::string kFetchError = "Chyba při \"stažení\" souboru  ";
// Prefix of the dialog shown when the downloaded file cannot be written, or when its name is
// refused.
const std::string kSaveError = "Chyba při uložení souboru ";

// Builds a complete response with "Connection: close", so the client reads until the server
// closes. With withLength false there is no Content-Length, and the body ends only at that close.
// Example: Response(200, "OK", "ab") gives "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection:
// close\r\n\r\nab".
std::string Response(int code, const std::string& reason, const std::string& body, bool withLength = true) {
  std::string head = "HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n";
  if (withLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return head + "Connection: close\r\n\r\n" + body;
}

// The path of a request target, also when it came in absolute form through a proxy.
std::string PathOf(const std::string& request) {
  // The request line is taken as "GET <target> HTTP/1.1"; the scripts here only ever see GET.
  std::string line = test::RequestLine(request);
  // Position 4 skips "GET ", and rfind(' ') stops before the version.
  std::string target = line.substr(4, line.rfind(' ') - 4);
  if (target.compare(0, 7, "http://") == 0) target = target.substr(target.find('/', 7));
  return target;
}

// Serves fixed bodies by path (with a Content-Length); anything else is 404.
ScriptServer::Script ServeFiles(std::map<std::string, std::string> files) {
  // The map is captured by value, so the script still owns its files after the caller's temporary
  // map is gone.
  return [files](ScriptConnection& c) {
    auto it = files.find(PathOf(c.Request()));
    // A 404 is sent with an empty body and a Content-Length of 0.
    c.Send(it == files.end() ? Response(404, "Not Found", "") : Response(200, "OK", it->second));
  };
}

// Each test gets a fresh temporary tree with program, settings and package folders. The tests put
// the settings file and the transfer log in setDir_, where the form reads and writes them.
class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears the headless backend, so dialogs, posted actions and the command line left by the
    // previous test are gone before the form is built.
    hl::Reset();
    // The tick count alone can repeat between two quick SetUps. The static counter keeps the two
    // roots apart.
    static int counter = 0;
    // Paths are kept with backslashes, as the form uses them. Native() converts them only for
    // std::filesystem.
    root_ = platform::SystemTempFolder() + "zorvo_transfer_" + std::to_string(platform::TickCount()) + "_" +
            std::to_string(counter++) + "\\";
    programDir_ = root_ + "Prg\\";
    setDir_ = root_ + "Set\\";
    // packageDir_ lies under root_ + "Upgrade\\", which is where UpgradeDir below resolves to.
    packageDir_ = root_ + "Upgrade\\Mzdy0101\\";
    ASSERT_TRUE(platform::ForceFolders(programDir_));
    ASSERT_TRUE(platform::ForceFolders(setDir_));
    ASSERT_TRUE(platform::ForceFolders(packageDir_));
#ifndef _WIN32
    // Off Windows the program's own path is overridden, so the form sees its program file inside
    // programDir_.
    platform::OverrideProgramFilePath(programDir_ + "ZorvoWebUpdate.exe");
#endif
    // The command line must be in place before the form is built. Its /AGE and /BLD values come
    // back in the User-Agent, as "(Wage; 2201)" in the first test.
    hl::SetCommandLine("\"" + programDir_ + "ZorvoWebUpdate.exe\" /AGE=Wage /BLD=2201");
    form_ = std::make_unique<TMainForm>(nullptr, 0);
    form_->ProgramDir = programDir_;
    // The ".." climbs from Prg to root_, so the upgrade folder is root_ + "Upgrade\\".
    form_->UpgradeDir = programDir_ + "..\\Upgrade\\";
  }

  void TearDown() override {
    // The form goes first, before the backend reset and the removal of the folder it used.
    form_.reset();
    hl::Reset();
    std::error_code ignored;
    // The error_code overload keeps a failed cleanup from throwing inside TearDown.
    std::filesystem::remove_all(Native(root_), ignored);
  }

  // Turns backslashes into slashes off Windows, so std::filesystem and native file calls get a
  // usable path. On Windows the path is returned unchanged.
  static std::string Native(std::string path) {
#ifndef _WIN32
    for (char& c : path)
      if (c == '\\') c = '/';
#endif
    return path;
  }

  // The result of ReadWholeFile is not checked, so a missing or unreadable file reads as "".
  static std::string Read(const std::string& path) {
    std::string content;
    platform::ReadWholeFile(path, content);
    return content;
  }

  // Points the root URL straight at the scripted server and bypasses any settings file. Requests
  // then arrive as "/F.ini" or "/ftp/upgrade/...", relative to this root.
  void UseServer(const ScriptServer& server) { form_->Settings.rootUrl = "http://127.0.0.1:" + std::to_string(server.Port()) + "/"; }

  // The texts of every dialog shown so far, in the order they appeared.
  std::vector<std::string> DialogTexts() const {
    std::vector<std::string> texts;
    for (const auto& d : hl::Dialogs()) texts.push_back(d.text);
    return texts;
  }

  std::string root_, programDir_, setDir_, packageDir_;
  std::unique_ptr<TMainForm> form_;
};

TEST_F(TransferTest, IndexGoesIntoTheStreamUnderTheModulesFolder) {
  // The same file name is served twice. "/F.ini" at the root answers A, and "/ftp/upgrade/F.ini"
  // answers B, so the body shows which folder the module chose.
  ScriptServer server(ServeFiles({{"/F.ini", "[UPGRADE]\r\nA\r\n"}, {"/ftp/upgrade/F.ini", "[UPGRADE]\r\nB\r\n"}}));
  UseServer(server);
  struct Case {
    const char* module;
    const char* body;
  } cases[] = {{"Cli", "[UPGRADE]\r\nA\r\n"},       {"STOCKLITE", "[UPGRADE]\r\nA\r\n"},
               {"stocklite", "[UPGRADE]\r\nA\r\n"}, {"WageLite", "[UPGRADE]\r\nA\r\n"},
               {"Wage", "[UPGRADE]\r\nB\r\n"},      {"StockLite2", "[UPGRADE]\r\nB\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    form_->ModuleCode = c.module;
    std::string stream;
    EXPECT_TRUE(form_->FetchIndex("F.ini", stream));
    EXPECT_EQ(stream, c.body);
    // After an index fetch no current file name is left behind.
    EXPECT_EQ(form_->CurrentFileName(), "");
  }
  EXPECT_TRUE(hl::Dialogs().empty());
  // Only the first request, for module Cli, is checked for its headers.
  std::string request = server.Requests().at(0);
  EXPECT_EQ(test::RequestLine(request), "GET /F.ini HTTP/1.1");
  EXPECT_EQ(test::HeaderOf(request, "Accept"), "text/html, */*");
  // The test program has no version resource of the client's.
  EXPECT_EQ(test::HeaderOf(request, "User-Agent"), "ZorvoWebUpdate/0 (Wage; 2201)");
  // The password is offered only when the server asks for it.
  EXPECT_EQ(test::HeaderOf(request, "Authorization"), "");
}

TEST_F(TransferTest, FileNamesReachTheServerAsTheirAnsiBytes) {
  ScriptServer server(ServeFiles({}));
  UseServer(server);
  form_->ModuleCode = "Wage";
  const struct {
    const char* name;
    const char* target;
  } cases[] = {
      {"upgkelmupdtkŮŇ.ini", "/ftp/upgrade/upgkelmupdtk%D9%D2.ini"},
      {"UpgKelmwage2501ěščř.exe", "/ftp/upgrade/UpgKelmwage2501%EC%9A%E8%F8.exe"},
      // Characters a URL reads as delimiters belong to the name; blanks never reach the request line raw.
      {"a%b?c#d e.ini", "/ftp/upgrade/a%25b%3Fc%23d%20e.ini"},
  };
  // Every name gets a 404 from the empty file map, so FetchIndex fails. Only the request lines are
  // compared below.
  for (const auto& c : cases) {
    std::string stream;
    EXPECT_FALSE(form_->FetchIndex(c.name, stream));
  }
  const std::vector<std::string> requests = server.Requests();
  // One request per name, so no name is retried or skipped.
  ASSERT_EQ(requests.size(), std::size(cases));
  for (size_t i = 0; i < requests.size(); ++i)
    EXPECT_EQ(test::RequestLine(requests[i]), std::string("GET ") + cases[i].target + " HTTP/1.1");
}

TEST_F(TransferTest, NeitherStreamNorFolderDoesNothing) {
  ScriptServer server(ServeFiles({{"/ftp/upgrade/Pkg.exe", "x"}}));
  UseServer(server);
  // An empty folder, or one of blanks only, makes FetchFile return false without showing anything.
  EXPECT_FALSE(form_->FetchFile("Pkg.exe", ""));
  EXPECT_FALSE(form_->FetchFile("Pkg.exe", "   "));
  // The pause gives a stray connection time to reach the server before its request list is
  // checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(hl::Dialogs().empty());
}

TEST_F(TransferTest, PackageIsWrittenWholeAndOnlyAfterAGoodTransfer) {
  // 200000 bytes, so the body cannot arrive in a single read.
  const std::string body(200000, 'P');
  ScriptServer server([&](ScriptConnection& c) {
    std::string path = PathOf(c.Request());
    if (path == "/ftp/upgrade/Pkg.exe") {
      c.Send(Response(200, "OK", body));
    } else if (path == "/ftp/upgrade/Pkg.001") {
      // Announces more than it sends, then drops the connection.
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + std::string(50000, 'N'));
    } else {
      c.Send(Response(404, "Not Found", ""));
    }
  });
  UseServer(server);
  ASSERT_TRUE(platform::WriteWholeFile(packageDir_ + "Pkg.exe", "old"));
  ASSERT_TRUE(platform::WriteWholeFile(packageDir_ + "Pkg.001", "old part"));
  // The folder without its trailing backslash gets one.
  std::string folder = packageDir_.substr(0, packageDir_.size() - 1);
  // The old 3-byte "old" file is replaced by the whole 200000-byte body.
  EXPECT_TRUE(form_->FetchFile("Pkg.exe", folder));
  EXPECT_EQ(Read(packageDir_ + "Pkg.exe"), body);
  EXPECT_TRUE(hl::Dialogs().empty());

  // Only 50000 of the 200000 announced bytes arrive, so the fetch fails. The earlier "old part"
  // file is left unchanged.
  EXPECT_FALSE(form_->FetchFile("Pkg.001", packageDir_));
  EXPECT_EQ(Read(packageDir_ + "Pkg.001"), "old part");
  ASSERT_EQ(hl::Dialogs().size(), 1u);
  EXPECT_EQ(hl::Dialogs()[0].type, platform::DialogType::Error);
  // rfind(prefix, 0) == 0 means the text starts with the prefix; the reason after it is not pinned
  // down.
  EXPECT_EQ(hl::Dialogs()[0].text.rfind(kFetchError + "\"Pkg.001\"  !\r", 0), 0u) << hl::Dialogs()[0].text;
  EXPECT_EQ(form_->CurrentFileName(), "");
}

TEST_F(TransferTest, SaveFailureNamesTheFile) {
  ScriptServer server(ServeFiles({{"/ftp/upgrade/Pkg.exe", "exe"}}));
  UseServer(server);
  // The folder Chybi is never created, so writing the downloaded file fails after the transfer.
  EXPECT_FALSE(form_->FetchFile("Pkg.exe", root_ + "Upgrade\\Chybi\\"));
  ASSERT_EQ(hl::Dialogs().size(), 1u);
  const std::string& text = hl::Dialogs()[0].text;
  EXPECT_EQ(text.rfind(kSaveError + "\"Pkg.exe\"  !\r", 0), 0u) << text;
  // Something must follow the prefix: the system's reason for the failed write.
  EXPECT_GT(text.size(), (kSaveError + "\"Pkg.exe\"  !\r").size()) << "the system's text follows";
}

TEST_F(TransferTest, FileNamesThatLeaveTheFolderAreRefusedBeforeAnyTraffic) {
  ScriptServer server(ServeFiles({}));
  UseServer(server);
  // The names cover a parent folder, both separators, a drive prefix, a control character, a
  // double dot, reserved device names with and without an extension, and the empty name. The test
  // expects each to be refused with the same text.
  for (const std::string name : {"..\\Pkg.exe", "..", "a/b.exe", "a\\b.exe", "C:Pkg.exe", "Pkg\x01.exe", "Pkg..exe",
                                 "CON", "nul.txt", "Com1.exe", "lpt9", ""}) {
    SCOPED_TRACE(name);
    // Reset per name, so exactly one dialog belongs to each name.
    hl::Reset();
    EXPECT_FALSE(form_->FetchFile(name, packageDir_));
    ASSERT_EQ(hl::Dialogs().size(), 1u);
    EXPECT_EQ(hl::Dialogs()[0].text,
              kSaveError + "\"" + name + "\"  !\rNázev souboru ze serveru by zapisoval mimo cílový adresář.");
  }
  // The refusal happens before any connection is made.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_FALSE(platform::FileExists(root_ + "Upgrade\\Pkg.exe"));
}

TEST_F(TransferTest, StopDuringATransferClosesTheConnectionAndKeepsTheOldFile) {
  std::atomic<bool> clientClosed{false};
  ScriptServer server([&](ScriptConnection& c) {
    // Sends 64 KiB of the 1000000 announced bytes, then waits in Stall. clientClosed is set only
    // once Stall returns, when the connection is over.
    c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(65536, 'S'));
    c.Stall();
    clientClosed = true;
  });
  UseServer(server);
  ASSERT_TRUE(platform::WriteWholeFile(packageDir_ + "Pkg.exe", "old"));
  form_->Show();
  // The download page as a download runs it: the stop button enabled and reachable.
  form_->PageControl1.SetActivePage(&form_->TabSheetDownload);
  form_->btnStop.SetEnabled(true);
  // The hourglass is set as a running download would set it. After the stop the cursor must be
  // back to Default.
  platform::ui::SetScreenCursor(platform::ui::Cursor::HourGlass);
  bool pressed = false;
  // The action posts itself again until the progress bar shows received bytes, and only then
  // presses Stop. The headless loop runs it while FetchFile is still transferring.
  std::function<void()> pressOnceDataArrives = [&] {
    if (form_->ProgressBar->Position() > 0)
      pressed = hl::Press(form_->btnStop);
    else
      hl::PostAction(pressOnceDataArrives);
  };
  hl::PostAction(pressOnceDataArrives);

  EXPECT_FALSE(form_->FetchFile("Pkg.exe", packageDir_));
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(form_->StopRequested);
  // Stopping disables the Stop button again.
  EXPECT_FALSE(form_->btnStop.Enabled());
  EXPECT_EQ(platform::ui::ScreenCursor(), platform::ui::Cursor::Default);
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{kFetchError + "\"Pkg.exe\"  !\r" + net::messages::kStopped});
  EXPECT_EQ(Read(packageDir_ + "Pkg.exe"), "old");
  // Waits up to 100 × 20 ms = 2 s for the server to see the connection closed.
  for (int i = 0; i < 100 && !clientClosed; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(clientClosed);
}

TEST_F(TransferTest, StatusTextsAndProgressWithAndWithoutALength) {
  const std::string body(5000, 'b');
  ScriptServer server([&](ScriptConnection& c) {
    // Every path gets the same 5000-byte body. Only NoLength.exe is sent without a Content-Length.
    c.Send(Response(200, "OK", body, PathOf(c.Request()) != "/ftp/upgrade/NoLength.exe"));
  });
  UseServer(server);
  std::vector<std::string> statusTexts, beginTexts, workTexts;
  std::vector<int> positions;
  // The form's own handlers are kept. Each wrapper below calls them first and then records panel
  // 2, so the recorded text is what the form's handler has just written.
  auto status = form_->HTTP.events.status;
  auto begin = form_->HTTP.events.workBegin;
  auto work = form_->HTTP.events.work;
  auto end = form_->HTTP.events.workEnd;
  std::vector<std::string> endTexts;
  // workEnd records both the panel text and the progress position. Its final 0 comes after the
  // last work position.
  form_->HTTP.events.workEnd = [&] {
    end();
    endTexts.push_back(form_->StatusBar1.PanelText(2));
    positions.push_back(form_->ProgressBar->Position());
  };
  form_->HTTP.events.status = [&](const std::string& t) {
    status(t);
    statusTexts.push_back(form_->StatusBar1.PanelText(2));
  };
  form_->HTTP.events.workBegin = [&](long long n) {
    begin(n);
    beginTexts.push_back(form_->StatusBar1.PanelText(2));
  };
  form_->HTTP.events.work = [&](long long n) {
    work(n);
    workTexts.push_back(form_->StatusBar1.PanelText(2));
    positions.push_back(form_->ProgressBar->Position());
  };

  ASSERT_TRUE(form_->FetchFile("Len.exe", packageDir_));
  EXPECT_NE(std::find(statusTexts.begin(), statusTexts.end(),
                      "Connecting to 127.0.0.1 port " + std::to_string(server.Port()) + "."),
            statusTexts.end());
  EXPECT_EQ(beginTexts, std::vector<std::string>{"Transfering: 5000"});
  ASSERT_FALSE(workTexts.empty());
  EXPECT_EQ(workTexts.back(), "Len.exe  5000 z 5000 ");
  ASSERT_GE(positions.size(), 2u);
  // The next-to-last position is the last work event's 5000. The last one is workEnd's reset to 0.
  EXPECT_EQ(positions[positions.size() - 2], 5000);
  EXPECT_EQ(endTexts, std::vector<std::string>{"Ukončeno"});
  EXPECT_EQ(positions.back(), 0) << "back to 0 at the end";

  workTexts.clear();
  positions.clear();
  beginTexts.clear();
  ASSERT_TRUE(form_->FetchFile("NoLength.exe", packageDir_));
  EXPECT_EQ(Read(packageDir_ + "NoLength.exe"), body);
  ASSERT_EQ(beginTexts.size(), 1u);
  // Without a length the begin text is not the "Transfering: n" form.
  EXPECT_EQ(beginTexts[0].rfind("Transfering", 0), std::string::npos) << beginTexts[0];
  // A maximum of 0 leaves the bar without a range, and every position below stays 0.
  EXPECT_EQ(form_->ProgressBar->Max(), 0);
  ASSERT_FALSE(workTexts.empty());
  EXPECT_EQ(workTexts.back(), "NoLength.exe  5000 ");
  for (int p : positions) EXPECT_EQ(p, 0);
  // endTexts was never cleared, so it holds one entry from each of the two fetches.
  EXPECT_EQ(endTexts.size(), 2u);

  // An index file shows no name.
  workTexts.clear();
  std::string stream;
  ASSERT_TRUE(form_->FetchIndex("Len.exe", stream));
  // The same file fetched as an index has no name in its status text. The text starts with the two
  // blanks.
  EXPECT_EQ(workTexts.back(), "  5000 z 5000 ");
  EXPECT_TRUE(hl::Dialogs().empty());
}

// The port edit is read at every fetch; empty or not a number means 80. The scripted server stands in
// for a proxy on 127.0.0.80 port 80.
TEST_F(TransferTest, ProxyPortFallsBackTo80) {
  std::unique_ptr<ScriptServer> proxy;
  try {
    proxy = std::make_unique<ScriptServer>(ServeFiles({{"/ftp/upgrade/F.ini", "via proxy"}}), "127.0.0.80", 80);
  } catch (const std::exception& e) {
    GTEST_SKIP() << e.what() << " (port 80 needs privileges)";
  }
  // No settings file here: the root URL is the default one, which only the proxy ever sees.
  form_->Show();
  // Only the proxy server is typed. The port edit is tried with each text below.
  form_->edProxyServer.SetText("127.0.0.80");
  // An empty port, letters, a mix of digit and letter, and a number above 65535 should all end up
  // at port 80.
  for (const char* port : {"", "abc", "8o", "99999"}) {
    SCOPED_TRACE(port);
    form_->edProxyPort.SetText(port);
    std::string stream;
    EXPECT_TRUE(form_->FetchIndex("F.ini", stream));
    EXPECT_EQ(stream, "via proxy");
  }
  // One request per port text, so each fetch really went through the proxy.
  ASSERT_EQ(proxy->Requests().size(), 4u);
  // The proxy gets the absolute-form target built from the default root URL, because no settings
  // file set another.
  EXPECT_EQ(test::RequestLine(proxy->Requests()[0]), "GET http://update.zorvo.cz/ftp/upgrade/F.ini HTTP/1.1");
  EXPECT_TRUE(hl::Dialogs().empty());
}

TEST_F(TransferTest, SettingsAreLoadedAtShow) {
  platform::IniFile ini(setDir_ + "ZorvoWebUpdate.ini");
  // Blanks around the values are trimmed when loading.
  ASSERT_TRUE(ini.WriteString("Proxy", "Server", "  proxy.firma.cz "));
  ASSERT_TRUE(ini.WriteString("Proxy", "Port", " 3128"));
  // The root URL is stored without a trailing slash and is loaded with one.
  ASSERT_TRUE(ini.WriteString("WebUpdate", "RootUrl", "http://aktualizace.firma.cz/kelm"));
  ASSERT_TRUE(ini.WriteString("WebUpdate", "Password", "heslo"));
  ASSERT_TRUE(ini.Flush());
  form_->Show();
  EXPECT_EQ(form_->edProxyServer.Text(), "proxy.firma.cz");
  EXPECT_EQ(form_->edProxyPort.Text(), "3128");
  EXPECT_EQ(form_->Settings.rootUrl, "http://aktualizace.firma.cz/kelm/");
  EXPECT_EQ(form_->HTTP.settings.password, "heslo");
  EXPECT_TRUE(hl::Dialogs().empty());
}

TEST_F(TransferTest, MachinePolicyWinsOverTheSettingsFileAndShows) {
  platform::IniFile ini(setDir_ + "ZorvoWebUpdate.ini");
  ASSERT_TRUE(ini.WriteString("Proxy", "Server", "proxy.uzivatel.cz"));
  ASSERT_TRUE(ini.WriteString("Proxy", "Port", "8080"));
  ASSERT_TRUE(ini.WriteString("WebUpdate", "RootUrl", "http://jinde.cz/"));
  ASSERT_TRUE(ini.WriteString("WebUpdate", "PublicKey", ""));
  ASSERT_TRUE(ini.WriteString("WebUpdate", "Publisher", "Kdokoli"));
  ASSERT_TRUE(ini.Flush());
  // The policy sets the root URL, the public key, a publisher with blanks around it, the proxy, a
  // proxy user and UseSystem as a number.
  SetMachinePolicy({{"RootUrl", "http://aktualizace.firma.cz/kelm"}, {"PublicKey", "S0xJQw=="},
                    {"Publisher", " Zorvo s.r.o. "},
                    {"ProxyServer", "proxy.firma.cz"}, {"ProxyPort", "3128"}, {"ProxyUser", "FIRMA\\jan"},
                    {"UseSystem", "1"}});
  form_->Show();
  EXPECT_EQ(form_->Settings.rootUrl, "http://aktualizace.firma.cz/kelm/");
  EXPECT_EQ(form_->Settings.publicKey, "S0xJQw==");
  // The blanks around the publisher are trimmed.
  EXPECT_EQ(form_->Settings.publisher, "Zorvo s.r.o.");
  EXPECT_EQ(form_->edProxyServer.Text(), "proxy.firma.cz");
  EXPECT_EQ(form_->edProxyPort.Text(), "3128");
  // The proxy edits come from the policy, so the user may not change them. The group box caption
  // says so.
  EXPECT_FALSE(form_->edProxyServer.Enabled());
  EXPECT_FALSE(form_->edProxyPort.Enabled());
  EXPECT_EQ(form_->GroupBox1.Caption(), "Nastavení proxy :  (nastaveno zásadou správce)");
  EXPECT_EQ(form_->HTTP.settings.proxyUserName, "FIRMA\\jan");
  EXPECT_TRUE(form_->Settings.useSystemProxy);
  // Searching stays allowed as long as the policy does not switch it off.
  EXPECT_TRUE(form_->btnVyhledat.Enabled());
  // Saving keeps the file's own proxy: the user's file is not overwritten with the policy.
  EXPECT_TRUE(form_->SaveLoadParams('S'));
  platform::IniFile after(setDir_ + "ZorvoWebUpdate.ini");
  EXPECT_EQ(after.ReadString("Proxy", "Server", ""), "proxy.uzivatel.cz");

  // Searching switched off: the button is disabled and says why when pressed anyway.
  SetMachinePolicy({{"SearchDisabled", "1"}});
  // Reloading with a policy that holds only SearchDisabled gives the proxy edits back to the user
  // and disables searching.
  EXPECT_TRUE(form_->SaveLoadParams('L'));
  EXPECT_FALSE(form_->btnVyhledat.Enabled());
  EXPECT_TRUE(form_->edProxyServer.Enabled());
  // The click handler is called directly, because a disabled button could not be pressed.
  form_->btnVyhledatClick();
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{"Vyhledávání aktualizací vypnul správce počítače (zásady skupiny)."});
  // Clears the policy, so it cannot reach the tests that follow.
  SetMachinePolicy({});
#ifndef _WIN32
  // A policy that cannot be read leaves nothing to fetch with.
  platform::OverrideMachinePolicy({}, true);
  EXPECT_FALSE(form_->SaveLoadParams('L'));
  platform::OverrideMachinePolicy({});
#endif
}

TEST_F(TransferTest, MissingSettingsFileLeavesEditsAndDefaults) {
  form_->edProxyServer.SetText("typed");
  // Loading without a settings file keeps what is typed in the edits and sets the default root URL
  // and password.
  form_->SaveLoadParams('L');
  EXPECT_EQ(form_->edProxyServer.Text(), "typed");
  EXPECT_EQ(form_->Settings.rootUrl, "http://update.zorvo.cz/");
  EXPECT_EQ(form_->HTTP.settings.password, "z");
  EXPECT_TRUE(hl::Dialogs().empty());
}

TEST_F(TransferTest, SaveReplacesTheProxySectionOnly) {
  const std::string path = setDir_ + "ZorvoWebUpdate.ini";
  {
    platform::IniFile ini(path);
    ASSERT_TRUE(ini.WriteString("Proxy", "Stare", "1"));
    ASSERT_TRUE(ini.WriteString("Proxy", "UseSystem", "1"));
    ASSERT_TRUE(ini.WriteString("Proxy", "User", "jan"));
    ASSERT_TRUE(ini.WriteString("Proxy", "ProtectedPassword", "AQID"));
    ASSERT_TRUE(ini.WriteString("WebUpdate", "Password", "heslo"));
    ASSERT_TRUE(ini.Flush());
  }
  // Blanks around the typed values are trimmed before saving.
  form_->edProxyServer.SetText("  10.0.0.1 ");
  form_->edProxyPort.SetText(" 8080 ");
  form_->SaveLoadParams('S');
  EXPECT_TRUE(hl::Dialogs().empty());
  platform::IniFile ini(path);
  EXPECT_EQ(ini.ReadString("Proxy", "Server", "?"), "10.0.0.1");
  EXPECT_EQ(ini.ReadString("Proxy", "Port", "?"), "8080");
  // Unknown keys of the Proxy section are dropped on save.
  EXPECT_EQ(ini.ReadString("Proxy", "Stare", "gone"), "gone");
  // What the administrator set beside the edits stays.
  EXPECT_EQ(ini.ReadString("Proxy", "UseSystem", "?"), "1");
  EXPECT_EQ(ini.ReadString("Proxy", "User", "?"), "jan");
  EXPECT_EQ(ini.ReadString("Proxy", "ProtectedPassword", "?"), "AQID");
  EXPECT_EQ(ini.ReadString("WebUpdate", "Password", "?"), "heslo");
  // Saving does not add a RootUrl that the file never had.
  EXPECT_EQ(ini.ReadString("WebUpdate", "RootUrl", "none"), "none");
}

TEST_F(TransferTest, SaveWithoutTheSetFolderShowsTheSettingsError) {
  // Without the settings folder, saving has nowhere to write.
  std::filesystem::remove_all(Native(setDir_));
  form_->edProxyServer.SetText("proxy");
  form_->SaveLoadParams('S');
  ASSERT_EQ(hl::Dialogs().size(), 1u);
  EXPECT_EQ(hl::Dialogs()[0].type, platform::DialogType::Error);
  const std::string& text = hl::Dialogs()[0].text;
  const std::string prefix = "Chyba \"SaveLoadParams()\"  !\r";
  EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
  EXPECT_GT(text.size(), prefix.size()) << "the failing call's text follows";
  // A failed save does not create the folder.
  EXPECT_FALSE(platform::DirectoryExists(setDir_));
}

// The password comes from the settings file (or its default) and is offered after a 401 challenge only;
// it never reaches the transfer log.
TEST_F(TransferTest, PasswordAnswersTheChallengeAndStaysOutOfTheLog) {
  // Only two Authorization values are accepted. Anything else, including no header, gets a 401
  // with a Basic challenge. So each fetch takes two requests: one without the password and one
  // with it.
  ScriptServer server([](ScriptConnection& c) {
    std::string auth = test::HeaderOf(c.Request(), "Authorization");
    if (auth == "Basic Omhlc2xv" || auth == "Basic Ono=")
      c.Send(Response(200, "OK", "ok " + auth));
    else
      c.Send("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"upgrade\"\r\nContent-Length: 0\r\n\r\n");
  });
  form_->CheckBoxLog.SetChecked(true);
  // The first pass has no settings file, so the default password is used. The second pass writes a
  // password into the file.
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile);
    if (fromFile) {
      platform::IniFile ini(setDir_ + "ZorvoWebUpdate.ini");
      ASSERT_TRUE(ini.WriteString("WebUpdate", "Password", "heslo"));
      ASSERT_TRUE(ini.Flush());
    }
    // Loading replaces the root URL, so UseServer must come after it.
    form_->SaveLoadParams('L');
    UseServer(server);
    std::string stream;
    EXPECT_TRUE(form_->FetchIndex("F.ini", stream));
    EXPECT_EQ(stream, fromFile ? "ok Basic Omhlc2xv" : "ok Basic Ono=");
  }
  std::vector<std::string> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  // Requests 0 and 2 are the first request of each fetch. Neither carries the password, which is
  // sent only after the challenge.
  EXPECT_EQ(test::HeaderOf(requests[0], "Authorization"), "");
  EXPECT_EQ(test::HeaderOf(requests[2], "Authorization"), "");
  std::string log = Read(setDir_ + "ZorvoWebUpdate.log");
  EXPECT_NE(log.find("GET http://127.0.0.1:"), std::string::npos);
  // Neither the password, nor its encoded forms, nor even the header name may reach the log.
  for (const char* secret : {"heslo", "Omhlc2xv", "Ono=", "Authorization"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  EXPECT_TRUE(hl::Dialogs().empty());
}

TEST_F(TransferTest, TransferLogOnlyWhenTicked) {
  ScriptServer server(ServeFiles({{"/ftp/upgrade/Pkg.exe", std::string(3000, 'x')}}));
  UseServer(server);
  const std::string logPath = setDir_ + "ZorvoWebUpdate.log";
  // With the box unticked, no log file is created and no line is shown on screen.
  ASSERT_TRUE(form_->FetchFile("Pkg.exe", packageDir_));
  EXPECT_FALSE(platform::FileExists(logPath));
  EXPECT_TRUE(form_->Log.Lines().empty());

  form_->CheckBoxLog.SetChecked(true);
  ASSERT_TRUE(form_->FetchFile("Pkg.exe", packageDir_));
  // A missing file adds its request and its failure to the same log.
  EXPECT_FALSE(form_->FetchFile("Chybi.exe", packageDir_));
  std::string log = Read(logPath);
  // Every line: a time stamp, a blank, the text.
  std::vector<std::string> texts;
  // The first 20 characters of each line: date, time and one blank, as in "YYYY-MM-DD HH:MM:SS ".
  const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
  // Splits the log at CRLF. Text after the last CRLF, if any, is not checked.
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2) {
    std::string line = log.substr(at, end - at);
    ASSERT_TRUE(line.size() > 20 && std::regex_match(line.substr(0, 20), stamp)) << line;
    texts.push_back(line.substr(20));
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/ftp/upgrade/";
  for (const std::string& expected : {"GET " + url + "Pkg.exe HTTP/1.1", std::string("Status: Connected."),
                                      std::string("Work begin: 3000"), std::string("Work: 3000"),
                                      std::string("Work end"), "GET " + url + "Chybi.exe HTTP/1.1",
                                      std::string("Failed: HTTP/1.1 404 Not Found")})
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected << "\n" << log;
  // The on-screen log has exactly one line per line in the file.
  EXPECT_EQ(form_->Log.Lines().size(), texts.size());
  EXPECT_FALSE(form_->Log.Lines().empty());
  // Ticking it off stops the log.
  form_->CheckBoxLog.SetChecked(false);
  ASSERT_TRUE(form_->FetchFile("Pkg.exe", packageDir_));
  // Once unticked, a further transfer leaves the file byte for byte as it was.
  EXPECT_EQ(Read(logPath), log);
}

// A log that has reached 1 MB moves to the one older log (replacing it) before the next line, and a
// new log begins with that line; below that size it grows.
TEST_F(TransferTest, TransferLogRotatesToOneOlderFileAt1MB) {
  const std::string logPath = setDir_ + "ZorvoWebUpdate.log", olderPath = setDir_ + "ZorvoWebUpdate.old.log";
  form_->CheckBoxLog.SetChecked(true);
  // One byte short of 1 MiB, so the next line is still appended to this log.
  const std::string almost(1024 * 1024 - 1, 'a');
  ASSERT_TRUE(platform::WriteWholeFile(logPath, almost));
  ASSERT_TRUE(platform::WriteWholeFile(olderPath, "oldest"));

  form_->LogDebugLogItem("first");
  // After "first\r\n" the log is 1 MiB + 6 bytes, which is past the limit, but no rotation has
  // happened yet.
  EXPECT_EQ(Read(logPath), almost + "first\r\n");
  EXPECT_EQ(Read(olderPath), "oldest");

  form_->LogDebugLogItem("second");
  // The size is checked before a line is written. "second" therefore moves the full log to the
  // older file, replacing "oldest", and starts a new log.
  EXPECT_EQ(Read(olderPath), almost + "first\r\n");
  EXPECT_EQ(Read(logPath), "second\r\n");

  // A transfer's own lines go the same way.
  ScriptServer server(ServeFiles({{"/ftp/upgrade/Pkg.exe", "x"}}));
  UseServer(server);
  // A 2 MiB log is rotated at the transfer's first line. The new log holds only this transfer's
  // lines, well under 4096 bytes.
  ASSERT_TRUE(platform::WriteWholeFile(logPath, std::string(2 * 1024 * 1024, 'f')));
  ASSERT_TRUE(form_->FetchFile("Pkg.exe", packageDir_));
  EXPECT_EQ(Read(olderPath), std::string(2 * 1024 * 1024, 'f'));
  const std::string log = Read(logPath);
  EXPECT_LT(log.size(), 4096u);
  EXPECT_NE(log.find("Work end\r\n"), std::string::npos) << log;
}

// Replaces a file that nginx serves, by its Linux path (under Wine through the Z: drive).
bool WriteServedFile(const std::string& path, const std::string& content) {
#ifdef _WIN32
  // Under Windows the Linux path is reached through the Z: drive.
  std::ofstream out("Z:" + path, std::ios::binary | std::ios::trunc);
#else
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
#endif
  out << content;
  // flush() returns the stream, which converts to false when writing or opening failed.
  return static_cast<bool>(out.flush());
}

// A package file that arrives in pieces: the first connection drops in the middle of the body.
std::string CutResponse(const std::string& extraHead, const std::string& body, size_t sent) {
  // Announces the whole body size but sends only its first "sent" bytes. extraHead must end each
  // of its lines with "\r\n", and the empty line after it ends the head. Example: a 100000-byte
  // body with sent = 60000 announces 100000 and delivers 60000.
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHead + "\r\n" +
         body.substr(0, sent);
}

std::string Sha256Hex(const std::string& bytes) {
  // Lower-case hex digest, in the form the expected file's sha256 is given.
  return platform::crypto::HexLower(platform::crypto::Sha256(bytes));
}

TEST_F(TransferTest, DroppedTransferResumesWithIfRangeAndShowsThePosition) {
  std::string body(100000, '\0');
  // Byte i is i × 7 modulo 256, so a range appended at a wrong offset would fail the hash.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
  ScriptServer server([&](ScriptConnection& c) {
    // The first connection drops after 60000 bytes and offers a strong ETag.
    if (c.Index() == 0) {
      c.Send(CutResponse("ETag: \"v1\"\r\n", body, 60000));
      return;
    }
    // Any later request must resume exactly at 60000 and tie the range to "v1" through If-Range.
    // Otherwise it gets 400, which would fail the test.
    if (test::HeaderOf(c.Request(), "Range") != "bytes=60000-" || test::HeaderOf(c.Request(), "If-Range") != "\"v1\"") {
      c.Send(Response(400, "Bad Request", ""));
      return;
    }
    c.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 60000-99999/100000\r\nContent-Length: 40000\r\n"
           "ETag: \"v1\"\r\n\r\n" + body.substr(60000));
  });
  UseServer(server);
  ASSERT_TRUE(platform::WriteWholeFile(packageDir_ + "Pkg.exe", "old"));
  ExpectedFile expected;
  // Both size and hash are checked, so only the complete 100000 bytes pass.
  expected.hasSize = expected.hasHash = true;
  expected.size = std::to_string(body.size());
  expected.sha256 = Sha256Hex(body);

  EXPECT_FALSE(form_->FetchFile("Pkg.exe", packageDir_, &expected));
  EXPECT_EQ(Read(packageDir_ + "Pkg.exe"), "old");
  // The 60000 received bytes are kept in the ".part" file, next to the untouched old file.
  EXPECT_EQ(Read(packageDir_ + "Pkg.exe.part").size(), 60000u);
  ASSERT_EQ(hl::Dialogs().size(), 1u);
  EXPECT_EQ(hl::Dialogs()[0].text.rfind(kFetchError + "\"Pkg.exe\"  !\r", 0), 0u) << hl::Dialogs()[0].text;

  std::vector<std::string> statusTexts, workTexts;
  auto status = form_->HTTP.events.status;
  auto work = form_->HTTP.events.work;
  form_->HTTP.events.status = [&](const std::string& t) {
    status(t);
    statusTexts.push_back(form_->StatusBar1.PanelText(2));
  };
  form_->HTTP.events.work = [&](long long n) {
    work(n);
    workTexts.push_back(form_->StatusBar1.PanelText(2));
  };
  EXPECT_TRUE(form_->FetchFile("Pkg.exe", packageDir_, &expected));
  EXPECT_TRUE(Read(packageDir_ + "Pkg.exe") == body);
  EXPECT_FALSE(platform::FileExists(packageDir_ + "Pkg.exe.part"));
  // After the file is finished, neither the part nor the ".resume" file remains.
  EXPECT_FALSE(platform::FileExists(packageDir_ + "Pkg.exe.resume"));
  // Still the one dialog from the failed first run; the resumed run adds none.
  EXPECT_EQ(hl::Dialogs().size(), 1u);
  EXPECT_NE(std::find(statusTexts.begin(), statusTexts.end(), "Resuming at byte 60000."), statusTexts.end());
  ASSERT_FALSE(workTexts.empty());
  EXPECT_EQ(workTexts.back(), "Pkg.exe  100000 z 100000 ");
  // The count goes on from the resumed position, never from 0.
  EXPECT_EQ(workTexts.front().rfind("Pkg.exe  ", 0), 0u);
  // Position 9 skips "Pkg.exe" and its two blanks. The first count is already past the 60000
  // resumed bytes.
  EXPECT_GT(std::stoll(workTexts.front().substr(9)), 60000);
}

// After a drop, the second run gets the whole file again when it cannot continue: the server lost the
// range or ignores it, the file changed (If-Range no longer matches), or the first answer had no validator.
TEST_F(TransferTest, ResumeStartsOverWhenTheServerCannotContinue) {
  const std::string first(50000, 'a'), second(70000, 'b');
  const struct {
    const char* name;
    const char* firstHead;   // validator of the first answer
    bool asksRange;          // whether the second request carries Range
    bool answers416;         // the server no longer has the range
    // A reference to first or second: the body the second run must end up with.
    const std::string& final;
  } cases[] = {
      {"ignores ranges", "ETag: \"v1\"\r\n", true, false, first},
      {"file changed", "Last-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n", true, false, second},
      {"no validator", "", false, false, first},
      {"weak validator", "ETag: W/\"v1\"\r\n", false, false, first},
      {"range not satisfiable", "ETag: \"v1\"\r\n", true, true, second},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset per case, so only this case's dialog is counted.
    hl::Reset();
    // A new server per case restarts the connection index at 0.
    ScriptServer server([&](ScriptConnection& conn) {
      const bool ranged = !test::HeaderOf(conn.Request(), "Range").empty();
      if (conn.Index() == 0)
        conn.Send(CutResponse(c.firstHead, first, 20000));
      else if (ranged && c.answers416)
        conn.Send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n");
      else
        conn.Send(Response(200, "OK", c.final));
    });
    UseServer(server);
    // The first run drops after 20000 of 50000 bytes and fails.
    EXPECT_FALSE(form_->FetchFile("Pkg.exe", packageDir_));
    EXPECT_TRUE(form_->FetchFile("Pkg.exe", packageDir_));
    EXPECT_TRUE(Read(packageDir_ + "Pkg.exe") == c.final);
    EXPECT_FALSE(platform::FileExists(packageDir_ + "Pkg.exe.part"));
    const std::vector<std::string> requests = server.Requests();
    // Three requests only when the 416 forced a request without range.
    ASSERT_EQ(requests.size(), c.answers416 ? 3u : 2u);
    EXPECT_EQ(test::HeaderOf(requests[1], "Range"), c.asksRange ? "bytes=20000-" : "");
    if (c.answers416) {
      EXPECT_EQ(test::HeaderOf(requests[2], "Range"), "");
    }
    // Only the first run's failure is shown. Starting over adds no dialog.
    EXPECT_EQ(hl::Dialogs().size(), 1u);
  }
}

// A resumed file that does not match the index is thrown away whole, so the next run starts over.
TEST_F(TransferTest, ResumedFileThatFailsItsCheckIsDiscarded) {
  const std::string body(30000, 'r');
  ScriptServer server([&](ScriptConnection& c) {
    // The first run keeps 10000 good bytes. The ranged answer fills the rest with 'X', so the
    // joined file cannot match the hash.
    if (c.Index() == 0)
      c.Send(CutResponse("ETag: \"v1\"\r\n", body, 10000));
    else if (!test::HeaderOf(c.Request(), "Range").empty())
      c.Send("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10000-29999/30000\r\nContent-Length: 20000\r\n\r\n" +
             std::string(20000, 'X'));
    else
      c.Send(Response(200, "OK", body));
  });
  UseServer(server);
  ExpectedFile expected;
  expected.hasHash = true;
  expected.sha256 = Sha256Hex(body);
  EXPECT_FALSE(form_->FetchFile("Pkg.exe", packageDir_, &expected));
  // The resumed file fails its check, and both the file and the part are deleted.
  EXPECT_FALSE(form_->FetchFile("Pkg.exe", packageDir_, &expected));
  EXPECT_FALSE(platform::FileExists(packageDir_ + "Pkg.exe"));
  EXPECT_FALSE(platform::FileExists(packageDir_ + "Pkg.exe.part"));
  // With nothing kept, the third run starts from 0 and gets the whole correct body.
  EXPECT_TRUE(form_->FetchFile("Pkg.exe", packageDir_, &expected));
  EXPECT_EQ(Read(packageDir_ + "Pkg.exe"), body);
  ASSERT_EQ(server.Requests().size(), 3u);
  EXPECT_EQ(test::HeaderOf(server.Requests()[2], "Range"), "");
}

// nginx and tinyproxy: an index and a 3 MB package, directly and through the proxy, and 404s.
// A package that trickles in is cut off at the unattended run's end (/TIMEOUT=): the exit code says so,
// no further file is begun, and the part stays for the next run to continue.
TEST_F(TransferTest, UnattendedRunEndsAtItsTimeLimit) {
  ScriptServer server([](ScriptConnection& c) {
    const std::string path = PathOf(c.Request());
    if (path == "/ftp/upgrade/upgkelmupdt.ini") {
      c.Send(Response(200, "OK", "[UPGRADE]\r\n"));
    } else if (path == "/ftp/upgrade/upgkelmwage.ini") {
      // The module's index lists two packages, both with Build=1. The installed build of all zeros
      // makes both newer.
      c.Send(Response(200, "OK",
                      "[UPGRADE]\r\nUpgKelmwage03\r\nUpgKelmwage02\r\n[UpgKelmwage03]\r\nBuild=1\r\n"
                      "[UpgKelmwage02]\r\nBuild=1\r\n"));
    } else if (c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nETag: \"e\"\r\n\r\n")) {
      for (int i = 0; i < 1000 && c.Send("x"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  // A settings file is written here because the unattended run loads its settings itself.
  ASSERT_TRUE(platform::WriteWholeFile(setDir_ + "ZorvoWebUpdate.ini", "[WebUpdate]\r\nRootUrl=http://127.0.0.1:" +
                                                                        std::to_string(server.Port()) + "/\r\n"));
  form_->ModuleCode = "wage";
  form_->InstalledBuild = "00000.00000.00000.00000";
  // The time limit for the whole run, set as /TIMEOUT= would set it.
  form_->RunTimeoutParam = "1";
  EXPECT_EQ(form_->RunUnattended(), ExitCode::RunTimedOut);

  const std::vector<std::string> requests = server.Requests();
  // Two index requests and one package, so no second package was begun after the limit.
  ASSERT_EQ(requests.size(), 3u);
  const std::string package = PathOf(requests[2]).substr(std::string("/ftp/upgrade/").size());
  // The log is written in the ANSI code page. It is converted before being searched for these
  // UTF-8 literals.
  const std::string log = platform::AnsiToUtf8(Read(setDir_ + "ZorvoWebUpdate.log"));
  EXPECT_NE(log.find("Chyba: " + kFetchError + "\"" + package + "\"  ! Vypršel časový limit celého běhu (/TIMEOUT=)."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Unattended: exit code 7 (time limit reached)"), std::string::npos);
  // The message for a completed download must not appear.
  EXPECT_EQ(log.find("Stažení souborů bylo dokončeno."), std::string::npos);
  // The package's folder is its name without the four-character extension, as with Mzdy0101 for
  // Mzdy0101.exe.
  const std::string folder = package.substr(0, package.size() - 4);
  EXPECT_TRUE(platform::FileExists(root_ + "Upgrade\\" + folder + "\\" + package + ".part"));
}

class TransferRealServers : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    std::string whyNot;
    // The server information file named at build time must load; otherwise the whole test fails
    // with the reason.
    ASSERT_TRUE(servers_.Load(ZORVO_SERVERS_INFO, whyNot)) << whyNot;
    // The root of the fixture's web server. Each test starts from it.
    form_->Settings.rootUrl = servers_.WebUrl();
  }
  test::LoopbackServers servers_;
};

TEST_F(TransferRealServers, IndexAndPackageDirectlyAndThroughTheProxy) {
  form_->ModuleCode = "cli";
  std::string index;
  ASSERT_TRUE(form_->FetchIndex("UpgKelmUpdt.ini", index));
  // Module cli takes the index from the root, as Cli does with the scripted server.
  EXPECT_EQ(index, servers_.Served("UpgKelmUpdt.ini"));

  form_->ModuleCode = "Wage";
  const std::string package = servers_.Served("ftp/upgrade/Mzdy0101.exe");
  // A package of 3,000,000 bytes takes many reads and progress steps.
  ASSERT_EQ(package.size(), 3000000u);
  ASSERT_TRUE(form_->FetchFile("Mzdy0101.exe", packageDir_));
  EXPECT_TRUE(Read(packageDir_ + "Mzdy0101.exe") == package);

  // The first copy is deleted, so the proxied run must write the file anew.
  ASSERT_TRUE(platform::DeleteFileAt(packageDir_ + "Mzdy0101.exe"));
  form_->edProxyServer.SetText("127.0.0.1");
  form_->edProxyPort.SetText(servers_.Get("proxy_port"));
  ASSERT_TRUE(form_->FetchFile("Mzdy0101.exe", packageDir_));
  EXPECT_TRUE(Read(packageDir_ + "Mzdy0101.exe") == package);
  // The proxy's own log must contain the absolute-form request, which proves the second download
  // passed through it.
  EXPECT_NE(test::ReadNativeFile(servers_.Get("proxy_log")).find("GET " + servers_.WebUrl() + "ftp/upgrade/Mzdy0101.exe"),
            std::string::npos);
  EXPECT_TRUE(hl::Dialogs().empty());
}

// nginx serves the file names' raw bytes: the names must arrive in code page 1250, not in UTF-8.
TEST_F(TransferRealServers, CzechNamesInCodePage1250) {
  form_->ModuleCode = "Cli";
  std::string index;
  ASSERT_TRUE(form_->FetchIndex("upgkelmupdtkŮŇ.ini", index));
  EXPECT_EQ(index, "[UPGRADE]\r\nPocet=3\r\n");
  form_->ModuleCode = "Wage";
  ASSERT_TRUE(form_->FetchFile("UpgKelmwage2501ěščř.exe", packageDir_));
  EXPECT_EQ(Read(packageDir_ + "UpgKelmwage2501ěščř.exe"), "balik 2501");
  // The message expression is evaluated only when the check fails, and only then is a dialog there
  // for front().
  EXPECT_TRUE(hl::Dialogs().empty()) << DialogTexts().front();
}

TEST_F(TransferRealServers, MissingFileNamesThePackageButNotTheIndex) {
  ASSERT_TRUE(platform::WriteWholeFile(packageDir_ + "Chybi0101.exe", "old"));
  EXPECT_FALSE(form_->FetchFile("Chybi0101.exe", packageDir_));
  std::string index = "keep";
  EXPECT_FALSE(form_->FetchIndex("chybi.ini", index));
  EXPECT_EQ(DialogTexts(), (std::vector<std::string>{kFetchError + "\"Chybi0101.exe\"  !\rHTTP/1.1 404 Not Found",
                                                     kFetchError + "  !\rHTTP/1.1 404 Not Found"}));
  EXPECT_EQ(Read(packageDir_ + "Chybi0101.exe"), "old");
  // A failed index fetch leaves the caller's string as it was.
  EXPECT_EQ(index, "keep");
}

// nginx: a transfer stopped in the middle continues with a range of the same file; once the file changed
// on the server, nginx answers the If-Range with the whole new file.
TEST_F(TransferRealServers, StoppedPackageResumesOrStartsOverWhenChanged) {
  form_->ModuleCode = "Cli";
  form_->Settings.rootUrl = servers_.WebUrl() + "slow/scratch/";
  // A new name per run, so a file served earlier cannot be used.
  const std::string name = "Resume" + std::to_string(platform::TickCount()) + ".exe";
  const std::string served = servers_.Get("www") + "/scratch/" + name;
  std::string first(1500000, '\0'), second(1600000, 'n');
  // Bytes i modulo 251 give a pattern that does not repeat at any power-of-two boundary, so a
  // misplaced range would show in the comparison.
  for (size_t i = 0; i < first.size(); ++i) first[i] = static_cast<char>(i % 251);
  ASSERT_TRUE(WriteServedFile(served, first));
  form_->Show();
  form_->PageControl1.SetActivePage(&form_->TabSheetDownload);
  form_->btnStop.SetEnabled(true);

  // Stops once some bytes arrived (nginx sends them slowly when no range is asked).
  auto stopInTheMiddle = [&] {
    std::function<void()> press = [&] {
      if (form_->ProgressBar->Position() > 0)
        hl::Press(form_->btnStop);
      else
        hl::PostAction(press);
    };
    hl::PostAction(press);
    EXPECT_FALSE(form_->FetchFile(name, packageDir_));
    form_->btnStop.SetEnabled(true);
  };
  stopInTheMiddle();
  const size_t kept = Read(packageDir_ + name + ".part").size();
  ASSERT_GT(kept, 0u);
  // Only part of the file arrived before the stop.
  ASSERT_LT(kept, first.size());
  std::vector<long long> counts;
  auto work = form_->HTTP.events.work;
  form_->HTTP.events.work = [&](long long n) {
    work(n);
    counts.push_back(n);
  };
  ASSERT_TRUE(form_->FetchFile(name, packageDir_));
  EXPECT_TRUE(Read(packageDir_ + name) == first);
  ASSERT_FALSE(counts.empty());
  // The first count is already past the kept bytes, so the download continued instead of starting
  // at 0.
  EXPECT_GT(counts.front(), static_cast<long long>(kept)) << "resumed, not begun again";

  counts.clear();
  stopInTheMiddle();
  // The served file changes while only a part of the old one is kept. The next run must get the
  // whole new file.
  ASSERT_TRUE(WriteServedFile(served, second));
  ASSERT_TRUE(form_->FetchFile(name, packageDir_));
  EXPECT_TRUE(Read(packageDir_ + name) == second);
  EXPECT_FALSE(platform::FileExists(packageDir_ + name + ".part"));
  const std::vector<std::string> texts = DialogTexts();
  ASSERT_EQ(texts.size(), 2u);
  // Both stops gave the same stop text. Neither the resume nor the start-over added a dialog.
  for (const std::string& text : texts) EXPECT_EQ(text, kFetchError + "\"" + name + "\"  !\r" + net::messages::kStopped);
}

// tinyproxy with BasicAuth: the user from the settings and the password that /PROXYPASSWORD= stored
// protected; a refusal names the proxy in the transfer error, and the password shows nowhere.
TEST_F(TransferRealServers, ProxyPasswordStoredProtectedAnswersTheProxy) {
#ifndef _WIN32
  // XDG_CONFIG_HOME points into the test's own folder while the password is stored and loaded. It
  // is unset at the end.
  setenv("XDG_CONFIG_HOME", Native(root_).c_str(), 1);
#endif
  std::string password, error;
  // The switch is found in lower case, and its value is the text after '='.
  ASSERT_TRUE(FindProxyPasswordSwitch({"/AGE=Wage", "/proxypassword=tajneheslo"}, password));
  EXPECT_EQ(password, "tajneheslo");
  // A shorter switch name, and the switch without '=', do not count.
  EXPECT_FALSE(FindProxyPasswordSwitch({"/PROXYPASS=x", "/PROXYPASSWORD"}, password));
  ASSERT_TRUE(StoreProxyPassword(programDir_, password, error)) << error;
  {
    platform::IniFile ini(setDir_ + "ZorvoWebUpdate.ini");
    ASSERT_TRUE(ini.WriteString("WebUpdate", "RootUrl", servers_.WebUrl()));
    ASSERT_TRUE(ini.WriteString("Proxy", "User", "zorvo"));
    ASSERT_TRUE(ini.WriteString("Proxy", "Server", "127.0.0.1"));
    ASSERT_TRUE(ini.WriteString("Proxy", "Port", servers_.Get("auth_proxy_port")));
    ASSERT_TRUE(ini.Flush());
  }
  const std::string settings = Read(setDir_ + "ZorvoWebUpdate.ini");
  // The stored password never shows as plain text in the settings file.
  EXPECT_EQ(settings.find("tajneheslo"), std::string::npos) << settings;
  form_->Show();
  form_->CheckBoxLog.SetChecked(true);
  form_->ModuleCode = "Cli";
  std::string index;
  EXPECT_TRUE(form_->FetchIndex("UpgKelmUpdt.ini", index));
  EXPECT_EQ(index, servers_.Served("UpgKelmUpdt.ini"));
  ASSERT_TRUE(hl::Dialogs().empty()) << DialogTexts().front();

  // A wrong password is stored, and the next load offers it to the proxy.
  ASSERT_TRUE(StoreProxyPassword(programDir_, "spatne", error)) << error;
  form_->SaveLoadParams('L');
  EXPECT_FALSE(form_->FetchFile("UpgKelmUpdt.ini", packageDir_));
  const std::string proxy = "127.0.0.1:" + servers_.Get("auth_proxy_port");
  ASSERT_EQ(hl::Dialogs().size(), 1u);
  // tinyproxy refuses wrong credentials with a 401 of its own.
  const std::string refused =
      kFetchError + "\"UpgKelmUpdt.ini\"  !\rHTTP/1.0 401 Unauthorized (přes proxy server " + proxy + ", ";
  EXPECT_EQ(hl::Dialogs()[0].text.rfind(refused, 0), 0u) << hl::Dialogs()[0].text;
  const std::string log = Read(setDir_ + "ZorvoWebUpdate.log");
  for (const char* secret : {"tajneheslo", "spatne", "Proxy-Authorization"})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;

  // A password that this user cannot open is reported once, and none is offered.
  {
    platform::IniFile ini(setDir_ + "ZorvoWebUpdate.ini");
    // A protected password that this user cannot open.
    ASSERT_TRUE(ini.WriteString("Proxy", "ProtectedPassword", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    ASSERT_TRUE(ini.Flush());
  }
  hl::Reset();
  form_->SaveLoadParams('L');
  ASSERT_EQ(hl::Dialogs().size(), 1u);
  EXPECT_EQ(hl::Dialogs()[0].text.rfind("Chyba \"SaveLoadParams()\"  !\rHeslo proxy serveru", 0), 0u)
      << hl::Dialogs()[0].text;
  // After the failure no proxy password is offered at all.
  EXPECT_EQ(form_->HTTP.settings.proxyPassword, "");
#ifndef _WIN32
  unsetenv("XDG_CONFIG_HOME");
#endif
}

#ifndef _WIN32
// UseSystem=1 with empty proxy edits: the proxy of http_proxy (the Windows build reads the user's Internet
// settings, tested with the platform), and none when the address is in no_proxy or the setting is off.
TEST_F(TransferRealServers, SystemProxyOnlyWhenSetAndTheEditsAreEmpty) {
  const std::string proxyLog = servers_.Get("proxy_log");
  const std::string request = "GET " + servers_.WebUrl() + "UpgKelmUpdt.ini";
  // Counts how often the request line appears in the proxy's log, which grows across cases.
  auto proxiedCount = [&] {
    const std::string log = test::ReadNativeFile(proxyLog);
    size_t count = 0;
    for (size_t at = log.find(request); at != std::string::npos; at = log.find(request, at + 1)) ++count;
    return count;
  };
  // The same proxy as in the direct test, given here only through the environment.
  setenv("http_proxy", ("http://127.0.0.1:" + servers_.Get("proxy_port")).c_str(), 1);
  unsetenv("no_proxy");
  form_->ModuleCode = "Cli";
  const struct {
    const char* useSystem;
    const char* noProxy;
    bool viaProxy;
  } cases[] = {{"1", "", true}, {"0", "", false}, {"1", "127.0.0.1", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.useSystem) + " " + c.noProxy);
    setenv("no_proxy", c.noProxy, 1);
    // The file is rewritten in every case, so only UseSystem differs between them.
    platform::IniFile ini(setDir_ + "ZorvoWebUpdate.ini");
    ASSERT_TRUE(ini.WriteString("Proxy", "UseSystem", c.useSystem));
    ASSERT_TRUE(ini.WriteString("WebUpdate", "RootUrl", servers_.WebUrl()));
    ASSERT_TRUE(ini.Flush());
    form_->SaveLoadParams('L');
    // The count before each fetch, so each case adds at most one line.
    const size_t before = proxiedCount();
    std::string index;
    ASSERT_TRUE(form_->FetchIndex("UpgKelmUpdt.ini", index));
    EXPECT_EQ(proxiedCount(), before + (c.viaProxy ? 1 : 0));
  }
  unsetenv("http_proxy");
  unsetenv("no_proxy");
  EXPECT_TRUE(hl::Dialogs().empty());
}
#endif

// nginx over TLS: a package from a server with a good certificate, and the Czech reason when a check fails.
class TransferHttps : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    std::string whyNot;
    // The TLS server information file must load; otherwise the whole test fails with the reason.
    ASSERT_TRUE(servers_.Load(ZORVO_TLS_SERVERS_INFO, whyNot)) << whyNot;
    // The test certificate authority is trusted in DER form, and its PEM file is also given to the
    // transfer as extra roots.
    ASSERT_TRUE(test::TrustTestAuthority(servers_.Get("ca_der"), whyNot)) << whyNot;
    form_->HTTP.settings.tls.extraRootsFile = servers_.Get("ca_pem");
    form_->ModuleCode = "Cli";
  }
  // Each server's port is stored under its name plus "_port", and the host is always localhost,
  // the name the certificates are checked against.
  std::string RootOf(const std::string& server) { return "https://localhost:" + servers_.Get(server + "_port") + "/"; }
  test::LoopbackServers servers_;
};

TEST_F(TransferHttps, PackageOverHttpsAndRefusedCertificates) {
  form_->Settings.rootUrl = RootOf("good");
  ASSERT_TRUE(form_->FetchFile("Mzdy0101.exe", packageDir_));
  EXPECT_TRUE(Read(packageDir_ + "Mzdy0101.exe") == servers_.Served("Mzdy0101.exe"));
  EXPECT_TRUE(hl::Dialogs().empty());

  form_->Settings.rootUrl = RootOf("expired");
  // An index file fetched as a package, so this dialog quotes its name.
  EXPECT_FALSE(form_->FetchFile("UpgKelmUpdt.ini", packageDir_));
  form_->Settings.rootUrl = RootOf("wrongname");
  std::string index = "keep";
  // An index fetch, so the dialog has no name and the caller's string stays "keep".
  EXPECT_FALSE(form_->FetchIndex("UpgKelmUpdt.ini", index));
  std::vector<std::string> texts = DialogTexts();
  ASSERT_EQ(texts.size(), 2u);
  const std::string expired = kFetchError + "\"UpgKelmUpdt.ini\"  !\rCertifikát serveru localhost je prošlý";
  const std::string wrongName = kFetchError + "  !\rCertifikát serveru nepatří ke jménu localhost";
  EXPECT_EQ(texts[0].rfind(expired, 0), 0u) << texts[0];
  EXPECT_EQ(texts[1].rfind(wrongName, 0), 0u) << texts[1];
  // A refused certificate leaves no file behind.
  EXPECT_FALSE(platform::FileExists(packageDir_ + "UpgKelmUpdt.ini"));
  EXPECT_EQ(index, "keep");
}

}  // namespace
}  // namespace client
