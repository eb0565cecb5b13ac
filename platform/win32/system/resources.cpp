/*
 * Reads resources built into the program's own executable module (GetModuleHandleW(nullptr)): a
 * string-table entry as UTF-8, or the raw bytes of a resource of a named type, each returning
 * false when the resource is missing.
 */
#include "platform/resources.h"

#include <windows.h>

#include "platform/win32/system/wide.h"

namespace platform {

bool LoadResourceString(int id, std::string& text) {
  // With a zero length LoadStringW hands out a pointer into the resource itself.
  const wchar_t* resource = nullptr;
  int length = LoadStringW(GetModuleHandleW(nullptr), static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&resource), 0);
  if (length <= 0 || !resource) return false;
  // Resource strings are not zero-terminated, so the returned length bounds the copy.
  text = win32::Narrow(resource, static_cast<size_t>(length));
  return true;
}

bool LoadResourceData(const std::string& type, int id, std::string& bytes) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), win32::Widen(type).c_str());
  if (!found) return false;
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return false;
  bytes.assign(static_cast<const char*>(data), SizeofResource(module, found));
  return true;
}

}  // namespace platform
