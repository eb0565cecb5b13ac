// Any bytes as an archive, in memory: list its directory, check every listed name against the target
// folder rules, and decode every listed entry (and a local header at the start) into a sink that only
// counts. Nothing may crash, hang or leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "unzip/directory.h"
#include "unzip/entry_names.h"
#include "unzip/extractor.h"

namespace {

class CountingSink : public unzip::ByteSink {
 public:
  bool Write(const uint8_t*, size_t count) override {
    bytes += count;
    return true;
  }
  unsigned long long bytes = 0;
};

// Far more entries than any input of the fuzzer's size can describe sensibly; bounds the time per input.
constexpr size_t kMaxDecodedEntries = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static unzip::Extractor engine;
  unzip::MemorySource archive(data, size);
  unzip::EntryList list;
  unzip::ListArchiveEntries(archive, list);  // a damaged directory still leaves what came before
  std::vector<int32_t> offsets{0};
  for (const unzip::ListedEntry& entry : list) {
    unzip::IsUnsafeEntryName(entry.Name);
    unzip::MaskSelects("*.dll", entry.Name);
    if (offsets.size() < kMaxDecodedEntries) offsets.push_back(entry.HeaderOffset);
  }
  for (int32_t offset : offsets) {
    CountingSink sink;
    const unzip::ResultCode code = engine.DecodeEntry(data, size, offset, sink);
    if (code == unzip::unzip_InUse) {
      std::fprintf(stderr, "the engine stayed in use after an entry\n");
      std::abort();
    }
  }
  return 0;
}
