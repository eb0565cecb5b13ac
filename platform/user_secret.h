#pragma once
// Secrets kept for the current user, such as a password in a settings file, never in clear text.
// Windows: DPAPI (CryptProtectData), bound to the Windows user's logon. Natively (tests, tools): AES-256-GCM
// with a random key in a file that only the user can read, $XDG_CONFIG_HOME (or ~/.config) /zorvo/user.key.
#include <string>
#include <string_view>

namespace platform {

// False with the system's text in error when the secret cannot be sealed.
bool ProtectForUser(std::string_view secret, std::string& sealed, std::string& error);
// False when the sealed bytes are not this user's or were changed.
bool UnprotectForUser(std::string_view sealed, std::string& secret, std::string& error);

}  // namespace platform
