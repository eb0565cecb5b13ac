// Writes the legacy benchmark archives: about 48 MB of files found on this machine (each at most 2 MiB,
// as entries of old archives are), shrunk, imploded (8192-byte dictionary, literal tree) and reduced
// (factor 4), one entry per file. Prints the total uncompressed size.
//   bench_legacy_make <output folder>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "legacy_encoders.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> PickFiles(size_t wanted) {
  std::vector<fs::path> paths;
  for (const char* top : {"/usr/share", "/usr/lib"}) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(top, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      std::error_code e2;
      if (it->is_symlink(e2) || !it->is_regular_file(e2)) continue;
      auto size = it->file_size(e2);
      if (!e2 && size >= 4096 && size <= (2u << 20)) paths.push_back(it->path());
    }
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> contents;
  size_t total = 0;
  // Every 7th file, so that the set mixes text, binaries and compressed data.
  for (size_t i = 0; i < paths.size() && total < wanted; i += 7) {
    std::ifstream in(paths[i], std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.empty()) continue;
    total += data.size();
    contents.push_back(std::move(data));
  }
  return contents;
}

void Write(const std::string& path, const std::vector<std::string>& contents, uint16_t method, uint16_t flags,
           std::string (*encode)(const std::string&)) {
  std::vector<unzip_test::ZipEntry> entries;
  for (size_t i = 0; i < contents.size(); ++i) {
    unzip_test::ZipEntry e;
    char name[32];
    std::snprintf(name, sizeof name, "f%05zu.bin", i);
    e.name = name;
    e.method = method;
    e.flags = flags;
    e.plain = contents[i];
    e.data = encode(contents[i]);
    entries.push_back(std::move(e));
  }
  std::ofstream(path, std::ios::binary) << unzip_test::BuildZip(entries).bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_legacy_make <output folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<std::string> contents = PickFiles(48u << 20);
  size_t total = 0;
  for (const auto& c : contents) total += c.size();
  Write(dir + "/shrink.zip", contents, 1, 0, [](const std::string& d) { return legacy_test::Shrink(d); });
  Write(dir + "/implode.zip", contents, 6, 6, [](const std::string& d) { return legacy_test::Implode(d, true, true); });
  Write(dir + "/reduce.zip", contents, 5, 0, [](const std::string& d) { return legacy_test::Reduce(d, 4); });
  std::printf("%zu\n", total);
  return 0;
}
