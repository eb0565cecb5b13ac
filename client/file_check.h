#pragma once
// What the server index states about one package file (its size and SHA-256), and the check of the
// received bytes against it before the file is kept.
#include <string>
#include <string_view>

namespace client {

class IndexFile;

struct ExpectedFile {
  bool hasSize = false, hasHash = false;
  std::string size, sha256;  // as the index states them
};

// fileNumber: 0 for <package>.exe, n for the attachment <package>.00n.
ExpectedFile ExpectedFileOf(const IndexFile& index, const std::string& package, int fileNumber);

// Empty when the bytes are what the index states (or it states nothing); otherwise the reason, in Czech.
std::string FileMismatch(const ExpectedFile& expected, std::string_view bytes);

}  // namespace client
