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

// The ';'-separated parts of a list, blanks kept.
std::vector<std::string> Parts(const std::string& list) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t semicolon; (semicolon = list.find(';', at)) != std::string::npos; at = semicolon + 1)
    parts.push_back(list.substr(at, semicolon - at));
  parts.push_back(list.substr(at));
  return parts;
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

std::vector<ProxyChoice> ChooseProxies(const std::string& proxyList, const std::string& bypassList, const Url& url) {
  if (Bypassed(bypassList, url)) return {ProxyChoice()};
  const std::string wanted = url.secure ? "https=" : "http=";
  std::vector<ProxyChoice> forAll, forScheme;
  auto add = [](std::vector<ProxyChoice>& list, const ProxyChoice& choice) {
    for (const ProxyChoice& known : list)
      if (known.host == choice.host && known.port == choice.port) return;
    list.push_back(choice);
  };
  // A script's entry is a keyword and a proxy in one ';'-separated part ("PROXY a:1"); in Windows' form
  // every word is an entry of its own, so that a lone "proxy" is a host of that name.
  for (const std::string& part : Parts(proxyList)) {
    const std::vector<std::string> words = Entries(part);
    if (words.empty()) continue;
    const std::string& keyword = words[0];
    ProxyChoice choice;
    if (platform::SameTextAscii(keyword, "DIRECT") && words.size() == 1) {
      add(forAll, choice);
    } else if (words.size() == 2 && (platform::SameTextAscii(keyword, "PROXY") || platform::SameTextAscii(keyword, "HTTP"))) {
      if (ParseProxy(words[1], choice)) add(forAll, choice);
    } else if (words.size() == 2 &&
               (platform::SameTextAscii(keyword, "HTTPS") || platform::SameTextAscii(keyword.substr(0, 5), "SOCKS"))) {
      continue;  // a proxy over TLS or SOCKS, which this client does not speak
    } else {
      for (const std::string& entry : words) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
          if (ParseProxy(entry, choice)) add(forAll, choice);
        } else if (platform::SameTextAscii(entry.substr(0, equals + 1), wanted) &&
                   ParseProxy(entry.substr(equals + 1), choice)) {
          add(forScheme, choice);
        }
      }
    }
  }
  if (!forScheme.empty()) return forScheme;
  if (!forAll.empty()) return forAll;
  return {ProxyChoice()};
}

}  // namespace net
