/*
 * Builds the finished sentences for status and error reports by concatenating the caller's
 * arguments into fixed text. The arguments are inserted unchanged, without escaping or shortening.
 * Fixed texts are constants, and texts that depend on a host, port, count or detail are functions
 * returning a new std::string.
 */
#include "net/messages.h"

namespace net::messages {

std::string Resolving(const std::string& host) { return "Resolving hostname " + host + "."; }
std::string Connecting(const std::string& address, int port) {
  return "Connecting to " + address + " port " + std::to_string(port) + ".";
}
// Constants are plain string literals that live for the whole program, so callers may keep the
// pointers.
const char* const kConnected = "Connected.";
const char* const kDisconnecting = "Disconnecting.";
const char* const kDisconnected = "Disconnected.";
// Takes the byte offset at which a transfer resumes.
std::string Resuming(long long position) { return "Resuming at byte " + std::to_string(position) + "."; }

// The URL is quoted as given, so quotes inside it appear unescaped.
std::string InvalidUrl(const std::string& url) {
  return "Invalid address \"" + url + "\"; only http:// and https:// addresses are supported.";
}
const char* const kBusy = "Another transfer is running.";
std::string ResolveFailed(const std::string& host, const std::string& detail) {
  return "Host name " + host + " could not be resolved (" + detail + ").";
}
std::string Refused(const std::string& host, int port) {
  return "Connection refused by " + host + " port " + std::to_string(port) + ".";
}
const char* const kReset = "Connection reset by the peer.";
// Takes an int count of seconds; TookTooLong below takes long long for the limit on the whole
// transfer.
std::string TimedOut(int seconds) {
  return "Timed out: no answer from the server for " + std::to_string(seconds) + " seconds.";
}
std::string TookTooLong(long long seconds) {
  return "Timed out: the transfer did not end within " + std::to_string(seconds) + " seconds.";
}
std::string Unreachable(const std::string& host) { return "Network or host " + host + " is unreachable."; }
// The numeric code comes first, then the detail, with no period added.
std::string SocketFailure(int code, const std::string& detail) {
  return "Socket error " + std::to_string(code) + ": " + detail;
}
const char* const kStopped = "Connection closed: the transfer was stopped.";
// Adds its own period, so a detail such as "invalid status line" yields "Malformed response from
// the server: invalid status line.".
std::string Malformed(const std::string& detail) { return "Malformed response from the server: " + detail + "."; }
std::string ClosedEarly(const std::string& detail) { return "Connection closed by the server: " + detail + "."; }
std::string TooManyRedirects(int limit) {
  return "Too many redirects (more than " + std::to_string(limit) + ").";
}
std::string BadRedirect(const std::string& location) {
  return "Redirect to an unsupported address \"" + location + "\".";
}
const char* const kSinkFailed = "The received data could not be stored.";
const char* const kOutOfMemory = "Out of memory.";
const char* const kUnexpected = "Unexpected failure of the HTTP client.";
// Ends with the status line and adds no period.
std::string TunnelRefused(const std::string& statusLine) {
  return "The proxy refused a tunnel to the server: " + statusLine;
}
std::string ProxyWantsCredentials(const std::string& proxy, const std::string& statusLine) {
  // The proxy texts from here on are in Czech and name the proxy host.
  return "Proxy server " + proxy + " vyžaduje přihlášení, ale v nastavení [Proxy] není uživatel a heslo (" +
         statusLine + ").";
}
std::string ProxyRefusedCredentials(const std::string& proxy, const std::string& statusLine) {
  return "Proxy server " + proxy + " odmítl uživatele a heslo z nastavení [Proxy] (" + statusLine + ").";
}
std::string ProxyRefusedLogon(const std::string& proxy, const std::string& scheme, const std::string& statusLine) {
  return "Proxy server " + proxy + " odmítl přihlášení uživatele Windows (" + scheme + ", " + statusLine + ").";
}
std::string ProxyLogonFailed(const std::string& proxy, const std::string& detail) {
  return "Přihlášení k proxy serveru " + proxy + " se nezdařilo: " + detail + ".";
}
// Starts with the status line and adds the proxy as a parenthesized remark, with no final period.
std::string RefusedThroughProxy(const std::string& statusLine, const std::string& proxy) {
  return statusLine + " (přes proxy server " + proxy + ", který mohl odmítnout uživatele a heslo z nastavení [Proxy])";
}

// The certificate and TLS texts below are in Czech; each puts the caller's detail in parentheses
// before the final period.
std::string CertificateUntrusted(const std::string& host, const std::string& detail) {
  return "Certifikát serveru " + host +
         " není důvěryhodný: není vydán žádnou důvěryhodnou certifikační autoritou (" + detail + ").";
}
std::string CertificateWrongName(const std::string& host, const std::string& detail) {
  return "Certifikát serveru nepatří ke jménu " + host + " (" + detail + ").";
}
std::string CertificateExpired(const std::string& host, const std::string& detail) {
  return "Certifikát serveru " + host + " je prošlý nebo ještě neplatí (" + detail + ").";
}
std::string TlsFailed(const std::string& host, const std::string& detail) {
  return "Zabezpečené spojení se serverem " + host + " se nepodařilo navázat (" + detail + ").";
}
std::string TlsBroken(const std::string& detail) { return "Chyba zabezpečeného spojení (" + detail + ")."; }

}  // namespace net::messages
