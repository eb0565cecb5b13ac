#include "tools/pkgtool/resource_update.h"

#include <windows.h>

#include <vector>

#include "platform/win32/system/wide.h"

namespace pkgtool {
namespace {

constexpr WORD kCzech = MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT);

std::string LastErrorText(const std::string& what) { return what + ": " + platform::win32::LastSystemError().text; }

// The 16 strings of a string block (ids (block-1)*16 ... +15) as the file holds them.
std::vector<std::wstring> ReadStringBlock(const std::string& exePath, int block) {
  std::vector<std::wstring> strings(16);
  HMODULE module = LoadLibraryExW(platform::win32::Widen(exePath).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return strings;
  if (HRSRC found = FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW(block), kCzech)) {
    const auto* data = static_cast<const WCHAR*>(LockResource(LoadResource(module, found)));
    const size_t words = SizeofResource(module, found) / sizeof(WCHAR);
    size_t at = 0;
    for (int i = 0; i < 16 && data && at < words; ++i) {
      const size_t length = data[at++];
      if (at + length > words) break;
      strings[i].assign(data + at, length);
      at += length;
    }
  }
  FreeLibrary(module);
  return strings;
}

}  // namespace

bool UpdateInstallerResources(const std::string& exePath, const std::map<int, std::string>& strings,
                              const std::string* archive, std::string& error) {
  std::map<int, std::vector<std::wstring>> blocks;
  for (const auto& [id, text] : strings) {
    const int block = id / 16 + 1;
    if (!blocks.count(block)) blocks[block] = ReadStringBlock(exePath, block);
    blocks[block][id % 16] = platform::win32::Widen(text);
  }
  HANDLE update = BeginUpdateResourceW(platform::win32::Widen(exePath).c_str(), FALSE);
  if (!update) {
    error = LastErrorText("BeginUpdateResource " + exePath);
    return false;
  }
  bool ok = true;
  for (const auto& [block, texts] : blocks) {
    std::vector<WCHAR> data;
    for (const std::wstring& text : texts) {
      data.push_back(static_cast<WCHAR>(text.size()));
      data.insert(data.end(), text.begin(), text.end());
    }
    ok = ok && UpdateResourceW(update, RT_STRING, MAKEINTRESOURCEW(block), kCzech, data.data(),
                               static_cast<DWORD>(data.size() * sizeof(WCHAR)));
  }
  if (ok && archive)
    ok = UpdateResourceW(update, L"ZIP", MAKEINTRESOURCEW(1), kCzech, const_cast<char*>(archive->data()),
                         static_cast<DWORD>(archive->size()));
  else if (ok)
    ok = UpdateResourceW(update, L"ZIP", MAKEINTRESOURCEW(1), kCzech, nullptr, 0);
  if (!ok) {
    error = LastErrorText("UpdateResource " + exePath);
    EndUpdateResourceW(update, TRUE);
    return false;
  }
  if (!EndUpdateResourceW(update, FALSE)) {
    error = LastErrorText("EndUpdateResource " + exePath);
    return false;
  }
  return true;
}

}  // namespace pkgtool
