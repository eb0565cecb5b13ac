#include "platform/process.h"

#include <windows.h>

#include "platform/win32/system/wide.h"

namespace platform {

std::string CommandLineText() { return win32::Narrow(GetCommandLineW()); }

NamedMutex::~NamedMutex() {
  if (handle_) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool NamedMutex::Create(const std::string& name) {
  HANDLE handle = CreateMutexW(nullptr, TRUE, win32::Widen(name).c_str());
  alreadyExisted_ = handle && GetLastError() == ERROR_ALREADY_EXISTS;
  owned_ = handle && !alreadyExisted_;
  handle_ = reinterpret_cast<intptr_t>(handle);
  return handle != nullptr;
}

bool NamedMutex::Release() {
  if (!handle_) return false;
  owned_ = false;
  return ReleaseMutex(reinterpret_cast<HANDLE>(handle_)) != FALSE;
}

uint32_t RegisterMessage(const std::string& name) { return RegisterWindowMessageW(win32::Widen(name).c_str()); }

bool BroadcastPost(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return PostMessageW(HWND_BROADCAST, message, wParam, lParam) != FALSE;
}

void AllowAnyProcessToForeground() { AllowSetForegroundWindow(ASFW_ANY); }

}  // namespace platform
