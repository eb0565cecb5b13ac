// Any bytes as an existing server index: the packaging tool enters a package, and the client must then
// find it listed with the build and part count just written, whatever the file held before.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/index_file.h"
#include "platform/text.h"
#include "tools/pkgtool/server_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the package's name case and its part count.
  const std::string package = data[0] & 0x10 ? "upgkelmwage2203" : "UpgKelmwage2203";
  const int parts = data[0] % 10;
  const std::string current = platform::AnsiToUtf8(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  const std::string updated = pkgtool::UpdateServerIndex(current, package, "2.2.0.3", parts);

  client::IndexFile index;
  index.SetText(platform::Utf8ToAnsi(updated));
  bool listed = false;
  for (const std::string& line : index.SectionLines("UPGRADE")) listed = listed || platform::SameTextAscii(line, package);
  const std::string build = index.ReadString(package, "Build", "");
  const int count = index.ReadInteger(package, "PocetPriloh", -1);
  if (!listed || build != "2.2.0.3" || count != parts) {
    std::fprintf(stderr, "listed %d, Build \"%s\", PocetPriloh %d\n--\n%s--\n", listed, build.c_str(), count,
                 updated.c_str());
    std::abort();
  }
  return 0;
}
