/*
 * Seals and unseals bytes with the Windows data protection API for the current user, with prompts
 * forbidden (CRYPTPROTECT_UI_FORBIDDEN) so a call fails rather than showing UI. On failure each
 * returns false with the system's error text.
 */
#include "platform/user_secret.h"

#include <windows.h>
#include <wincrypt.h>

#include "platform/win32/system/wide.h"

namespace platform {
namespace {

DATA_BLOB BlobOf(std::string_view bytes) {
  DATA_BLOB blob;
  blob.cbData = static_cast<DWORD>(bytes.size());
  // The API's input pointer is non-const, hence the cast.
  blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
  return blob;
}

}  // namespace

bool ProtectForUser(std::string_view secret, std::string& sealed, std::string& error) {
  DATA_BLOB in = BlobOf(secret), out = {};
  if (!CryptProtectData(&in, L"ZorvoWebUpdate", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return error = win32::LastSystemError().text, false;
  sealed.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return true;
}

bool UnprotectForUser(std::string_view sealed, std::string& secret, std::string& error) {
  DATA_BLOB in = BlobOf(sealed), out = {};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return error = win32::LastSystemError().text, false;
  secret.assign(reinterpret_cast<char*>(out.pbData), out.cbData);
  // The plain secret is wiped from the system's buffer before that buffer is freed.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}

}  // namespace platform
