/*
 * Runs the sign command on a file and waits for its exit code. When ntdll exports wine_get_version
 * and __wine_unix_spawnvp, the file's Windows path is turned into a host path and the command is
 * spawned as a host program. Otherwise the program is started with CreateProcessW from a command
 * line built by WindowsCommandLine. A failed start or an exit code other than 0 returns false,
 * with the reason in error.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/system/wide.h"
#include "tools/pkgtool/sign_command.h"

namespace pkgtool {
namespace {

// Wine's own entry points (in its ntdll and kernel32) for running a program of the host system and
// waiting for its exit code; a host program started through CreateProcess gives no process handle.
using HostSpawn = LONG(WINAPI*)(char* const argv[], int wait);
using HostPath = char*(CDECL*)(LPCWSTR dosName);

bool RunOnHost(const std::string& command, const std::string& file, HostSpawn spawn, std::string& error) {
  auto hostPath = reinterpret_cast<HostPath>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  // The returned name lives on the process heap; it is freed once SignCommandArguments has copied
  // it into the argument strings.
  char* path = hostPath ? hostPath(platform::win32::Widen(file).c_str()) : nullptr;
  if (!path) {
    error = "no host path for \"" + file + "\"";
    return false;
  }
  std::vector<std::string> arguments = SignCommandArguments(command, path);
  HeapFree(GetProcessHeap(), 0, path);
  std::vector<char*> argv;
  // argv points into the strings of arguments, which live until spawn returns, and the null entry
  // ends the list.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const LONG status = spawn(argv.data(), TRUE);
  if (status == 0) return true;
  error = "the sign command \"" + arguments.front() + "\" failed (exit code " + std::to_string(status) + ")";
  return false;
}

}  // namespace

bool RunSignCommand(const std::string& command, const std::string& file, std::string& error) {
  // This is checked up front, so both branches below can read arguments.front().
  if (SignCommandArguments(command, file).empty()) {
    error = std::string("the sign command needs a program and ") + kFilePlaceholder;
    return false;
  }
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (GetProcAddress(ntdll, "wine_get_version"))
    if (auto spawn = reinterpret_cast<HostSpawn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "__wine_unix_spawnvp"))))
      return RunOnHost(command, file, spawn, error);

  const std::vector<std::string> arguments = SignCommandArguments(command, file);
  // CreateProcessW may write into its command line, so it gets the modifiable buffer of a wstring.
  std::wstring line = platform::win32::Widen(WindowsCommandLine(arguments));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    error = "cannot start the sign command \"" + arguments.front() + "\": " + platform::win32::LastSystemError().text;
    return false;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  // Starting at 1 makes a failed GetExitCodeProcess count as a failed run.
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (code == 0) return true;
  error = "the sign command \"" + arguments.front() + "\" failed (exit code " + std::to_string(code) + ")";
  return false;
}

}  // namespace pkgtool
