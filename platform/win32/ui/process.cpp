/*
 * Wraps process-level services: the command line, a named mutex kept as a handle field, registered
 * and broadcast window messages, foreground permission and a restart with elevation.
 * NamedMutex::Create may be called again and closes any previous handle first. Release and Close
 * return false when no handle is held.
 */
#include "platform/process.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/win32/system/wide.h"

namespace platform {

std::string CommandLineText() { return win32::Narrow(GetCommandLineW()); }

NamedMutex::~NamedMutex() {
  if (handle_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool NamedMutex::Create(const std::string& name) {
  if (handle_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  name_ = name;
  HANDLE handle = CreateMutexW(nullptr, TRUE, win32::Widen(name).c_str());
  // The mutex is owned only when this call created it; an existing mutex opens unowned, which
  // alreadyExisted_ records.
  alreadyExisted_ = handle && GetLastError() == ERROR_ALREADY_EXISTS;
  owned_ = handle && !alreadyExisted_;
  handle_ = reinterpret_cast<intptr_t>(handle);
  return handle != nullptr;
}

bool NamedMutex::Release() {
  if (!handle_) return false;
  // owned_ is cleared even when ReleaseMutex fails.
  owned_ = false;
  return ReleaseMutex(reinterpret_cast<HANDLE>(handle_)) != FALSE;
}

bool NamedMutex::Close() {
  if (!handle_) return false;
  const bool released = Release();
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = 0;
  return released;
}

uint32_t RegisterMessage(const std::string& name) { return RegisterWindowMessageW(win32::Widen(name).c_str()); }

bool BroadcastPost(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostMessageW(HWND_BROADCAST, message, wParam, lParam) != FALSE;
}

void AllowAnyProcessToForeground() { AllowSetForegroundWindow(ASFW_ANY); }

bool CanRestartElevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const bool known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) != FALSE;
  CloseHandle(token);
  // A restart is offered only when the token query succeeds and the process is not elevated.
  return known && !elevation.TokenIsElevated;
}

bool RestartElevated(SystemError* error) {
  const std::wstring program = win32::Widen(ProgramFilePath());
  // The new process gets the same arguments and starting folder; the runas verb asks for
  // elevation.
  const std::wstring arguments = win32::Widen(ArgumentsText(CommandLineText()));
  const std::wstring folder = win32::Widen(CurrentFolder());
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The system's own error boxes stay away: the caller reports a failure in the program's words.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = GetActiveWindow();
  info.lpVerb = L"runas";
  info.lpFile = program.c_str();
  info.lpParameters = arguments.c_str();
  info.lpDirectory = folder.c_str();
  info.nShow = SW_SHOWNORMAL;
  // With SEE_MASK_NOASYNC the call returns after the launch; on failure the last error is kept for
  // LastSystemError.
  if (ShellExecuteExW(&info)) return true;
  if (error) *error = win32::LastSystemError();
  return false;
}

}  // namespace platform
