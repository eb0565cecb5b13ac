/*
 * Rewrites an executable's resources through the Win32 resource update calls. ReadResources loads
 * the file as data and walks types, names and languages through nested callbacks, copying each
 * resource's bytes. UpdateInstallerResources merges the requested string ids into their string
 * blocks, opens the file with its existing resources deleted, and adds back each read resource
 * except replaced Czech string blocks and any "ZIP" resource. It then adds the merged blocks and
 * the optional archive, and discards everything unless every add succeeds.
 */
#include "tools/pkgtool/resource_update.h"

#include <windows.h>

#include <exception>
#include <vector>

#include "platform/win32/system/wide.h"

namespace pkgtool {
namespace {

// Only string blocks in this language are merged, and the new blocks and archive are written in
// it.
constexpr WORD kCzech = MAKELANGID(LANG_CZECH, SUBLANG_DEFAULT);

std::string LastErrorText(const std::string& what) { return what + ": " + platform::win32::LastSystemError().text; }

// A resource type or name: an integer id or a text.
struct ResourceId {
  WORD id = 0;
  std::wstring text;
  // Values below 0x10000 are integer ids; text is copied so the id outlives the enumeration that
  // supplied the pointer.
  explicit ResourceId(LPCWSTR value) {
    if (IS_INTRESOURCE(value))
      id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(value));
    else
      text = value;
  }
  LPCWSTR Get() const { return text.empty() ? MAKEINTRESOURCEW(id) : text.c_str(); }
  bool Is(LPCWSTR other) const {
    // Names compare case-insensitively; an integer id matches only an id, never a text.
    return IS_INTRESOURCE(other) ? text.empty() && id == reinterpret_cast<ULONG_PTR>(other) : lstrcmpiW(text.c_str(), other) == 0;
  }
};

struct Resource {
  ResourceId type, name;
  WORD language;
  std::string data;
};

struct Collector {
  HMODULE module;
  std::vector<Resource>* out;
  // What a callback threw stops the enumeration here and is thrown again once it has returned: it may
  // not unwind through the system's frames.
  std::exception_ptr failure;
};

BOOL CALLBACK OnLanguage(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR param) {
  auto* collector = reinterpret_cast<Collector*>(param);
  try {
    HRSRC found = FindResourceExW(module, type, name, language);
    // A resource that cannot be found or loaded is skipped without error.
    const char* bytes = found ? static_cast<const char*>(LockResource(LoadResource(module, found))) : nullptr;
    if (bytes)
      collector->out->push_back({ResourceId(type), ResourceId(name), language, std::string(bytes, SizeofResource(module, found))});
    return TRUE;
  } catch (...) {
    collector->failure = std::current_exception();
    return FALSE;
  }
}
// Returning FALSE after OnLanguage records a failure stops the walk at every level.
BOOL CALLBACK OnName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) noexcept {
  EnumResourceLanguagesW(module, type, name, OnLanguage, param);
  return !reinterpret_cast<Collector*>(param)->failure;
}
BOOL CALLBACK OnType(HMODULE module, LPWSTR type, LONG_PTR param) noexcept {
  EnumResourceNamesW(module, type, OnName, param);
  return !reinterpret_cast<Collector*>(param)->failure;
}

// Every resource of the program file, with its bytes.
bool ReadResources(const std::string& exePath, std::vector<Resource>& resources, std::string& error) {
  HMODULE module = LoadLibraryExW(platform::win32::Widen(exePath).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    error = LastErrorText("cannot read the resources of " + exePath);
    return false;
  }
  Collector collector{module, &resources, nullptr};
  EnumResourceTypesW(module, OnType, reinterpret_cast<LONG_PTR>(&collector));
  FreeLibrary(module);
  // The module is freed before rethrowing; the collected bytes were already copied into strings.
  if (collector.failure) std::rethrow_exception(collector.failure);
  return true;
}

// The 16 strings of a string block as the file holds them (block b holds ids (b-1)*16 ... +15).
std::vector<std::wstring> ParseStringBlock(const std::string& data) {
  // Each entry is a length word followed by that many UTF-16 units with no terminator; data cut
  // short leaves the remaining strings empty.
  std::vector<std::wstring> strings(16);
  const auto* words = reinterpret_cast<const WCHAR*>(data.data());
  const size_t count = data.size() / sizeof(WCHAR);
  size_t at = 0;
  for (int i = 0; i < 16 && at < count; ++i) {
    // For example, words 2,'h','i',0 give "hi" and then "".
    const size_t length = words[at++];
    if (at + length > count) break;
    strings[i].assign(words + at, length);
    at += length;
  }
  return strings;
}

std::string StringBlockData(const std::vector<std::wstring>& strings) {
  std::vector<WCHAR> words;
  for (const std::wstring& text : strings) {
    words.push_back(static_cast<WCHAR>(text.size()));
    words.insert(words.end(), text.begin(), text.end());
  }
  return std::string(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(WCHAR));
}

}  // namespace

bool UpdateInstallerResources(const std::string& exePath, const std::map<int, std::string>& strings,
                              const std::string* archive, std::string& error) {
  std::vector<Resource> resources;
  if (!ReadResources(exePath, resources, error)) return false;

  // The program's resources are written anew: its own ones as they were, the configuration's string
  // blocks and archive replaced (a package in parts carries no archive). Deleting a single resource is
  // not reliable under Wine, writing all of them is.
  std::map<int, std::vector<std::wstring>> blocks;
  // An id falls in block id/16+1 at slot id%16; for example, 10001 is block 626, slot 1. This pass
  // only creates the blocks that are needed.
  for (const auto& [id, text] : strings) blocks[id / 16 + 1];
  // Existing text is loaded only for blocks that will be replaced, so their other entries survive.
  for (const Resource& r : resources)
    if (r.type.Is(RT_STRING) && r.name.text.empty() && r.language == kCzech && blocks.count(r.name.id))
      blocks[r.name.id] = ParseStringBlock(r.data);
  // A block the file did not have starts as 16 empty strings.
  for (auto& [block, texts] : blocks) texts.resize(16);
  for (const auto& [id, text] : strings) blocks[id / 16 + 1][id % 16] = platform::win32::Widen(text);

  // TRUE deletes every existing resource, so everything to keep must be added back below.
  HANDLE update = BeginUpdateResourceW(platform::win32::Widen(exePath).c_str(), TRUE);
  if (!update) {
    error = LastErrorText("BeginUpdateResource " + exePath);
    return false;
  }
  auto add = [&](LPCWSTR type, LPCWSTR name, WORD language, const std::string& data) {
    return UpdateResourceW(update, type, name, language, const_cast<char*>(data.data()), static_cast<DWORD>(data.size())) != FALSE;
  };
  bool ok = true;
  for (const Resource& r : resources) {
    const bool replacedBlock = r.type.Is(RT_STRING) && r.name.text.empty() && r.language == kCzech && blocks.count(r.name.id);
    // The old archive is always dropped; the new one, if any, is added below.
    if (replacedBlock || r.type.Is(L"ZIP")) continue;
    // The short-circuit stops adding after the first failure, so the error text comes from the
    // call that failed.
    ok = ok && add(r.type.Get(), r.name.Get(), r.language, r.data);
  }
  for (const auto& [block, texts] : blocks) ok = ok && add(RT_STRING, MAKEINTRESOURCEW(block), kCzech, StringBlockData(texts));
  if (archive) ok = ok && add(L"ZIP", MAKEINTRESOURCEW(1), kCzech, *archive);
  if (!ok) {
    error = LastErrorText("UpdateResource " + exePath);
    // TRUE discards all pending updates and leaves the file unchanged.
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
