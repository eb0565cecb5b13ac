// Any bytes as a profile: read, then write a key and erase a section. A written value reads back as
// written, an erased section is gone, and a write leaves every other section's keys as they were.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/profile.h"

namespace {

const std::string& Path() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zorvo-fuzz-profile-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    platform::MapDrive('F', pattern);
    return std::string("F:\\fuzz.ini");
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = Path();
  if (!platform::WriteWholeFile(path, std::string(reinterpret_cast<const char*>(data), size))) std::abort();
  platform::IniFile ini(path);

  // The sections and keys the programs read.
  const std::string datapath = ini.ReadString("Datapath", "Path", "-");
  ini.ReadInteger("POPIS", "Download", 0);
  ini.ReadInteger("POPIS", "PocetPriloh", 0);
  ini.ReadString("INSTALACE", "Build", "");
  ini.ReadString("Proxy", "Server", "");
  ini.ReadInteger("Proxy", "Port", 0);
  ini.SectionExists("INSTALACE");

  if (!ini.WriteString("POPIS", "Download", "1")) std::abort();
  if (ini.ReadString("popis", "DOWNLOAD", "") != "1") std::abort();
  if (ini.ReadString("Datapath", "Path", "-") != datapath) std::abort();
  if (!ini.WriteString("Proxy", "Server", "proxy.example.cz")) std::abort();
  if (ini.ReadString("Proxy", "Server", "") != "proxy.example.cz") std::abort();
  if (ini.ReadInteger("POPIS", "Download", 0) != 1) std::abort();

  if (!ini.EraseSection("POPIS")) std::abort();
  if (ini.SectionExists("POPIS") || ini.ReadString("POPIS", "Download", "-") != "-") std::abort();
  if (ini.ReadString("Proxy", "Server", "") != "proxy.example.cz") std::abort();
  return 0;
}
