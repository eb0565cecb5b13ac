/*
 * Fails every logon start with a reason naming the package asked for; the native build has no
 * security packages.
 */
#include "platform/logon_handshake.h"

namespace platform {

std::unique_ptr<LogonHandshake> StartLogonHandshake(const std::string& package, const std::string&,
                                                    const LogonIdentity&, std::string& error) {
  error = "the " + package + " logon exists only on Windows";
  return nullptr;
}

}  // namespace platform
