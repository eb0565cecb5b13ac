// Any bytes as a program file: its version resource is found through the PE headers and the resource
// tree, and its translation table and strings are read as the client reads its own file version. The
// same bytes also go straight to the version block walker.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/version_block.h"
#include "platform/version_info.h"

namespace {

const std::string& Path() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zorvo-fuzz-pe-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    platform::MapDrive('F', pattern);
    return std::string("F:\\fuzz.exe");
  }();
  return path;
}

void ReadStrings(const std::vector<uint32_t>& translations,
                 bool (*query)(const void*, const std::string&, const std::string&, std::string&), const void* from) {
  for (uint32_t translation : translations) {
    char block[9];
    std::snprintf(block, sizeof block, "%04X%04X", translation & 0xFFFF, translation >> 16);
    std::string value;
    query(from, block, "FileVersion", value);
    query(from, block, "ProductVersion", value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> block(data, data + size);
  ReadStrings(
      platform::VersionBlockTranslations(block),
      [](const void* from, const std::string& table, const std::string& name, std::string& value) {
        return platform::VersionBlockString(*static_cast<const std::vector<uint8_t>*>(from), table, name, value);
      },
      &block);

  const std::string& path = Path();
  if (!platform::WriteWholeFile(path, std::string(reinterpret_cast<const char*>(data), size))) std::abort();
  platform::VersionResource resource;
  if (resource.Load(path))
    ReadStrings(
        resource.Translations(),
        [](const void* from, const std::string& table, const std::string& name, std::string& value) {
          return static_cast<const platform::VersionResource*>(from)->QueryString(table, name, value);
        },
        &resource);
  return 0;
}
