// Parses a server index and walks it as the search does (IndexFile::SetText, then WalkIndex with each
// package's status file looked up in an Upgrade folder), and prints the best time of five runs in
// milliseconds and the number of packages listed.
// Usage: bench_walk_index INDEX_FILE UPGRADE_FOLDER   (native paths; the folder ends in "/")
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "client/index_file.h"
#include "client/index_walk.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_walk_index INDEX_FILE UPGRADE_FOLDER\n");
    return 2;
  }
  std::string text;
  if (!platform::ReadWholeFile(argv[1], text)) return 1;
  double best = 1e9;
  size_t listed = 0;
  for (int round = 0; round < 5; ++round) {
    const auto started = std::chrono::steady_clock::now();
    client::IndexFile index;
    index.SetText(text);
    const client::IndexWalk walk = client::WalkIndex(index, "00001.00000.00000.00000", argv[2]);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    best = std::min(best, ms);
    listed = walk.listed.size();
  }
  std::printf("%.1f %zu\n", best, listed);
  return 0;
}
