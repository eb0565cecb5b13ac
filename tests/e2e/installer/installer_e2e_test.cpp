// UpgradeSetup.exe itself under Wine, driven through its windows as a person would, with drives D:, E:
// and F: pointing at fresh folders (with_drives.sh). Screenshots go to the build tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "guidriver.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/test_files.h"
#include "tests/support/wine.h"
#include "tools/pkgtool/zip_writer.h"

namespace {

using test::kStartMs;
using test::kStepMs;
using test::WinePath;

// Each path is the build tree's path turned into the path Wine sees. kShots keeps its trailing
// slash, so Shot only appends a name and ".bmp".
const std::string kBuiltSetup = WinePath(ZORVO_BINARY_DIR "/installer/UpgradeSetup.exe");
const std::string kPkgTool = WinePath(ZORVO_BINARY_DIR "/tools/pkgtool/pkgtool.exe");
const std::string kShots = WinePath(ZORVO_BINARY_DIR "/tests/e2e/installer/");

std::wstring W(const std::string& s) { return guidriver::Widen(s); }

// Creates every ancestor folder of path, one backslash at a time. The search starts at index 3 to
// skip the drive root "X:\". Whatever follows the last backslash is never created, so
// "D:\A\B\f.txt" creates "D:\A" and then "D:\A\B", while a path ending in a backslash creates all
// of its folders. Failures such as "already exists" are ignored.
void MakeFolders(const std::string& path) {
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
    CreateDirectoryW(W(path.substr(0, at)).c_str(), nullptr);
}

// Makes the parent folders first, then creates or truncates the file (CREATE_ALWAYS) and writes
// all of content in one call. The written count is not checked.
void WriteFile(const std::string& path, const std::string& content) {
  MakeFolders(path);
  HANDLE h = CreateFileW(W(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  // An ASSERT inside a void helper returns only from this helper; the calling test carries on with
  // the failure recorded.
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  ::WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(h);
}

// Returns the marker "<missing>" instead of failing when the file cannot be opened, so comparisons
// simply fail. The buffer is sized from the low 32 bits of GetFileSize, and only the bytes read
// count as the content.
std::string ReadFile(const std::string& path) {
  HANDLE h = CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string content(GetFileSize(h, nullptr), '\0');
  DWORD got = 0;
  ::ReadFile(h, content.data(), static_cast<DWORD>(content.size()), &got, nullptr);
  CloseHandle(h);
  return content;
}

// The "ZIP" resource of a program file; "<none>" when it has none.
std::string ZipResource(const std::string& exe) {
  // LOAD_LIBRARY_AS_DATAFILE maps the file for its resources without running any of its code. The
  // resource looked up is id 1 of type "ZIP".
  HMODULE module = LoadLibraryExW(W(exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return "<cannot load>";
  std::string bytes = "<none>";
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), L"ZIP"))
    bytes.assign(static_cast<const char*>(LockResource(LoadResource(module, found))), SizeofResource(module, found));
  FreeLibrary(module);
  return bytes;
}

// Runs the packaging tool with its output going to a file; returns its exit code (or STILL_ACTIVE).
DWORD RunPackagingTool(const std::string& arguments, const std::string& outputFile, std::string& output) {
  // The handle must be inheritable because CreateProcessW below passes TRUE for bInheritHandles;
  // otherwise the tool could not write to the file.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileW(W(outputFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // Standard output and standard error share one file, so the output string holds both, in the
  // order they were written.
  startup.hStdOutput = startup.hStdError = file;
  // The command line is kept in a mutable wstring because CreateProcessW may write into its
  // command-line buffer.
  std::wstring line = W("\"" + kPkgTool + "\" " + arguments);
  PROCESS_INFORMATION process{};
  // Stays STILL_ACTIVE when CreateProcessW fails. GetExitCodeProcess also reports STILL_ACTIVE
  // when the tool is still running after kStepMs.
  DWORD code = STILL_ACTIVE;
  if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, kStepMs);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(file);
  // The file is read only after this process has closed its own handle. The tool's output is then
  // whatever it wrote before the wait ended.
  output = ReadFile(outputFile);
  return code;
}

// True for folders as well as files, since it only checks that attributes can be read.
bool Exists(const std::string& path) { return GetFileAttributesW(W(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

// The empty default makes a missing section or key come back as "". The 256-character buffer
// truncates any longer value.
std::string IniValue(const std::string& file, const std::string& section, const std::string& key) {
  wchar_t value[256] = {};
  GetPrivateProfileStringW(W(section).c_str(), W(key).c_str(), L"", value, 256, W(file).c_str());
  return guidriver::Narrow(value);
}

// Fixture that gives each test a fresh suite folder in the temp folder. The suite holds a program
// folder Prg and a package folder under Upgrade, and the built setup is copied there as the
// package program exe_. TearDown kills whatever installer process the test left running.
class InstallerE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The folder is named after the current test, so tests never share files; it ends in a
    // backslash so paths are appended directly.
    suite_ = guidriver::Narrow(temp) + "zorvo_inst_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
    // Prg holds Kelm.exe and Set holds Kelm.dat beside it. The tests install into suite_ + "Prg",
    // while suite_ + "Program", which has neither, is refused in
    // RejectedTargetLeavesTheWindowIdle.
    WriteFile(suite_ + "Prg\\Kelm.exe", "MZ");
    WriteFile(suite_ + "Set\\Kelm.dat", "x");
    // The package folder is named like the package and lies under suite_\Upgrade. The silent tests
    // read the status ini and most reports from that Upgrade folder.
    packageFolder_ = suite_ + "Upgrade\\UpgKelmUpdt2201\\";
    MakeFolders(packageFolder_);
    exe_ = packageFolder_ + "UpgKelmUpdt2201.exe";
    // bFailIfExists is FALSE, so a copy left by an earlier run is overwritten.
    ASSERT_TRUE(CopyFileW(W(kBuiltSetup).c_str(), W(exe_).c_str(), FALSE)) << kBuiltSetup;
  }
  void TearDown() override { process_.Kill(); }

  // Waits up to kStartMs for a top-level window of the installer process with this exact title
  // (leading space included) and class TForm1. It only EXPECTs, so each caller asserts on the
  // result itself.
  HWND WaitForForm() {
    HWND form = guidriver::WaitForTopLevel(process_.Id(), " Upgrade programu Kelm ZorvoWebUpdate", "TForm1", kStartMs);
    EXPECT_NE(form, nullptr) << "no installer window";
    return form;
  }
  // The first Edit control of the form. The tests treat its parent window as the target folder's
  // combo box.
  static HWND TargetEdit(HWND form) {
    for (const auto& c : guidriver::ListControls(form))
      if (c.className == "Edit") return c.hwnd;
    return nullptr;
  }
  // The items of a combo box of the other process (Wine carries these texts across processes).
  static std::vector<std::string> ComboItems(HWND combo) {
    std::vector<std::string> items;
    // Items are read one by one with the message pair that takes a length and then a text.
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t text[512] = {};
      // Only items shorter than the 512-character buffer are read; a longer item is pushed as an
      // empty string, so positions still match the combo box.
      if (SendMessageW(combo, CB_GETLBTEXTLEN, i, 0) < 512) SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      items.push_back(guidriver::Narrow(text));
    }
    return items;
  }
  // The text is matched as given, so an access-key "&" must be part of it, as in "&Instalovat".
  static HWND Button(HWND form, const std::string& text) { return guidriver::FindControl(form, "Button", text); }
  guidriver::MessageBoxInfo NextBox() {
    guidriver::MessageBoxInfo info;
    // Waits kStepMs for a message box of the installer. On failure the default MessageBoxInfo is
    // returned and the test is marked failed.
    EXPECT_TRUE(guidriver::ReadMessageBox(guidriver::WaitForMessageBox(process_.Id(), kStepMs), info)) << "no dialog";
    return info;
  }
  // The package folder without its trailing backslash, which would escape the closing quote.
  std::string OutFolder() const { return packageFolder_.substr(0, packageFolder_.size() - 1); }
  void Shot(HWND hwnd, const std::string& name) { guidriver::Screenshot(hwnd, kShots + name + ".bmp"); }

  // suite_ and packageFolder_ end with a backslash. exe_ is replaced by tests that build their own
  // package with the packaging tool.
  std::string suite_, packageFolder_, exe_;
  guidriver::Process process_;
};

TEST_F(InstallerE2e, ProbesDrivesInstallsAndStamps) {
  // Seeds the three test drives: a program on D:, one on E:, and a Datapath.ini on E: whose
  // DATAPATH points at F:\Data, where an Upgrade folder with PkgMover.exe exists.
  WriteFile("D:\\Programy\\Zorvo\\Kelm\\Prg\\Kelm.exe", "MZ");
  WriteFile("E:\\ProgramData\\Zorvo\\Kelm\\Prg\\Kelm.exe", "MZ");
  WriteFile("E:\\ProgramData\\Zorvo\\Kelm\\Set\\Datapath.ini", "DATAPATH=F:\\Data\r\n");
  WriteFile("F:\\Data\\Upgrade\\PkgMover.exe", "MZ");
  ASSERT_TRUE(process_.Start(exe_, ""));
  HWND form = WaitForForm();
  ASSERT_NE(form, nullptr);
  RECT client;
  GetClientRect(form, &client);
  // The client area is fixed at 536 by 236.
  EXPECT_EQ(client.right, 536);
  EXPECT_EQ(client.bottom, 236);
  // None of the minimize, maximize or sizing bits may be set.
  EXPECT_EQ(GetWindowLongPtrW(form, GWL_STYLE) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0)
      << "a dialog's fixed frame";
  HWND edit = TargetEdit(form);
  ASSERT_NE(edit, nullptr);
  // Found last, shown first: D:\Programy (third base) before F:\Data\Upgrade\ and E:\ProgramData.
  // Drive C: is the prefix's own and may hold a suite of an earlier run (the demo's), so its entries
  // are left out here; the unit tests cover the probe of C:.
  const std::vector<std::string> items = ComboItems(GetParent(edit));
  std::vector<std::string> fromTestDrives;
  for (const std::string& item : items)
    if (item.rfind("C:", 0) != 0) fromTestDrives.push_back(item);
  EXPECT_EQ(fromTestDrives, (std::vector<std::string>{"D:\\Programy\\Zorvo\\Kelm\\Prg\\", "F:\\Data\\Upgrade\\",
                                                      "E:\\ProgramData\\Zorvo\\Kelm\\Prg\\"}));
  ASSERT_FALSE(items.empty());
  // The edit shows the first item, the one found last.
  EXPECT_EQ(guidriver::WindowText(edit), items.front());
  EXPECT_NE(guidriver::FindControl(form, "Static", "Kelm - ZorvoWebUpdate"), nullptr);
  // The trailing space belongs to the label's text as the window shows it.
  EXPECT_NE(guidriver::FindControl(form, "Static", "upgrade září 2013 "), nullptr);
  Shot(form, "installer_main");

  // Typed without a trailing backslash. The rejection message in the next test shows the installer
  // appends one.
  ASSERT_TRUE(guidriver::SetEditText(edit, suite_ + "Prg"));
  ASSERT_TRUE(guidriver::Click(Button(form, "&Instalovat")));
  guidriver::MessageBoxInfo done = NextBox();
  EXPECT_EQ(done.title, "Informace");
  EXPECT_EQ(done.text, "Instalace byla ukončena.");
  Shot(done.hwnd, "installer_done");
  ASSERT_TRUE(guidriver::AnswerMessageBox(done.hwnd, "OK"));
  DWORD code = 1;
  ASSERT_TRUE(process_.Wait(kStepMs, &code));
  EXPECT_EQ(code, 0u);
  // Only the first two bytes are compared, which tells an installed program apart from the
  // "<missing>" marker.
  EXPECT_EQ(ReadFile(suite_ + "Prg\\ZorvoWebUpdate.exe").substr(0, 2), "MZ");
  // The installer leaves no ZorvoKelmSetup.dat in the package folder.
  EXPECT_FALSE(Exists(packageFolder_ + "ZorvoKelmSetup.dat"));
  // The stamp is checked only by its length of 16 characters, not by its content.
  EXPECT_EQ(IniValue(suite_ + "Upgrade\\UpgKelmUpdtStatus.ini", "INSTALACE", "UpgKelmUpdt2201").size(), 16u);
}

TEST_F(InstallerE2e, RejectedTargetLeavesTheWindowIdle) {
  // No files are seeded on the test drives here, so the folder typed into the edit is the only
  // target.
  ASSERT_TRUE(process_.Start(exe_, ""));
  HWND form = WaitForForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(guidriver::SetEditText(TargetEdit(form), suite_ + "Program"));
  ASSERT_TRUE(guidriver::Click(Button(form, "&Instalovat")));
  guidriver::MessageBoxInfo box = NextBox();
  EXPECT_EQ(box.title, "Chyba");
  // The message repeats the label "Umístění programu Kelm" and, after two carriage returns, the
  // rejected folder with a backslash appended.
  EXPECT_EQ(box.text, "Nesprávný údaj \"Umístění programu Kelm\" !\r\r" + suite_ + "Program\\");
  ASSERT_TRUE(guidriver::AnswerMessageBox(box.hwnd, "OK"));
  ASSERT_TRUE(guidriver::WaitForWindowGone(box.hwnd, kStepMs));
  // After the answer the install button is enabled again and the process keeps running, waiting
  // for another target.
  EXPECT_TRUE(guidriver::Inspect(Button(form, "&Instalovat")).enabled);
  EXPECT_TRUE(process_.Running());
}

// A target under "Program Files" without elevation (locked_folders.sh locks it): one message names the
// folder before anything is extracted, and the window waits for another target.
TEST_F(InstallerE2e, TargetWithoutRightsIsNamedBeforeExtracting) {
  // LoopbackServers is used here only to read the locked-folder info file. When that file is not
  // available the test is skipped, not failed.
  test::LoopbackServers locked;
  std::string whyNot;
  if (!locked.Load(ZORVO_LOCKED_INFO, whyNot)) GTEST_SKIP() << whyNot;
  // The locked root is turned into its Wine path, and the target below it ends in a backslash as
  // the message quotes it.
  const std::string target = WinePath(locked.Get("root")) + "\\locked\\Prg\\";
  ASSERT_TRUE(process_.Start(exe_, ""));
  HWND form = WaitForForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(guidriver::SetEditText(TargetEdit(form), target));
  ASSERT_TRUE(guidriver::Click(Button(form, "&Instalovat")));
  guidriver::MessageBoxInfo box = NextBox();
  // rfind at position 0 checks that the message begins with the quoted target. Whatever follows
  // differs between the two kinds of message handled below.
  EXPECT_EQ(box.text.rfind("Do adresáře \"" + target + "\" nelze zapisovat  !\r", 0), 0u) << box.text;
  Shot(box.hwnd, "installer_target_rights");
  // Two outcomes are accepted: an OK-only "Chyba" box, or a "Upozornění" box offering a restart
  // with administrator rights. That offer is declined with "Ne", so the test continues in both
  // cases without elevation.
  if (box.buttons == std::vector<std::string>{"OK"}) {
    EXPECT_EQ(box.title, "Chyba");
    ASSERT_TRUE(guidriver::AnswerMessageBox(box.hwnd, "OK"));
  } else {
    EXPECT_EQ(box.title, "Upozornění");
    EXPECT_EQ(box.buttons, (std::vector<std::string>{"Ano", "Ne"}));
    EXPECT_NE(box.text.find("\r\rSpustit instalaci znovu s právy správce ?"), std::string::npos) << box.text;
    ASSERT_TRUE(guidriver::AnswerMessageBox(box.hwnd, "Ne"));
  }
  ASSERT_TRUE(guidriver::WaitForWindowGone(box.hwnd, kStepMs));
  EXPECT_TRUE(guidriver::Inspect(Button(form, "&Instalovat")).enabled);
  EXPECT_TRUE(process_.Running());
  // #32770 is the system dialog class. No other dialog of the installer may be open after the
  // first one is answered.
  EXPECT_EQ(guidriver::FindTopLevel(process_.Id(), "", "#32770"), nullptr) << "no question per entry follows";
  // Nothing was extracted into the package folder.
  EXPECT_FALSE(Exists(packageFolder_ + "ZorvoKelmSetup.dat"));
}

// The window's own keys: the labels' access keys move the focus, Esc closes the window.
TEST_F(InstallerE2e, AccessKeysAndEscape) {
  ASSERT_TRUE(process_.Start(exe_, ""));
  HWND form = WaitForForm();
  ASSERT_NE(form, nullptr);
  // GetGUIThreadInfo needs the thread that owns the form; it reports that thread's focus even
  // though the thread belongs to another process.
  const DWORD thread = GetWindowThreadProcessId(form, nullptr);
  auto focused = [thread] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(thread, &info);
    return info.hwndFocus;
  };
  // Sent to the window: Wine's dialog manager looks for the access key only after the control that
  // receives the key, without wrapping around, unless the window itself receives it.
  auto pressAlt = [&](wchar_t letter) {
    // Bit 29 of lParam is the context code that marks the Alt key as held. Because the message is
    // posted, the short sleep gives the window time to act on it.
    PostMessageW(form, WM_SYSCHAR, letter, static_cast<LPARAM>(1u << 29));
    Sleep(500);
  };
  HWND install = Button(form, "&Instalovat");
  // Polls for up to five seconds (50 rounds of 100 ms) until the form has put the focus on its
  // install button.
  for (int i = 0; i < 50 && focused() != install; ++i) Sleep(100);
  EXPECT_EQ(focused(), install) << "the install button has the focus at start";
  HWND tmpCombo = nullptr;
  for (const auto& c : guidriver::ListControls(form))
    if (c.className == "ComboBox" && c.hwnd != GetParent(TargetEdit(form))) tmpCombo = c.hwnd;
  pressAlt(L't');
  EXPECT_EQ(focused(), tmpCombo) << "Alt+T: the temporary folder list, though it is no tab stop";
  pressAlt(L'u');
  EXPECT_EQ(focused(), TargetEdit(form)) << "Alt+U: the target folder; focus on " << guidriver::ClassName(focused()) << " \"" << guidriver::WindowText(focused()) << "\"";

  // Esc goes to whichever control has the focus, here the target edit, and must still close the
  // whole window.
  PostMessageW(focused(), WM_KEYDOWN, VK_ESCAPE, 0);
  DWORD code = 1;
  ASSERT_TRUE(process_.Wait(kStepMs, &code)) << "Esc closes the window";
  EXPECT_EQ(code, 0u);
}

TEST_F(InstallerE2e, FailedEntryAnsweredNoWithEnter) {
  // A package whose first entry is damaged, made by the packaging tool.
  std::string zip = zipwriter::BuildZip({{"bad.exe", "damaged data", {2013, 9, 9, 10, 42, 0}, false},
                                         {"good.exe", "G", {2013, 9, 9, 10, 42, 0}, false}});
  // Flips one byte 37 bytes into the archive: past the 30-byte fixed part of the first local
  // header and the 7-byte name "bad.exe". This damages the first entry.
  zip[30 + 7] ^= 0x55;
  WriteFile(suite_ + "bad.zip", zip);
  guidriver::Process tool;
  // Builds the package into the package folder under the name UpgKelmUpdt2202 and embeds the
  // prepared archive. good.exe is routed to a Second subfolder by the payload rule.
  ASSERT_TRUE(tool.Start(kPkgTool, "--installer \"" + kBuiltSetup + "\" --package UpgKelmUpdt2202 --out \"" +
                                       OutFolder() + "\" --program-label Kelm --upgrade-label u --version-label v "
                                       "--payload \"*.exe=;good.exe=Second\" --zip \"" + suite_ + "bad.zip\""));
  DWORD code = 1;
  ASSERT_TRUE(tool.Wait(kStepMs, &code));
  ASSERT_EQ(code, 0u);
  exe_ = packageFolder_ + "UpgKelmUpdt2202.exe";
  // The archive embedded in the package program must equal the damaged bytes exactly.
  EXPECT_EQ(ZipResource(exe_), zip) << "the archive goes in as the resource";
  // /DIR gives the target folder on the command line, so nothing is typed into the edit.
  ASSERT_TRUE(process_.Start(exe_, "\"/DIR=" + suite_ + "Prg\""));
  HWND form = WaitForForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(guidriver::Click(Button(form, "&Instalovat")));
  guidriver::MessageBoxInfo question = NextBox();
  EXPECT_EQ(question.title, "Confirm");
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"Ano", "Ne"}));
  Shot(question.hwnd, "installer_question");
  // Enter answers the default button, "&Ne".
  HWND focused = guidriver::FindControl(question.hwnd, "Button", "&Ne");
  ASSERT_NE(focused, nullptr);
  // Return is posted as a down and an up to the "&Ne" button, the one expected to hold the focus.
  // Enter then answers "No", and the install is rolled back.
  PostMessageW(focused, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(focused, WM_KEYUP, VK_RETURN, 0);
  ASSERT_TRUE(guidriver::WaitForWindowGone(question.hwnd, kStepMs));
  guidriver::MessageBoxInfo warning = NextBox();
  EXPECT_EQ(warning.title, "Upozornění");
  EXPECT_EQ(warning.text, "Instalace nebyla dokončena !\r(počet chyb = 1)\rSložka programu byla vrácena do původního stavu.");
  ASSERT_TRUE(guidriver::AnswerMessageBox(warning.hwnd, "OK"));
  ASSERT_TRUE(process_.Wait(kStepMs));
  // After the rollback good.exe, which the package routes into Second, does not exist.
  EXPECT_FALSE(Exists(suite_ + "Prg\\Second\\good.exe"));
}

// Every folder and file below the folder, with the files' content.
std::map<std::string, std::string> Listing(const std::string& folder) { return test::FolderTree(std::filesystem::u8path(folder)); }

// A program folder with old files, and a package made by the packaging tool whose third entry is damaged.
class TransactionE2e : public InstallerE2e {
 protected:
  void SetUp() override {
    InstallerE2e::SetUp();
    WriteFile(suite_ + "Prg\\one.exe", "old one");
    WriteFile(suite_ + "Prg\\three.exe", "old three");
    WriteFile(suite_ + "Prg\\four.exe", "old four");
    const platform::LocalTime when{2013, 9, 9, 10, 42, 0};
    // The fourth field is true only for one.exe, whose 3000 repeated bytes differ from the short
    // literal texts of the other entries.
    std::string zip = zipwriter::BuildZip({{"one.exe", std::string(3000, '1'), when, true},
                                           {"Sub/two.dll", "new two", when, false},
                                           {"three.exe", "THIRD ENTRY DATA", when, false},
                                           {"four.exe", "new four", when, false}});
    // Flips the first byte of three.exe's data. It can be found by its text because that text
    // appears unchanged in the archive's bytes.
    zip[zip.find("THIRD ENTRY DATA")] ^= 0x55;
    WriteFile(suite_ + "bad.zip", zip);
    guidriver::Process tool;
    ASSERT_TRUE(tool.Start(kPkgTool, "--installer \"" + kBuiltSetup + "\" --package UpgKelmUpdt2204 --out \"" +
                                         OutFolder() + "\" --program-label Kelm --upgrade-label u --version-label v "
                                         "--payload \"*.*=\" --zip \"" + suite_ + "bad.zip\""));
    DWORD code = 1;
    ASSERT_TRUE(tool.Wait(kStepMs, &code));
    ASSERT_EQ(code, 0u);
    exe_ = packageFolder_ + "UpgKelmUpdt2204.exe";
  }
  // Installs into Prg, answers the question after the damaged entry, returns the final warning.
  std::string InstallAnswering(const std::string& answer) {
    // Marker strings are returned instead of asserting, so the callers' comparison of the warning
    // text fails visibly.
    if (!process_.Start(exe_, "\"/DIR=" + suite_ + "Prg\"")) return "<no start>";
    HWND form = WaitForForm();
    if (!form || !guidriver::Click(Button(form, "&Instalovat"))) return "<no form>";
    guidriver::MessageBoxInfo question = NextBox();
    // The question names the damaged entry and asks whether to continue with the next file; it
    // comes after the entries before three.exe.
    EXPECT_EQ(question.text, "Chyba CRC ve zdrojovém zip souboru  !\r(zpracovává se three.exe)"
                             "\rPřejete si pokračovat dalším souborem  ?");
    EXPECT_TRUE(guidriver::AnswerMessageBox(question.hwnd, answer));
    EXPECT_TRUE(guidriver::WaitForWindowGone(question.hwnd, kStepMs));
    guidriver::MessageBoxInfo warning = NextBox();
    EXPECT_TRUE(guidriver::AnswerMessageBox(warning.hwnd, "OK"));
    EXPECT_TRUE(process_.Wait(kStepMs));
    return warning.text;
  }
};

TEST_F(TransactionE2e, AnsweredNoLeavesTheProgramFolderAsItWas) {
  const auto before = Listing(suite_ + "Prg\\");
  // Four entries: Kelm.exe, one.exe, three.exe and four.exe.
  ASSERT_EQ(before.size(), 4u);
  EXPECT_EQ(InstallAnswering("Ne"),
            "Instalace nebyla dokončena !\r(počet chyb = 1)\rSložka programu byla vrácena do původního stavu.");
  // Answered "Ne", every file and folder of Prg matches its old content, although one.exe and
  // two.dll were extracted before the damaged entry.
  EXPECT_EQ(Listing(suite_ + "Prg\\"), before);
}

TEST_F(TransactionE2e, AnsweredYesInstallsTheGoodEntries) {
  EXPECT_EQ(InstallAnswering("Ano"), "Instalace nebyla dokončena !\r(počet chyb = 1)");
  // one.exe now has its new content, 3000 bytes of '1'.
  EXPECT_EQ(ReadFile(suite_ + "Prg\\one.exe"), std::string(3000, '1'));
  EXPECT_EQ(ReadFile(suite_ + "Prg\\Sub\\two.dll"), "new two");
  // The damaged entry keeps its old content, and four.exe, which follows it, is still installed.
  EXPECT_EQ(ReadFile(suite_ + "Prg\\three.exe"), "old three");
  EXPECT_EQ(ReadFile(suite_ + "Prg\\four.exe"), "new four");
  // Six entries: Kelm.exe, one.exe, three.exe, four.exe, the folder Sub and Sub\two.dll.
  EXPECT_EQ(Listing(suite_ + "Prg\\").size(), 6u) << "nothing kept aside or half-written stays";
}

TEST_F(InstallerE2e, SplitModeAsksForTheSize) {
  // A 2500-byte Zip.zip in the package folder is the file that /ROZDELIT splits.
  std::string zip(2500, 'z');
  WriteFile(packageFolder_ + "Zip.zip", zip);
  ASSERT_TRUE(process_.Start(exe_, "/ROZDELIT"));
  guidriver::MessageBoxInfo input = NextBox();
  EXPECT_EQ(input.title, "Zip.Zip rozdělit na ...");
  EXPECT_EQ(input.text, "Velikost části v B");
  HWND edit = nullptr;
  for (const auto& c : guidriver::ListControls(input.hwnd))
    if (c.className == "Edit") edit = c.hwnd;
  ASSERT_NE(edit, nullptr);
  // The size field starts at 1436000 bytes.
  EXPECT_EQ(guidriver::WindowText(edit), "1436000");
  ASSERT_TRUE(guidriver::SetEditText(edit, "1000"));
  ASSERT_TRUE(guidriver::AnswerMessageBox(input.hwnd, "OK"));
  ASSERT_TRUE(guidriver::WaitForWindowGone(input.hwnd, kStepMs));
  guidriver::MessageBoxInfo done = NextBox();
  EXPECT_EQ(done.text, "Rozdělení bylo ukončeno.");
  ASSERT_TRUE(guidriver::AnswerMessageBox(done.hwnd, "OK"));
  ASSERT_TRUE(process_.Wait(kStepMs));
  // 2500 bytes in parts of 1000 gives Zip.001 and Zip.002 of 1000 bytes each and Zip.003 with the
  // remaining 500; there is no fourth part.
  EXPECT_EQ(ReadFile(packageFolder_ + "Zip.001").size(), 1000u);
  EXPECT_EQ(ReadFile(packageFolder_ + "Zip.003").size(), 500u);
  EXPECT_FALSE(Exists(packageFolder_ + "Zip.004"));
}

TEST_F(InstallerE2e, PackageFromThePackagingToolInstallsFromItsParts) {
  WriteFile(suite_ + "src\\Tool.txt", std::string(5000, 't') + "end");
  WriteFile(suite_ + "src\\Sub\\Data.bin", std::string(300, 'd'));
  const std::string index = suite_ + "server\\upgkelmupdt.ini";
  // The index already lists package UpgKelmUpdt2201, which the run must keep (checked below).
  WriteFile(index, "[UPGRADE]\r\nUpgKelmUpdt2201\r\n\r\n[UpgKelmUpdt2201]\r\nBuild=2.2.0.1\r\n");
  guidriver::Process tool;
  ASSERT_TRUE(tool.Start(kPkgTool, "--installer \"" + kBuiltSetup + "\" --package UpgKelmUpdt2203 --out \"" +
                                       OutFolder() + "\" --program-label \"Kelm - ZorvoWebUpdate\" --upgrade-label "
                                       "\"upgrade říjen 2013\" --version-label 2.2.0.3 --payload \"Tool.txt=;Data.*=Extra\" "
                                       "--folder \"" + suite_ + "src\" --part-size 200 --index \"" + index +
                                       "\" --build 2.2.0.3"));
  DWORD code = 1;
  ASSERT_TRUE(tool.Wait(kStepMs, &code));
  ASSERT_EQ(code, 0u);
  EXPECT_TRUE(Exists(packageFolder_ + "UpgKelmUpdt2203.001"));
  EXPECT_EQ(IniValue(index, "UpgKelmUpdt2203", "Build"), "2.2.0.3");
  // PocetPriloh is the number of parts written into the package's section of the index.
  const std::string parts = IniValue(index, "UpgKelmUpdt2203", "PocetPriloh");
  EXPECT_NE(parts, "0");
  // The last part's name is built as ".00" plus the count, so this check expects a count below
  // ten.
  EXPECT_TRUE(Exists(packageFolder_ + "UpgKelmUpdt2203.00" + parts));
  EXPECT_EQ(IniValue(index, "UpgKelmUpdt2201", "Build"), "2.2.0.1") << "other packages stay";

  exe_ = packageFolder_ + "UpgKelmUpdt2203.exe";
  // A package in parts carries no ZIP resource, so the installer has to read the .001 parts.
  EXPECT_EQ(ZipResource(exe_), "<none>") << "a package in parts carries no archive of its own";
  ASSERT_TRUE(process_.Start(exe_, ""));
  HWND form = WaitForForm();
  ASSERT_NE(form, nullptr);
  // The upgrade label given to the tool appears on the form with a trailing space.
  EXPECT_NE(guidriver::FindControl(form, "Static", "upgrade říjen 2013 "), nullptr);
  ASSERT_TRUE(guidriver::SetEditText(TargetEdit(form), suite_ + "Prg\\"));
  ASSERT_TRUE(guidriver::Click(Button(form, "&Instalovat")));
  guidriver::MessageBoxInfo done = NextBox();
  EXPECT_EQ(done.text, "Instalace byla ukončena.");
  ASSERT_TRUE(guidriver::AnswerMessageBox(done.hwnd, "OK"));
  ASSERT_TRUE(process_.Wait(kStepMs));
  EXPECT_EQ(ReadFile(suite_ + "Prg\\Tool.txt"), std::string(5000, 't') + "end");
  // Data.bin sat in src\Sub and lands in Prg\Extra\Sub: the folder below the source is kept under
  // the target named in the rule.
  EXPECT_EQ(ReadFile(suite_ + "Prg\\Extra\\Sub\\Data.bin"), std::string(300, 'd'));

  // Bad input: a package name with a path in it is refused and nothing is written.
  guidriver::Process refused;
  // A package name holding "..\" would place the program one level above the out folder, in
  // suite_\Upgrade. The tool must end with a nonzero code and create no Evil.exe there.
  ASSERT_TRUE(refused.Start(kPkgTool, "--installer \"" + kBuiltSetup + "\" --package ..\\Evil --out \"" + OutFolder() +
                                          "\" --program-label a --upgrade-label b --version-label c --payload x "
                                          "--folder \"" + suite_ + "src\""));
  ASSERT_TRUE(refused.Wait(kStepMs, &code));
  EXPECT_NE(code, 0u);
  EXPECT_FALSE(Exists(suite_ + "Upgrade\\Evil.exe"));
}

// The packaging tool publishes whole or not at all: a mask that selects nothing is refused before
// anything is written, and a move that fails (a folder where the index goes) leaves the earlier
// package as it was, with no new part and no temporary file.
TEST_F(InstallerE2e, PackagingToolPublishesWholeOrNotAtAll) {
  WriteFile(suite_ + "src\\ZorvoWebUpdate.exe", std::string(3000, 'n'));
  const std::string out = suite_ + "server\\";
  // Builds the tool's arguments with only the payload rule and the index path varying between the
  // three runs. The part size is 1000 and the output goes to suite_\server.
  auto arguments = [&](const std::string& payload, const std::string& index) {
    return "--installer \"" + kBuiltSetup + "\" --package UpgKelmUpdt2203 --out \"" + suite_ + "server\" --program-label "
           "\"Kelm - ZorvoWebUpdate\" --upgrade-label u --version-label 2.2.0.3 --payload \"" + payload + "\" --folder \"" +
           suite_ + "src\" --part-size 1000 --index \"" + index + "\" --build 2.2.0.3";
  };
  // The published names and the tool's .pkgtool-tmp and .pkgtool-old side files; any that remain
  // afterwards show up in published().
  const char* const files[] = {"UpgKelmUpdt2203.exe", "UpgKelmUpdt2203.001", "upgkelmupdt.ini",
                               "UpgKelmUpdt2203.exe.pkgtool-tmp", "UpgKelmUpdt2203.001.pkgtool-tmp",
                               "UpgKelmUpdt2203.exe.pkgtool-old"};
  // Names the files from the list that exist, in list order, each followed by a space.
  auto published = [&] {
    std::string names;
    for (const char* name : files)
      if (Exists(out + name)) names += std::string(name) + " ";
    return names;
  };
  // The prefix's temporary folder outlives a run.
  for (const char* name : files) DeleteFileW(W(out + name).c_str());
  // An earlier package program that the failing runs must leave untouched.
  WriteFile(out + "UpgKelmUpdt2203.exe", "old exe");
  std::string output;

  // The mask "ZorvoWebUpdate.exe " with a trailing space matches no file. The tool ends with 1,
  // names the mask, and writes nothing.
  EXPECT_EQ(RunPackagingTool(arguments("ZorvoWebUpdate.exe =", out + "upgkelmupdt.ini"), suite_ + "tool.txt", output), 1u);
  EXPECT_NE(output.find("mask \"ZorvoWebUpdate.exe \" selects no file"), std::string::npos) << output;
  EXPECT_EQ(published(), "UpgKelmUpdt2203.exe ");

  // A folder named blocked.ini stands where the index must go, so moving the new index into place
  // fails after the files were prepared.
  CreateDirectoryW(W(out + "blocked.ini").c_str(), nullptr);
  EXPECT_EQ(RunPackagingTool(arguments("ZorvoWebUpdate.exe=", out + "blocked.ini"), suite_ + "tool.txt", output), 1u);
  // The tool reports failing to put blocked.ini in place; the old program keeps its content and no
  // part or side file remains.
  EXPECT_NE(output.find("blocked.ini\" in place"), std::string::npos) << output;
  EXPECT_EQ(published(), "UpgKelmUpdt2203.exe ");
  EXPECT_EQ(ReadFile(out + "UpgKelmUpdt2203.exe"), "old exe");

  // With the real index path the run succeeds and publishes the program, one part and the index,
  // with no side file left.
  EXPECT_EQ(RunPackagingTool(arguments("ZorvoWebUpdate.exe=", out + "upgkelmupdt.ini"), suite_ + "tool.txt", output), 0u)
      << output;
  EXPECT_EQ(published(), "UpgKelmUpdt2203.exe UpgKelmUpdt2203.001 upgkelmupdt.ini ");
  // The index counts a single part, although the source program is 3000 bytes and the part size is
  // 1000.
  EXPECT_EQ(IniValue(out + "upgkelmupdt.ini", "UpgKelmUpdt2203", "PocetPriloh"), "1");
}

// The unattended install: runs the program with /SILENT and the arguments; its exit code, or
// STILL_ACTIVE when it did not end (a window or a question would keep it waiting).
DWORD RunSilent(const std::string& exe, const std::string& arguments) {
  guidriver::Process run;
  // /SILENT comes first, then the caller's arguments, usually a quoted /DIR.
  if (!run.Start(exe, "/SILENT " + arguments)) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  // A run still going after kStepMs is killed, so it cannot outlive the test.
  if (!run.Wait(kStepMs, &code)) run.Kill();
  return code;
}

// The report of an unattended install, read from code page 1250.
std::string ReportText(const std::string& path) {
  const std::string bytes = ReadFile(path);
  // Code page 1250 is single-byte, so one wide character per byte is always enough. The string is
  // resized to the count actually converted; that count is 0 on failure.
  std::wstring wide(bytes.size(), L'\0');
  wide.resize(MultiByteToWideChar(1250, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                                  static_cast<int>(wide.size())));
  return guidriver::Narrow(wide);
}

// A plain substring test.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(InstallerE2e, SilentInstallsThePackageIntoTheDirFolder) {
  // Installs with no window at all and must end with code 0.
  EXPECT_EQ(RunSilent(exe_, "\"/DIR=" + suite_ + "Prg\""), 0u);
  EXPECT_EQ(ReadFile(suite_ + "Prg\\ZorvoWebUpdate.exe").substr(0, 2), "MZ");
  EXPECT_EQ(IniValue(suite_ + "Upgrade\\UpgKelmUpdtStatus.ini", "INSTALACE", "UpgKelmUpdt2201").size(), 16u);
  EXPECT_FALSE(Exists(packageFolder_ + "ZorvoKelmSetup.dat"));
  const std::string report = ReportText(suite_ + "Upgrade\\UpgKelmUpdt2201Report.txt");
  // The report gives the return code, the closing message and the installed files, each on its own
  // CRLF-ended line.
  EXPECT_TRUE(Contains(report, "Návratový kód: 0\r\nInstalace byla ukončena.\r\nNainstalované soubory:\r\n" + suite_ +
                               "Prg\\ZorvoWebUpdate.exe\r\n")) << report;
}

// A target under "Program Files" without elevation (locked_folders.sh locks it): refused before anything
// is extracted, with no question of elevation; the report lies beside the program.
TEST_F(InstallerE2e, SilentRefusedTargetChangesNothing) {
  test::LoopbackServers locked;
  std::string whyNot;
  if (!locked.Load(ZORVO_LOCKED_INFO, whyNot)) GTEST_SKIP() << whyNot;
  const std::string target = WinePath(locked.Get("root")) + "\\locked\\Prg\\";
  // The locked folder is snapshotted so the test can show that nothing in it changed.
  const auto before = Listing(target);
  // The refusal ends with code 1 and no question about elevation.
  EXPECT_EQ(RunSilent(exe_, "\"/DIR=" + target + "\""), 1u);
  EXPECT_EQ(Listing(target), before);
  EXPECT_FALSE(Exists(packageFolder_ + "ZorvoKelmSetup.dat"));
  // The report is read from the package folder, not from suite_\Upgrade.
  const std::string report = ReportText(packageFolder_ + "UpgKelmUpdt2201Report.txt");
  EXPECT_TRUE(Contains(report, "Návratový kód: 1\r\nDo adresáře \"" + target + "\" nelze zapisovat  !")) << report;
}

TEST_F(InstallerE2e, SilentMissingPartChangesNothing) {
  // Bytes that do not compress, so that the archive needs several parts.
  std::string program(5000, '\0');
  uint32_t state = 1;
  // Each step updates the 32-bit state with a linear congruential rule and keeps its top byte. The
  // bytes are fixed by the seed but do not compress.
  for (char& c : program) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  WriteFile(suite_ + "src\\ZorvoWebUpdate.exe", program);
  std::string output;
  // 5000 such bytes in parts of 1000 bytes need several parts, so a .002 exists to be deleted.
  ASSERT_EQ(RunPackagingTool("--installer \"" + kBuiltSetup + "\" --package UpgKelmUpdt2205 --out \"" + OutFolder() +
                                 "\" --program-label Kelm --upgrade-label u --version-label v --payload "
                                 "\"ZorvoWebUpdate.exe=\" --folder \"" + suite_ + "src\" --part-size 1000",
                             suite_ + "tool.txt", output),
            0u)
      << output;
  // With part .002 gone the package is incomplete before installing starts.
  ASSERT_TRUE(DeleteFileW(W(packageFolder_ + "UpgKelmUpdt2205.002").c_str()));
  exe_ = packageFolder_ + "UpgKelmUpdt2205.exe";
  const auto before = Listing(suite_ + "Prg\\");
  // A missing part ends with code 3, and the program folder keeps every entry as it was.
  EXPECT_EQ(RunSilent(exe_, "\"/DIR=" + suite_ + "Prg\""), 3u);
  EXPECT_EQ(Listing(suite_ + "Prg\\"), before);
  const std::string report = ReportText(suite_ + "Upgrade\\UpgKelmUpdt2205Report.txt");
  // The report names the first expected part and the start of the last; the rest of the range is
  // left unchecked.
  EXPECT_TRUE(Contains(report, "Návratový kód: 3\r\nChybí soubory  " + packageFolder_ + "UpgKelmUpdt2205.001  až  00")) << report;
}

// A part replaced after the download (the Upgrade folder is every user's): the signed program carries the
// parts' hash, so the planted payload is refused and nothing is installed.
TEST_F(InstallerE2e, SilentReplacedPartIsRefused) {
  // Bytes that do not compress: the real program and a planted one of the same size.
  auto noise = [](uint32_t state) {
    // Same generator as above, seeded by the argument, so noise(3) and noise(7) are different
    // programs of equal size.
    std::string bytes(5000, '\0');
    for (char& c : bytes) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    return bytes;
  };
  auto package = [&](const std::string& out) {
    std::string output;
    EXPECT_EQ(RunPackagingTool("--installer \"" + kBuiltSetup + "\" --package UpgKelmUpdt2206 --out \"" + out +
                                   "\" --program-label Kelm --upgrade-label u --version-label v --payload "
                                   "\"ZorvoWebUpdate.exe=\" --folder \"" + suite_ + "src\" --part-size 1000",
                               suite_ + "tool.txt", output),
              0u)
        << output;
  };
  // The planted package is built first from noise(3) into suite_\planted, then the real one from
  // noise(7) into the package folder, under the same package name.
  WriteFile(suite_ + "src\\ZorvoWebUpdate.exe", noise(3));
  package(suite_ + "planted");
  WriteFile(suite_ + "src\\ZorvoWebUpdate.exe", noise(7));
  package(OutFolder());
  // The real part .002 is kept so it can be put back at the end.
  const std::string published = ReadFile(packageFolder_ + "UpgKelmUpdt2206.002");
  ASSERT_TRUE(CopyFileW(W(suite_ + "planted\\UpgKelmUpdt2206.002").c_str(),
                        W(packageFolder_ + "UpgKelmUpdt2206.002").c_str(), FALSE));
  exe_ = packageFolder_ + "UpgKelmUpdt2206.exe";
  const auto before = Listing(suite_ + "Prg\\");
  // A part that differs from the published package ends with code 2, and nothing is written into
  // Prg.
  EXPECT_EQ(RunSilent(exe_, "\"/DIR=" + suite_ + "Prg\""), 2u);
  EXPECT_EQ(Listing(suite_ + "Prg\\"), before);
  EXPECT_FALSE(Exists(packageFolder_ + "ZorvoKelmSetup.dat"));
  const std::string report = ReportText(suite_ + "Upgrade\\UpgKelmUpdt2206Report.txt");
  EXPECT_TRUE(Contains(report, "Návratový kód: 2\r\nČásti balíku \"" + packageFolder_ +
                                   "UpgKelmUpdt2206\" se liší od vydaného balíku")) << report;
  // The parts as published install.
  WriteFile(packageFolder_ + "UpgKelmUpdt2206.002", published);
  EXPECT_EQ(RunSilent(exe_, "\"/DIR=" + suite_ + "Prg\""), 0u);
  EXPECT_EQ(ReadFile(suite_ + "Prg\\ZorvoWebUpdate.exe"), noise(7));
}

TEST_F(TransactionE2e, SilentDamagedEntryPutsTheFolderBack) {
  const auto before = Listing(suite_ + "Prg\\");
  // No question may be asked in silent mode; the message explains the 259 a hang would produce.
  EXPECT_EQ(RunSilent(exe_, "\"/DIR=" + suite_ + "Prg\""), 2u) << "STILL_ACTIVE (259): a question kept it waiting";
  EXPECT_EQ(Listing(suite_ + "Prg\\"), before);
  // A failed install writes no stamp for its package into the status ini.
  EXPECT_EQ(IniValue(suite_ + "Upgrade\\UpgKelmUpdtStatus.ini", "INSTALACE", "UpgKelmUpdt2204"), "");
  const std::string report = ReportText(suite_ + "Upgrade\\UpgKelmUpdt2204Report.txt");
  // In the report the message's carriage returns become CRLF line ends.
  EXPECT_NE(report.find("Návratový kód: 2\r\nChyba CRC ve zdrojovém zip souboru  !\r\n(zpracovává se three.exe)\r\n"),
            std::string::npos) << report;
}

}  // namespace

namespace {

// A large install killed by its process id at random moments, then the installer started again: the
// program folder is the old one each time (the new one when the kill came after the commit), with no ~zu
// or ~zk file left.
TEST_F(InstallerE2e, KilledAtRandomMomentsIsUndoneAtTheNextStart) {
  uint32_t state = 7;
  // Same linear congruential step, keeping the upper 24 bits. It drives both the file contents and
  // the kill delays, so every run of the test is the same.
  auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 8; };
  // 600 files of bytes that do not compress; every second one is in the program folder already.
  std::vector<std::pair<std::string, std::string>> old;
  // 600 files of 2000 up to 20000 bytes (2000 + (i % 7) × 3000). The even ones also get a short
  // old text in Prg.
  for (int i = 0; i < 600; ++i) {
    const std::string name = "f" + std::to_string(i) + ".dat";
    std::string data(2000 + (i % 7) * 3000, '\0');
    for (char& c : data) c = static_cast<char>(next());
    WriteFile(suite_ + "src\\" + name, data);
    if (i % 2 == 0) old.emplace_back(name, "old " + name);
  }
  // Rebuilds Prg from nothing: Kelm.exe plus the 300 old files.
  auto resetFolder = [&] {
    std::filesystem::remove_all(std::filesystem::u8path(suite_ + "Prg"));
    WriteFile(suite_ + "Prg\\Kelm.exe", "MZ");
    for (const auto& [name, content] : old) WriteFile(suite_ + "Prg\\" + name, content);
  };
  resetFolder();
  std::string output;
  ASSERT_EQ(RunPackagingTool("--installer \"" + kBuiltSetup + "\" --package UpgKelmUpdt2206 --out \"" + OutFolder() +
                                 "\" --program-label Kelm --upgrade-label u --version-label v --payload \"*.dat=\" --folder \"" +
                                 suite_ + "src\"",
                             suite_ + "tool.txt", output),
            0u)
      << output;
  exe_ = packageFolder_ + "UpgKelmUpdt2206.exe";
  const auto before = Listing(suite_ + "Prg\\");
  // How long a whole install takes here, so that the kills fall all over it.
  const DWORD start = GetTickCount();
  ASSERT_EQ(RunSilent(exe_, "\"/DIR=" + suite_ + "Prg\""), 0u);
  const DWORD whole = GetTickCount() - start;
  const auto after = Listing(suite_ + "Prg\\");
  // Prg is reset, since the timed run left the new contents in it.
  resetFolder();

  int undone = 0;
  for (int run = 0; run < 24; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    guidriver::Process install;
    ASSERT_TRUE(install.Start(exe_, "/SILENT \"/DIR=" + suite_ + "Prg\""));
    // Sleeps for a delay drawn between 0 and whole milliseconds.
    Sleep(next() % (whole + 1));
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, install.Id())) {
      // TerminateProcess ends the installer at once with code 99, without any of its own cleanup.
      TerminateProcess(h, 99);
      CloseHandle(h);
    }
    DWORD code = STILL_ACTIVE;
    // The exit must be seen before the next start, so the killed run cannot still hold any file.
    ASSERT_TRUE(install.Wait(kStepMs, &code));
    // The window's start puts the folder back first and says so.
    ASSERT_TRUE(process_.Start(exe_, "\"/DIR=" + suite_ + "Prg\""));
    HWND form = nullptr;
    // Polls for up to kStartMs in rounds of about 500 ms. Each round waits 250 ms for a restore
    // message, answering and counting it, then 250 ms for the form.
    for (DWORD waited = 0; !form && waited < kStartMs; waited += 500) {
      if (HWND box = guidriver::WaitForMessageBox(process_.Id(), 250)) {
        guidriver::MessageBoxInfo info;
        ASSERT_TRUE(guidriver::ReadMessageBox(box, info));
        EXPECT_TRUE(info.text.find("nebyla dokončena. Složka byla vrácena do stavu před ní.") != std::string::npos)
            << info.text;
        ++undone;
        guidriver::AnswerMessageBox(box, "OK");
      }
      form = guidriver::WaitForTopLevel(process_.Id(), " Upgrade programu Kelm ZorvoWebUpdate", "TForm1", 250);
    }
    ASSERT_NE(form, nullptr);
    // Only the window's start is of interest; the window itself is closed by killing it.
    process_.Kill();
    // Killed after its commit (or ended before the kill), the install was complete: the new folder.
    const auto now = Listing(suite_ + "Prg\\");
    // When the kill came after the commit, or after the install had ended, Prg equals the new
    // listing; it is reset for the next run.
    if (now == after) {
      resetFolder();
      continue;
    }
    // Named by file, so that a difference prints short.
    std::vector<std::string> differing;
    // Collects every path added or changed against the old listing, then every old path that went
    // missing.
    for (const auto& [name, content] : now)
      if (before.count(name) == 0 || before.at(name) != content) differing.push_back(name);
    for (const auto& [name, content] : before)
      if (now.count(name) == 0) differing.push_back(name + " (missing)");
    EXPECT_EQ(differing, std::vector<std::string>{}) << "code " << code;
  }
  // At least 5 of the 24 runs must have needed, and reported, a restore at the next start.
  EXPECT_GE(undone, 5);
}

}  // namespace

namespace {

// A program file of the suite held open by another program (this test, as the running suite would):
// the installer finds it before writing anything, through the sharing violation a rename meets, and
// names the holder where the system's Restart Manager tells it (Wine's does not: it names no program).
class FilesInUseE2e : public InstallerE2e {
 protected:
  // ZorvoWebUpdate.exe, the file the package installs, is given old content in Prg and held open
  // before each test begins.
  void SetUp() override {
    InstallerE2e::SetUp();
    client_ = suite_ + "Prg\\ZorvoWebUpdate.exe";
    WriteFile(client_, "old client");
    Hold();
  }
  void TearDown() override {
    Release();
    InstallerE2e::TearDown();
  }
  void Hold() {
    // Read and write sharing are granted but delete sharing is not, so a rename or replace of the
    // file fails with a sharing violation while it is held.
    held_ = CreateFileW(W(client_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr);
    ASSERT_NE(held_, INVALID_HANDLE_VALUE);
  }
  // Safe to call twice, since the handle is reset once closed; TearDown calls it again after tests
  // that released the file.
  void Release() {
    if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
    held_ = INVALID_HANDLE_VALUE;
  }
  // The file's line of a message: the path, and the programs holding it when the system names them,
  // which can only be this test.
  void ExpectFileNamed(const std::string& text) {
    // The file's line begins after "nelze nahradit:" and a carriage return with the held file's
    // path.
    const size_t line = text.find("nelze nahradit:\r" + client_);
    ASSERT_NE(line, std::string::npos) << text;
    const size_t rest = line + std::string("nelze nahradit:\r").size() + client_.size();
    // The holders are the rest of that line up to the next carriage return. The text is empty when
    // the system names no program, as under Wine.
    const std::string holders = text.substr(rest, text.find('\r', rest) - rest);
    if (!holders.empty()) {
      // The only program that can hold the file is this test, so it is named with this process's
      // id in parentheses.
      EXPECT_TRUE(Contains(holders, "(" + std::to_string(GetCurrentProcessId()) + ")")) << holders;
    }
    std::cout << "holders named: \"" << holders << "\"\n";
  }

  std::string client_;
  HANDLE held_ = INVALID_HANDLE_VALUE;
};

TEST_F(FilesInUseE2e, SilentEndsWithSixAndChangesNothing) {
  const auto before = Listing(suite_ + "Prg\\");
  // A held file ends the silent run with code 6, before anything is written.
  EXPECT_EQ(RunSilent(exe_, "\"/DIR=" + suite_ + "Prg\""), 6u);
  EXPECT_EQ(Listing(suite_ + "Prg\\"), before);
  // No ZorvoInstall.jnl is left in the Upgrade folder.
  EXPECT_FALSE(Exists(suite_ + "Upgrade\\ZorvoInstall.jnl"));
  const std::string report = ReportText(suite_ + "Upgrade\\UpgKelmUpdt2201Report.txt");
  EXPECT_TRUE(Contains(report, "Návratový kód: 6\r\nTyto soubory programu Kelm jsou otevřené jiným programem")) << report;
  std::string lines;  // as the window's message has them
  for (char c : report)
    if (c != '\n') lines += c;
  // With the line feeds removed, the report's lines end in a bare carriage return, as the window's
  // message does.
  ExpectFileNamed(lines);
}

TEST_F(FilesInUseE2e, RetryInstallsOnceReleasedAndCancelChangesNothing) {
  const auto before = Listing(suite_ + "Prg\\");
  ASSERT_TRUE(process_.Start(exe_, "\"/DIR=" + suite_ + "Prg\""));
  HWND form = WaitForForm();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(guidriver::Click(Button(form, "&Instalovat")));
  guidriver::MessageBoxInfo question = NextBox();
  // The question offers retry ("Opakovat") or cancel ("Zrušit").
  EXPECT_EQ(question.buttons, (std::vector<std::string>{"Opakovat", "Zrušit"}));
  ExpectFileNamed(question.text);
  Shot(question.hwnd, "installer_files_in_use");
  // "Zrušit": nothing written, the window waits for another try.
  ASSERT_TRUE(guidriver::AnswerMessageBox(question.hwnd, "Zrušit"));
  ASSERT_TRUE(guidriver::WaitForWindowGone(question.hwnd, kStepMs));
  HWND install = Button(form, "&Instalovat");
  // Polls in 100 ms steps for up to kStepMs until the install button is enabled again.
  for (DWORD waited = 0; !IsWindowEnabled(install) && waited < kStepMs; waited += 100) Sleep(100);
  ASSERT_TRUE(IsWindowEnabled(install));
  // After cancelling, Prg is unchanged, and neither a journal nor an extracted setup file was
  // left.
  EXPECT_EQ(Listing(suite_ + "Prg\\"), before);
  EXPECT_FALSE(Exists(suite_ + "Upgrade\\ZorvoInstall.jnl"));
  EXPECT_FALSE(Exists(packageFolder_ + "ZorvoKelmSetup.dat"));
  // Tried again: still held, asked again; "Opakovat" once the file is free installs.
  ASSERT_TRUE(guidriver::Click(install));
  question = NextBox();
  ExpectFileNamed(question.text);
  // Retried while the file is still held, the installer asks the same question again.
  ASSERT_TRUE(guidriver::AnswerMessageBox(question.hwnd, "Opakovat"));
  ASSERT_TRUE(guidriver::WaitForWindowGone(question.hwnd, kStepMs));
  question = NextBox();
  ExpectFileNamed(question.text);
  // The file is released before the second "Opakovat", so that retry finds it free and the install
  // completes.
  Release();
  ASSERT_TRUE(guidriver::AnswerMessageBox(question.hwnd, "Opakovat"));
  ASSERT_TRUE(guidriver::WaitForWindowGone(question.hwnd, kStepMs));
  guidriver::MessageBoxInfo done = NextBox();
  EXPECT_EQ(done.text, "Instalace byla ukončena.");
  ASSERT_TRUE(guidriver::AnswerMessageBox(done.hwnd, "OK"));
  ASSERT_TRUE(process_.Wait(kStepMs));
  // ZorvoWebUpdate.exe now starts with "MZ" instead of the old "old client" content.
  EXPECT_EQ(ReadFile(client_).substr(0, 2), "MZ");
}

}  // namespace
