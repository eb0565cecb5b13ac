#include "net/proxy_rules.h"

#include <vector>

#include "platform/text.h"

namespace net {
namespace {

std::vector<std::string> Entries(const std::string& list) {
  std::vector<std::string> entries;
  std::string current;
  for (char c : list + ";") {
    if (c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!current.empty()) entries.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return entries;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// '*' stands for any run of characters; letters compare without regard to case.
bool Matches(const std::string& pattern, const std::string& text) {
  size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && Lower(pattern[p]) == Lower(text[t])) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool Bypassed(const std::string& bypassList, const Url& url) {
  for (const std::string& entry : Entries(bypassList)) {
    if (platform::SameTextAscii(entry, "<local>")) {
      if (url.host.find('.') == std::string::npos && url.host.find(':') == std::string::npos) return true;
    } else if (Matches(entry, url.host) || Matches(entry, url.host + ":" + std::to_string(url.port))) {
      return true;
    }
  }
  return false;
}

// "host", "host:port" or "scheme://host:port" as a proxy; the port is 80 when none is given.
bool ParseProxy(std::string text, ProxyChoice& choice) {
  const size_t scheme = text.find("://");
  if (scheme != std::string::npos) text = text.substr(scheme + 3);
  text = text.substr(0, text.find('/'));
  choice.port = 80;
  const size_t bracket = text.rfind(']');
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    int port = 0;
    if (!platform::TryParseInt(text.substr(colon + 1), port) || port < 1 || port > 65535) return false;
    choice.port = port;
    text = text.substr(0, colon);
  }
  if (text.size() > 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  choice.host = text;
  return !text.empty();
}

}  // namespace

ProxyChoice ChooseProxy(const std::string& proxyList, const std::string& bypassList, const Url& url) {
  ProxyChoice none;
  if (Bypassed(bypassList, url)) return none;
  const std::string wanted = url.secure ? "https=" : "http=";
  std::string forAll, forScheme;
  for (const std::string& entry : Entries(proxyList)) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      if (forAll.empty()) forAll = entry;
    } else if (forScheme.empty() && platform::SameTextAscii(entry.substr(0, equals + 1), wanted)) {
      forScheme = entry.substr(equals + 1);
    }
  }
  ProxyChoice choice;
  const std::string& chosen = forScheme.empty() ? forAll : forScheme;
  if (chosen.empty() || !ParseProxy(chosen, choice)) return none;
  return choice;
}

}  // namespace net
