/*
 * Feeds the rest of an open file into a Sha256Stream in 256 KiB reads and stores its Finish
 * result; a failed read returns false and leaves digest unchanged.
 */
#include "platform/crypto.h"
#include "platform/files.h"

#include <vector>

namespace platform::crypto {

bool Sha256OfFile(File& file, std::string& digest) {
  Sha256Stream hash;
  std::vector<char> block(256 * 1024);
  for (;;) {
    const long long n = file.Read(block.data(), block.size());
    if (n < 0) return false;
    if (n == 0) break;
    hash.Update(std::string_view(block.data(), static_cast<size_t>(n)));
  }
  digest = hash.Finish();
  return true;
}

}  // namespace platform::crypto
