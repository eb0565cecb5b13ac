// The road of one update, end to end (see road.h).
#include "road.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "client/settings_keys.h"
#include "client/texts.h"
#include "installer/texts.h"
#include "upgrade_layout/pkgstatus.h"
#include "upgrade_layout/suite_names.h"

namespace road {
namespace {

using guidriver::Narrow;
using guidriver::Widen;

namespace client_texts = client::texts;
namespace installer_texts = installer::texts;

// The window classes: "T" and the form's name, as the widget kit registers them.
constexpr char kClientClass[] = "TMainForm";
constexpr char kInstallerClass[] = "TForm1";

// The suite's folders as the programs name them, relative to the suite's root.
const std::string kProgramFolder = std::string(pkgstatus::kProgramFolderName) + "\\";
const std::string kUpgradeFolder = std::string(pkgstatus::kUpgradeFolderName) + "\\";

// The file name at the end of a path.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

// The served folder's copy of a folder of the server ("ftp/upgrade/" is <www>ftp\upgrade\).
std::string ServedFolder(const Setup& setup, std::string serverPath) {
  std::replace(serverPath.begin(), serverPath.end(), '/', '\\');
  return setup.www + serverPath;
}

// Wine on an emulated or busy machine starts programs slowly; these are upper bounds. A person at the
// screen gets as long as a coffee takes.
constexpr DWORD kStartMs = 180000;
constexpr DWORD kStepMs = 120000;
constexpr DWORD kPersonMs = 30 * 60 * 1000;

// Deterministic text that deflate cannot squeeze much, so that a small archive still needs parts.
std::string NoisyText(size_t size, unsigned seed) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789 ";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    // A linear congruential step: the same seed gives the same text, so every run writes the same
    // payloads.
    seed = seed * 1103515245u + 12345u;
    // Every 64th character is a line break, so 128 characters hold two lines. The others are
    // picked by bits 16 and up of the seed from the 37 characters of kLetters.
    text += (i % 64 == 63) ? '\n' : kLetters[(seed >> 16) % (sizeof kLetters - 1)];
  }
  return text;
}

void MakeFolders(const std::string& path) {
  // Creates each ancestor folder in turn, searching from index 3 to skip a drive root such as
  // "C:\". "C:\a\b\f.txt" makes C:\a and C:\a\b, and a path ending in "\" makes its last folder
  // too; failures for folders that already exist are ignored.
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
    CreateDirectoryW(Widen(path.substr(0, at)).c_str(), nullptr);
}

void WriteFileBytes(const std::string& path, const std::string& content) {
  MakeFolders(path);
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  const bool ok = h != INVALID_HANDLE_VALUE &&
                  WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                  written == content.size();
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  // A failed open, a failed write and a short write all end the walk.
  if (!ok) throw Failure("cannot write " + path);
}

// Files below a folder, "\" separated relative paths with their sizes, sorted.
std::vector<std::pair<std::string, unsigned long long>> ListTree(const std::string& folder,
                                                                 const std::string& relative = "") {
  std::vector<std::pair<std::string, unsigned long long>> files;
  WIN32_FIND_DATAW found;
  // Recurses into subfolders with relative as the path prefix. Folders themselves are not listed,
  // so empty ones leave no trace.
  HANDLE search = FindFirstFileW(Widen(folder + relative + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    const std::string name = Narrow(found.cFileName);
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      auto below = ListTree(folder, relative + name + "\\");
      files.insert(files.end(), below.begin(), below.end());
    } else {
      // The size joins the high and low 32-bit halves.
      files.emplace_back(relative + name, (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // Sorting the pairs orders them by path first.
  std::sort(files.begin(), files.end());
  return files;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A folder argument without its trailing backslash, which would escape the closing quote.
std::string FolderArgument(const std::string& folder) {
  // A drive root such as "C:\" keeps its backslash.
  return Quoted(folder.size() > 3 && folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder);
}

// Runs a console tool with its output in a file; returns the exit code, output in `output`.
DWORD RunTool(const std::string& program, const std::string& arguments, const std::string& logPath,
              std::string& output) {
  // The log handle is inheritable and becomes the child's stdout and stderr; the child gets no
  // stdin.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE log = CreateFileW(Widen(logPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (log == INVALID_HANDLE_VALUE) throw Failure("cannot create " + logPath);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = log;
  startup.hStdError = log;
  startup.hStdInput = nullptr;
  // CreateProcessW may write into its command line, hence the modifiable wstring.
  std::wstring line = Widen(Quoted(program) + " " + arguments);
  PROCESS_INFORMATION info{};
  const bool started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
  // The parent closes its copy of the log right after the start, so only the child holds it.
  CloseHandle(log);
  if (!started) throw Failure("cannot start " + program);
  CloseHandle(info.hThread);
  DWORD code = 1;
  // Even interactive runs give a tool only kStepMs. On timeout the tool is killed, its log is
  // read, and the step fails.
  const bool ended = WaitForSingleObject(info.hProcess, kStepMs) == WAIT_OBJECT_0;
  if (ended) GetExitCodeProcess(info.hProcess, &code);
  else TerminateProcess(info.hProcess, 255);
  CloseHandle(info.hProcess);
  output = ReadFileText(logPath);
  if (!ended) throw Failure(program + " did not end within " + std::to_string(kStepMs / 1000) + " s");
  return code;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// One walk: the programs it started, the step counter for screenshots, and the person-or-driver switch.
class Walker {
 public:
  Walker(const Setup& setup, const std::vector<Package>& packages, Observer& observer)
      : s_(setup), packages_(packages), o_(observer) {}

  // The order matters: Publish makes publicKey_, which LayOutSuite writes into the client's
  // settings, and InstallAll reads the status files that the download wrote.
  void Run() {
    Publish();
    LayOutSuite();
    SearchAndDownload();
    InstallAll();
    SearchAgain();
    Report();
  }

 private:
  void Say(const std::string& line) { o_.Say(line); }
  void Heading(const std::string& text) {
    Say("");
    // Steps are numbered from 1 across the whole walk.
    Say("== " + std::to_string(++step_) + ". " + text);
  }
  // A wait for a program's reaction lasts kStepMs, or kPersonMs when a person is at the screen.
  DWORD StepMs() const { return s_.interactive ? kPersonMs : kStepMs; }

  // The driver presses what a person would press; with a person at the screen the road says what to
  // press and waits for the effect instead.
  void Act(const std::string& what, const std::function<bool()>& press) {
    // With a person at the screen, press is not called, and the next wait watches for the effect
    // of what the person does.
    if (s_.interactive) {
      Say("   your turn: " + what);
      return;
    }
    Say("   " + what);
    if (!press()) throw Failure("could not " + what);
  }

  void Shot(HWND hwnd, const std::string& name) {
    if (s_.shots.empty()) return;
    char number[8];
    // Shots are numbered 01, 02 and so on, as in "01-client-start.bmp". The counter moves only
    // when a shots folder was given.
    std::snprintf(number, sizeof number, "%02d", ++shot_);
    const std::string file = std::string(number) + "-" + name;
    if (guidriver::Screenshot(hwnd, s_.shots + file + ".bmp")) Say("   screenshot " + file);
    else Say("   (no screenshot " + file + ")");
  }

  static std::string Describe(const guidriver::MessageBoxInfo& box) {
    return "message box " + Quoted(box.title) + ": " + box.text;
  }

  // Waits for a top-level window of the process; a message box or the end of the process instead is a
  // failure that names what was seen.
  HWND WaitForWindow(guidriver::Process& process, const std::string& title, const std::string& className) {
    const DWORD start = GetTickCount();
    const DWORD limit = s_.interactive ? kPersonMs : kStartMs;
    // Unsigned tick subtraction keeps the elapsed time right across a GetTickCount wrap.
    while (GetTickCount() - start < limit) {
      if (HWND hwnd = guidriver::FindTopLevel(process.Id(), title, className)) return hwnd;
      guidriver::MessageBoxInfo box;
      // "#32770" is the dialog class a message box uses, so a box that appears before the window
      // ends the wait.
      if (guidriver::ReadMessageBox(guidriver::FindTopLevel(process.Id(), "", "#32770"), box))
        throw Failure("instead of the window " + Quoted(title) + ": " + Describe(box));
      if (!process.Running()) throw Failure("the program ended without showing " + Quoted(title));
      Sleep(200);
    }
    throw Failure("no window " + Quoted(title) + " within " + std::to_string(limit / 1000) + " s");
  }

  // Waits for the message box the step ends with; any other text is a failure.
  guidriver::MessageBoxInfo WaitForBox(guidriver::Process& process, const std::string& expected) {
    const DWORD start = GetTickCount();
    guidriver::MessageBoxInfo box;
    // The first message box of the process is taken, and its text must then match exactly.
    while (!guidriver::ReadMessageBox(guidriver::FindTopLevel(process.Id(), "", "#32770"), box)) {
      if (!process.Running()) throw Failure("the program ended before the message " + Quoted(expected));
      if (GetTickCount() - start >= StepMs()) throw Failure("no message " + Quoted(expected));
      Sleep(200);
    }
    Say("   " + Describe(box));
    if (box.text != expected) throw Failure("expected the message " + Quoted(expected) + ", saw " + Describe(box));
    return box;
  }

  void AnswerOk(guidriver::Process& process, const guidriver::MessageBoxInfo& box) {
    Act("answer \"OK\"", [&] { return guidriver::AnswerMessageBox(box.hwnd, "OK"); });
    // The box that closes each step is expected to end its program with exit code 0.
    WaitForEnd(process);
  }

  void WaitForEnd(guidriver::Process& process) {
    DWORD code = 1;
    if (!process.Wait(StepMs(), &code)) throw Failure("the program did not end");
    if (code != 0) throw Failure("the program ended with exit code " + std::to_string(code));
    Say("   the program ended");
  }

  static HWND ControlByPrefix(HWND top, const std::string& className, const std::string& prefix) {
    for (const auto& c : guidriver::ListControls(top))
      if (c.className == className && c.text.rfind(prefix, 0) == 0) return c.hwnd;
    return nullptr;
  }

  static Lists ReadLists(HWND main) {
    Lists lists;
    int n = 0;
    for (const auto& c : guidriver::ListControls(main))
      if (c.className == "SysListView32") (n++ == 0 ? lists.toDownload : lists.downloaded) = c.items;
    return lists;
  }

  void SayLists(const Lists& lists) {
    auto say = [&](const char* caption, const std::vector<guidriver::Item>& items) {
      Say(std::string("   ") + caption + (items.empty() ? " (empty)" : ""));
      for (const auto& item : items) Say(std::string("     ") + (item.checked ? "[x] " : "[ ] ") + item.text);
    };
    say(client_texts::kLabelToDownload, lists.toDownload);
    say(client_texts::kLabelDownloaded, lists.downloaded);
  }

  void SayFile(const std::string& path, const std::string& shownAs) {
    Say("   --- " + shownAs);
    std::string text = Trimmed(ReadFileText(path));
    size_t from = 0;
    // Testing from <= size lets an empty file print one empty line. A missing file prints the
    // "<missing>" that ReadFileText returns.
    while (from <= text.size()) {
      size_t end = text.find('\n', from);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(from, end - from);
      // The CR is stripped so that CR LF files print without it.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Say("   " + line);
      from = end + 1;
    }
  }

  void SayTree(const std::string& folder, const std::string& shownAs) {
    Say("   " + shownAs);
    for (const auto& [path, size] : ListTree(folder)) Say("     " + path + "  (" + std::to_string(size) + " B)");
  }

  void Publish() {
    const std::string index = IndexFolder(s_);
    Heading("publish the update root with the packaging tool: " + s_.rootUrl + pkgstatus::kServerUpgradeFolder);
    const std::string serverFolder = pkgstatus::kServerUpgradeFolder;
    // Clears the top folder of the server path in the served folder: for "ftp/upgrade/" that is
    // <www>ftp\. With no '/' the substring is empty and the whole served folder is removed.
    RemoveTree(ServedFolder(s_, serverFolder.substr(0, serverFolder.find('/') + 1)));
    RemoveTree(s_.work);
    // index ends with a backslash, so MakeFolders creates it as well.
    MakeFolders(index);
    // A signing key of this road alone, kept in the scratch folder, never on the server.
    MakeFolders(s_.work);
    const std::string keyFile = s_.work + "release.key";
    std::string keyOutput;
    if (RunTool(s_.pkgtool, "--make-key " + Quoted(keyFile), s_.work + "make-key.log", keyOutput) != 0)
      throw Failure("pkgtool --make-key failed: " + keyOutput);
    const std::string keyLine = std::string(client::settings_keys::kPublicKeyKey) + "=";
    const size_t at = keyOutput.find(keyLine);
    if (at == std::string::npos) throw Failure("pkgtool --make-key printed no public key: " + keyOutput);
    const size_t keyStart = at + keyLine.size();
    // The key runs to the end of its line, or to the end of the output when no line break follows.
    publicKey_ = keyOutput.substr(keyStart, keyOutput.find_first_of("\r\n", keyStart) - keyStart);
    Say("   pkgtool --make-key release.key: " + keyLine + publicKey_);
    for (const Package& p : packages_) {
      const std::string source = s_.work + p.name + "\\";
      // Each package's payload files are written under <work><name>\, which becomes the packaging
      // tool's source folder.
      for (const PayloadFile& f : p.files) WriteFileBytes(source + f.source, f.content);
      std::string arguments = "--installer " + Quoted(s_.installer) + " --package " + p.name + " --out " +
                              FolderArgument(index) + " --program-label " + Quoted(p.programLabel) +
                              " --upgrade-label " + Quoted(p.upgradeLabel) + " --version-label " +
                              Quoted(p.versionLabel) + " --payload " + Quoted(p.payloadList) + " --folder " +
                              FolderArgument(source) + " --index " + Quoted(index + IndexFileName(p.index)) +
                              " --build " + p.build + " --key " + Quoted(keyFile);
      // A part size of 0 leaves the archive embedded in the program, as the transcript line says.
      if (p.partSize > 0) arguments += " --part-size " + std::to_string(p.partSize);
      if (!s_.signCommand.empty()) arguments += " --sign-command " + Quoted(s_.signCommand);
      // The transcript shows a shorter command, without the local paths.
      Say("   pkgtool --package " + p.name + " --build " + p.build + " --payload " + Quoted(p.payloadList) +
          (p.partSize > 0 ? " --part-size " + std::to_string(p.partSize) : std::string(" (archive embedded)")) +
          " --key release.key" + (s_.signCommand.empty() ? std::string() : " --sign-command " + Quoted(s_.signCommand)));
      std::string output;
      const DWORD code = RunTool(s_.pkgtool, arguments, s_.work + p.name + ".log", output);
      if (code != 0) throw Failure("pkgtool failed for " + p.name + " (exit code " + std::to_string(code) + "): " + output);
    }
    SayTree(index, std::string("on the server, ") + pkgstatus::kServerUpgradeFolder + ":");
    std::vector<std::string> shown;
    for (const Package& p : packages_) {
      const std::string file = IndexFileName(p.index);
      // Several packages share an index file, so each file and its .sig are shown once.
      if (std::find(shown.begin(), shown.end(), file) != shown.end()) continue;
      shown.push_back(file);
      SayFile(index + file, file);
      SayFile(index + file + ".sig", file + ".sig");
    }
    o_.Published(packages_);
  }

  void LayOutSuite() {
    Heading("lay out a suite installation at " + s_.suite);
    RemoveTree(s_.suite);
    const std::string programFolder = s_.suite + kProgramFolder;
    MakeFolders(programFolder);
    MakeFolders(s_.suite + kUpgradeFolder);
    if (!CopyFileW(Widen(s_.client).c_str(), Widen(programFolder + FileNameOf(s_.client)).c_str(), FALSE))
      throw Failure("cannot copy " + s_.client);
    // An empty marker file is placed next to the client.
    WriteFileBytes(programFolder + pkgstatus::kSuiteMarkerFromProgramDir, "");
    // The data path file points at the suite's Data folder.
    WriteFileBytes(s_.suite + pkgstatus::kDataPathFile,
                   std::string(pkgstatus::kDataPathKey) + "=" + s_.suite + "Data\r\n");
    // What an administrator writes to point the client at another server, to have it trust only
    // indexes signed with the release key and, with a publisher, only programs signed by it.
    const std::string settings = programFolder + client::settings_keys::kSettingsFile;
    namespace keys = client::settings_keys;
    auto line = [](const char* key, const std::string& value) { return std::string(key) + "=" + value + "\r\n"; };
    // The publisher line is written only when a publisher was given.
    WriteFileBytes(settings, "[" + std::string(keys::kWebUpdateSection) + "]\r\n" +
                                 line(keys::kRootUrlKey, s_.rootUrl) + line(keys::kPublicKeyKey, publicKey_) +
                                 (s_.publisher.empty() ? std::string() : line(keys::kPublisherKey, s_.publisher)));
    SayTree(s_.suite, s_.suite + ":");
    SayFile(settings, client::settings_keys::kSettingsFile);
  }

  // Starts the client as the suite does and waits for its main window.
  HWND StartClient(guidriver::Process& client) {
    // The client gets the module and the installed build as arguments, and the program folder as
    // its working folder.
    const std::string arguments = std::string("/AGE=") + kModule + " /BLD=" + kInstalledBuild;
    const std::string program = kProgramFolder + FileNameOf(s_.client);
    Say("   start " + program + " " + arguments);
    if (!client.Start(s_.suite + program, arguments, s_.suite + kProgramFolder))
      throw Failure("cannot start the client");
    HWND main = WaitForWindow(client, client_texts::kFormCaption, kClientClass);
    o_.ClientShown(main);
    return main;
  }

  // Presses the search button and waits for the download page.
  Lists Search(guidriver::Process& client, HWND main, int round) {
    HWND search = ControlByPrefix(main, "Button", client_texts::kBtnVyhledat);
    if (!search) throw Failure("no search button in the client's window");
    Act("press " + Quoted(guidriver::WindowText(search)), [&] { return guidriver::Click(search); });
    HWND download = guidriver::FindControl(main, "Button", client_texts::kBtnDownload);
    const DWORD start = GetTickCount();
    // The search is over when the download button is visible. A message box, the end of the client
    // or the StepMs limit coming first fails the step.
    while (!download || !guidriver::Inspect(download).visible) {
      guidriver::MessageBoxInfo box;
      if (guidriver::ReadMessageBox(guidriver::FindTopLevel(client.Id(), "", "#32770"), box))
        throw Failure("the search ended in a " + Describe(box));
      if (!client.Running()) throw Failure("the client ended during the search");
      if (GetTickCount() - start >= StepMs()) throw Failure("the download page did not appear");
      Sleep(200);
    }
    const Lists lists = ReadLists(main);
    SayLists(lists);
    Shot(main, round == 1 ? "client-search" : "client-search-again");
    o_.Searched(round, lists);
    return lists;
  }

  void SearchAndDownload() {
    Heading("the suite starts the web update client for module " + std::string(kModule));
    guidriver::Process client;
    // Guard kills the client on every way out of this step, including a Failure thrown midway.
    Guard guard(client);
    HWND main = StartClient(client);
    Shot(main, "client-start");

    Heading("search the update server");
    Search(client, main, 1);

    Heading("download the ticked packages into " + kUpgradeFolder);
    Act("press " + Quoted(client_texts::kBtnDownload),
        [&] { return guidriver::Click(guidriver::FindControl(main, "Button", client_texts::kBtnDownload)); });
    const guidriver::MessageBoxInfo box = WaitForBox(client, client_texts::kDownloadDone);
    Shot(box.hwnd, "client-download-done");
    AnswerOk(client, box);
    SayTree(s_.suite + kUpgradeFolder, kUpgradeFolder + ":");
    for (const Package& p : packages_) {
      const std::string status = pkgstatus::StatusFilePath(s_.suite + kUpgradeFolder, p.name);
      // Status files are shown only for the packages that have one.
      if (Exists(status)) SayFile(status, pkgstatus::StatusFilePath(kUpgradeFolder, p.name));
    }
    o_.Downloaded(box.text);
  }

  void InstallAll() {
    for (const Package& p : packages_) {
      const std::string folder = pkgstatus::PackageFolder(s_.suite + kUpgradeFolder, p.name);
      const std::string program = pkgstatus::PackageProgramName(p.name);
      // The packages the download finished, whoever ticked them.
      if (IniValue(pkgstatus::StatusFilePath(s_.suite + kUpgradeFolder, p.name), pkgstatus::kStatusSection,
                   pkgstatus::kDownloadKey) != "1")
        continue;
      Heading("run " + pkgstatus::PackageFolder(kUpgradeFolder, p.name) + program + " and install");
      guidriver::Process setup;
      Guard guard(setup);
      if (!setup.Start(folder + program, "", folder)) throw Failure("cannot start " + program);
      HWND form = WaitForWindow(setup, installer_texts::kCaption, kInstallerClass);
      HWND target = nullptr;
      for (const auto& c : guidriver::ListControls(form)) {
        if (c.className == "Static" && !c.text.empty() && c.visible) Say("   label: " + c.text);
        // The first Edit control is taken as the target folder box.
        if (c.className == "Edit" && !target) target = c.hwnd;
      }
      if (!target) throw Failure("no target folder box in the installer's window");
      const std::string proposed = guidriver::WindowText(target);
      Say("   proposed target: " + proposed);
      o_.InstallerShown(p, proposed);
      Shot(form, "install-" + p.name);
      const std::string programFolder = s_.suite + kProgramFolder;
      // The target is typed only when the proposal differs from the suite's program folder.
      if (proposed != programFolder)
        Act("type the target " + programFolder, [&] { return guidriver::SetEditText(target, programFolder); });
      Act("press " + Quoted(installer_texts::kInstall),
          [&] { return guidriver::Click(guidriver::FindControl(form, "Button", installer_texts::kInstall)); });
      const guidriver::MessageBoxInfo box = WaitForBox(setup, installer_texts::kCompleted);
      Shot(box.hwnd, "install-" + p.name + "-done");
      AnswerOk(setup, box);
      o_.Installed(p, box.text);
    }
  }

  void SearchAgain() {
    Heading("search again: the downloaded packages are listed as downloaded");
    guidriver::Process client;
    Guard guard(client);
    HWND main = StartClient(client);
    Search(client, main, 2);
    // The window is closed with WM_CLOSE, and the client must then end with exit code 0.
    Act("close the window", [&] { return PostMessageW(main, WM_CLOSE, 0, 0) != FALSE; });
    WaitForEnd(client);
  }

  void Report() {
    Heading("what was installed");
    SayTree(s_.suite + kProgramFolder, kProgramFolder + ":");
    Say("");
    Say("   installation logs:");
    for (const auto& [file, size] : ListTree(s_.suite + kUpgradeFolder))
      if (file.find('\\') == std::string::npos) SayFile(s_.suite + kUpgradeFolder + file, kUpgradeFolder + file);
    o_.Finished();
  }

  // Ends a program the road started when the walk leaves its step early.
  class Guard {
   public:
    explicit Guard(guidriver::Process& process) : process_(process) {}
    // Kill runs on every exit from the scope, including the normal one after the program has
    // already ended.
    ~Guard() { process_.Kill(); }

   private:
    guidriver::Process& process_;
  };

  const Setup& s_;
  const std::vector<Package>& packages_;
  Observer& o_;
  std::string publicKey_;  // the signing key's public half, made for this road; the client's setting
  int step_ = 0;
  int shot_ = 0;
};

}  // namespace

std::vector<Package> SamplePackages(const std::string& clientExe) {
  const std::string client = ReadFileText(clientExe);
  // A Windows executable starts with "MZ"; anything else stops the walk here.
  if (client.rfind("MZ", 0) != 0) throw Failure("no client program at " + clientExe);
  const std::string wage = "Kelm - Wage";
  const std::string clientIndex = pkgstatus::kClientIndexName;
  const std::string wageIndex = pkgstatus::ModuleIndexName(kModule);
  const std::string clientFile = FileNameOf(clientExe);
  // Four packages: one for the client under the client index and three for the wage module, which
  // share the module's index. Each package name is its index followed by a build number.
  return {
      {clientIndex + "2201", clientIndex, "2.2.0.1", "Kelm - ZorvoWebUpdate", "upgrade září 2013", "2.2.0.1",
       clientFile + "=", 0, true,
       {{clientFile, client, clientFile}}},
      {wageIndex + "2202", wageIndex, "2.2.0.2", wage, "upgrade říjen 2013", "2.2.0.2",
       "WageCalc.txt=;*.frm=Wage", 0, true,
       {{"WageCalc.txt", "Výpočet mezd, build 2.2.0.2\r\n", "WageCalc.txt"},
        {"Forms\\Payslip.frm", "Výplatní páska\r\n" + NoisyText(400, 7), "Wage\\Forms\\Payslip.frm"}}},
      {wageIndex + "2203", wageIndex, "2.2.0.3", wage, "upgrade listopad 2013", "2.2.0.3",
       "WageReport.txt=;Help/Wage.hlp=Docs", 700, true,
       {{"WageReport.txt", NoisyText(2500, 11), "WageReport.txt"},
        {"Help\\Wage.hlp", "Nápověda k mzdám\r\n" + NoisyText(300, 13), "Docs\\Help\\Wage.hlp"}}},
      {wageIndex + "2200", wageIndex, "2.2.0.0", wage, "upgrade srpen 2013", "2.2.0.0",
       "WageCalc.txt=", 0, false,
       {{"WageCalc.txt", "Výpočet mezd, build 2.2.0.0\r\n", "WageCalc.txt"}}},
  };
}

std::string IndexFolder(const Setup& setup) { return ServedFolder(setup, pkgstatus::kServerUpgradeFolder); }

std::string IndexFileName(const std::string& index) {
  std::string name = index;
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return name + ".ini";
}

std::string ReadFileText(const std::string& path) {
  // Write sharing lets a file that a running program still holds open be read.
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
  // A file that cannot be opened reads as the text "<missing>", which the transcript then shows.
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  LARGE_INTEGER size{};
  GetFileSizeEx(h, &size);
  std::string content(static_cast<size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  if (!content.empty()) ReadFile(h, content.data(), static_cast<DWORD>(content.size()), &got, nullptr);
  CloseHandle(h);
  // The content shrinks to the bytes actually read.
  content.resize(got);
  return content;
}

bool Exists(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string IniValue(const std::string& file, const std::string& section, const std::string& key) {
  wchar_t value[512] = {};
  // A missing file, section or key reads as empty, and values are cut to 511 characters.
  GetPrivateProfileStringW(Widen(section).c_str(), Widen(key).c_str(), L"", value, 512, Widen(file).c_str());
  return Narrow(value);
}

std::vector<std::string> IniKeys(const std::string& file, const std::string& section) {
  std::vector<wchar_t> buffer(8192);
  // With a null key name the API returns every key of the section, each ended by NUL. The loop
  // walks them until length or an empty name.
  const DWORD length = GetPrivateProfileStringW(Widen(section).c_str(), nullptr, L"", buffer.data(),
                                                static_cast<DWORD>(buffer.size()), Widen(file).c_str());
  std::vector<std::string> keys;
  for (DWORD at = 0; at < length && buffer[at];) {
    const std::wstring key(buffer.data() + at);
    keys.push_back(Narrow(key));
    at += static_cast<DWORD>(key.size()) + 1;
  }
  return keys;
}

void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAW found;
  // folder must end with a backslash, because names are appended to it directly.
  HANDLE search = FindFirstFileW(Widen(folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = Narrow(found.cFileName);
      if (name == "." || name == "..") continue;
      const std::string path = folder + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path + "\\");
      } else {
        // Read-only files are made normal first, because DeleteFileW refuses them.
        SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Widen(path).c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(Widen(folder).c_str());
  // A folder that was never there passes, since only one that still exists after removal is a
  // failure.
  if (Exists(folder)) throw Failure("cannot empty the folder " + folder);
}

void Walk(const Setup& setup, const std::vector<Package>& packages, Observer& observer) {
  Walker(setup, packages, observer).Run();
}

}  // namespace road
