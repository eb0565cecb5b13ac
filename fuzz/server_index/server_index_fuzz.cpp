// Any bytes as a server index: every listed package's section is read as a search reads it. Values
// come back stripped, and a section or key is found again under any case of its name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/index_file.h"
#include "platform/text.h"

namespace {

std::string Swapped(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 32);
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c + 32);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  client::IndexFile index;
  index.SetText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string& line : index.SectionLines("UPGRADE")) {
    if (line != platform::Trim(line)) std::abort();
    const std::string build = index.ReadString(line, "Build", "");
    if (build != platform::Trim(build)) std::abort();
    if (index.ReadString(Swapped(line), "bUILD", "") != build) std::abort();
    index.ReadInteger(line, "PocetPriloh", 0);
  }
  return 0;
}
