#pragma once
// The client side of a challenge and response logon (NTLM or Negotiate) through the system's own security
// packages. Windows: SSPI (secur32.dll) with the credentials of the user who runs the program, or with a
// name and password given for it. Natively there are no such packages: every start fails with a reason.
#include <memory>
#include <string>

namespace platform {

class LogonHandshake {
 public:
  virtual ~LogonHandshake() = default;
  // The next token to send (binary). The first call takes an empty challenge; each later one the token
  // the server answered. more: the package waits for the server's answer to this token (NTLM's first);
  // else the token completes the logon. False with the reason in error when the package refuses.
  virtual bool Next(const std::string& challenge, std::string& token, bool& more, std::string& error) = 0;
};

struct LogonIdentity {
  std::string user;  // "DOMAIN\user", "user@domain" or "user"; empty: the user who runs the program
  std::string password;
};

// package: "NTLM" or "Negotiate"; target: the service the logon is for ("HTTP/host"). Null with the reason in
// error when the system has no such package or no credentials for it.
std::unique_ptr<LogonHandshake> StartLogonHandshake(const std::string& package, const std::string& target,
                                                    const LogonIdentity& identity, std::string& error);

}  // namespace platform
