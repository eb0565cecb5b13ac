// Any bytes as a command line: split into arguments, then read as the client's and the installer's
// switches. Arguments hold no quote and no unquoted blank; switch values stay within their limits.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/start_params.h"
#include "installer/command_line.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

size_t Characters(const std::string& utf8) {
  size_t count = 0;
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> arguments = platform::SplitCommandLine(text);
  size_t kept = 0;
  for (const std::string& argument : arguments) {
    if (argument.find('"') != std::string::npos) std::abort();
    kept += argument.size();
  }
  if (kept > text.size()) std::abort();
  // Quotes only group: splitting an argument again, quoted, gives it back whole.
  for (const std::string& argument : arguments) {
    const std::vector<std::string> again = platform::SplitCommandLine("\"" + argument + "\"");
    if (again.size() != 1 || again[0] != argument) std::abort();
  }

  client::StartParams params;
  client::ReadStartParams(arguments, params);
  for (const std::string* value : {&params.ModuleCode, &params.InstalledBuild, &params.KeyParam, &params.VersionParam})
    if (Characters(*value) > 250 || *value != platform::Trim(*value)) std::abort();
  client::ModuleDisplayName(params.ModuleCode);

  const installer::InstallerCommandLine line = installer::ParseInstallerCommandLine(arguments);
  if (line.Dir.find('|') != std::string::npos) std::abort();
  return 0;
}
