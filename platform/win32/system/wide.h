#pragma once
// UTF-8 <-> UTF-16 at the Win32 boundary, and the system's text for an error number.
#include <windows.h>

#include <string>

#include "platform/files.h"

namespace platform::win32 {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& wide);
std::string Narrow(const wchar_t* wide, size_t length);
SystemError ErrorFromCode(DWORD code);
SystemError LastSystemError();

}  // namespace platform::win32
