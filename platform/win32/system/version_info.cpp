/*
 * Loads a file's version resource into data_ and answers queries against it: the language and code
 * page pairs listed under Translation, and named strings within a StringFileInfo block. Load
 * clears data_ first, so after any failure the queries return empty or false.
 */
#include <windows.h>

#include "platform/version_info.h"
#include "platform/win32/system/wide.h"

namespace platform {

bool VersionResource::Load(const std::string& path) {
  data_.clear();
  std::wstring wide = win32::Widen(path);
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
  if (size == 0) return false;
  data_.resize(size);
  if (!GetFileVersionInfoW(wide.c_str(), 0, size, data_.data())) {
    data_.clear();
    return false;
  }
  return true;
}

std::vector<uint32_t> VersionResource::Translations() const {
  std::vector<uint32_t> result;
  if (data_.empty()) return result;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length) || !value) return result;
  const auto* pairs = static_cast<const WORD*>(value);
  // Each entry is two WORDs, language low and code page high; a length of 6 bytes gives three
  // words and one entry, the odd word ignored.
  for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) result.push_back(pairs[i] | (DWORD{pairs[i + 1]} << 16));
  return result;
}

bool VersionResource::QueryString(const std::string& block, const std::string& name, std::string& value) const {
  if (data_.empty()) return false;
  std::wstring query = win32::Widen("\\StringFileInfo\\" + block + "\\" + name);
  void* text = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data_.data(), query.c_str(), &text, &length) || !text) return false;
  const auto* chars = static_cast<const wchar_t*>(text);
  size_t n = 0;
  while (n < length && chars[n] != 0) ++n;
  value = win32::Narrow(chars, n);
  return true;
}

}  // namespace platform
