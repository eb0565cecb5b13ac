/*
 * Replaces the current user's default connection settings in the registry for a test and restores
 * them afterwards. The constructor opens or creates the key and saves any old binary value. Set
 * overwrites that value, and the destructor writes the saved bytes back or deletes the value when
 * there was none.
 */
#include "tests/support/internet_settings.h"

namespace test {
namespace {

constexpr const wchar_t* kPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr const wchar_t* kValue = L"DefaultConnectionSettings";

}  // namespace

InternetSettings::InternetSettings() {
  RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
  DWORD size = 0;
  // A first query with no buffer only reports the size, which sizes old_ for the second query that
  // fills it.
  hadOld_ = RegQueryValueExW(key_, kValue, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS;
  old_.resize(size);
  if (hadOld_) RegQueryValueExW(key_, kValue, nullptr, nullptr, old_.data(), &size);
}

InternetSettings::~InternetSettings() {
  if (hadOld_)
    RegSetValueExW(key_, kValue, 0, REG_BINARY, old_.data(), static_cast<DWORD>(old_.size()));
  else
    RegDeleteValueW(key_, kValue);
  RegCloseKey(key_);
}

bool InternetSettings::Set(const std::string& proxy, const std::string& bypass, const std::string& scriptUrl,
                           bool detect) {
  std::string blob;
  auto dword = [&blob](DWORD v) { blob.append(reinterpret_cast<const char*>(&v), 4); };
  // Each text is written as a four-byte length followed by its bytes, with no terminator.
  auto text = [&blob, &dword](const std::string& value) {
    dword(static_cast<DWORD>(value.size()));
    blob += value;
  };
  dword(0x46);
  dword(1);
  // Flags: direct always, 2 a static proxy, 4 a script, 8 automatic detection.
  dword(1 | (proxy.empty() ? 0 : 2) | (scriptUrl.empty() ? 0 : 4) | (detect ? 8 : 0));
  text(proxy);
  text(bypass);
  text(scriptUrl);
  blob.append(32, '\0');
  return RegSetValueExW(key_, kValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                        static_cast<DWORD>(blob.size())) == ERROR_SUCCESS;
}

}  // namespace test
