#pragma once
// The texts the HTTP client reports: status texts for the window's status bar and error texts that the
// window shows after its own Czech message (English, but for the
// checks of an https:// server, which the user has to understand). Kept together so they can be read side by side.
#include <string>

namespace net::messages {

std::string Resolving(const std::string& host);
std::string Connecting(const std::string& address, int port);
extern const char* const kConnected;
extern const char* const kDisconnecting;
extern const char* const kDisconnected;
std::string Resuming(long long position);

std::string InvalidUrl(const std::string& url);
extern const char* const kBusy;
std::string ResolveFailed(const std::string& host, const std::string& detail);
std::string Refused(const std::string& host, int port);
extern const char* const kReset;
std::string TimedOut(int seconds);
std::string TookTooLong(long long seconds);
std::string Unreachable(const std::string& host);
std::string SocketFailure(int code, const std::string& detail);
extern const char* const kStopped;
std::string Malformed(const std::string& detail);
std::string ClosedEarly(const std::string& detail);
std::string TooManyRedirects(int limit);
std::string BadRedirect(const std::string& location);
extern const char* const kSinkFailed;
extern const char* const kOutOfMemory;
extern const char* const kUnexpected;
std::string TunnelRefused(const std::string& statusLine);
// The proxy answered 407, in Czech and naming the proxy: the administrator has to act on it.
std::string ProxyWantsCredentials(const std::string& proxy, const std::string& statusLine);
std::string ProxyRefusedCredentials(const std::string& proxy, const std::string& statusLine);
// The proxy refused the logon of the Windows user (NTLM or Negotiate, no user name in [Proxy]).
std::string ProxyRefusedLogon(const std::string& proxy, const std::string& scheme, const std::string& statusLine);
// The system could not make the logon that the proxy asks for.
std::string ProxyLogonFailed(const std::string& proxy, const std::string& detail);
std::string RefusedThroughProxy(const std::string& statusLine, const std::string& proxy);

// Failed checks of an https:// server, in Czech: the user decides what to do about them.
std::string CertificateUntrusted(const std::string& host, const std::string& detail);
std::string CertificateWrongName(const std::string& host, const std::string& detail);
std::string CertificateExpired(const std::string& host, const std::string& detail);
std::string TlsFailed(const std::string& host, const std::string& detail);
std::string TlsBroken(const std::string& detail);

}  // namespace net::messages
