#include "client/server_url.h"

#include "platform/text.h"
#include "upgrade_layout/suite_names.h"

namespace client {
namespace {

// Modules whose files lie directly under the root URL; all others lie in the server's Upgrade folder.
constexpr const char* kRootModules[] = {"Cli", "StockLite", "WageLite"};

std::string FolderUrl(const std::string& rootUrl, const std::string& moduleCode) {
  bool atRoot = false;
  for (const char* module : kRootModules) atRoot = atRoot || platform::SameTextAscii(moduleCode, module);
  return rootUrl + (atRoot ? "" : pkgstatus::kServerUpgradeFolder);
}

}  // namespace

// The server's file names are the index's own bytes, so the request names a file by its ANSI bytes.
// Within the name, "%", "?" and "#" are characters of the file, not of the URL.
std::string ServerFileUrl(const std::string& rootUrl, const std::string& moduleCode, const std::string& fileName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = platform::Utf8ToAnsi(FolderUrl(rootUrl, moduleCode));
  for (char c : platform::Utf8ToAnsi(fileName)) {
    if (c == '%' || c == '?' || c == '#') {
      url += '%';
      url += kHex[static_cast<unsigned char>(c) >> 4];
      url += kHex[c & 15];
    } else {
      url += c;
    }
  }
  return url;
}

}  // namespace client
