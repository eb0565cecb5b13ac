#pragma once
// What the server index states about one package file (its size and SHA-256), and the check of the
// received bytes against it before the file is kept.
#include <string>

namespace client {

class IndexFile;

struct ExpectedFile {
  bool hasSize = false, hasHash = false;
  std::string size, sha256;  // as the index states them
  std::string publisher;     // a package program's required signer (the Publisher setting); empty: none
};

// fileNumber: 0 for <package>.exe, n for the attachment <package>.00n.
ExpectedFile ExpectedFileOf(const IndexFile& index, const std::string& package, int fileNumber);

// Empty when the received file is what the index states (or it states nothing) and, with a publisher,
// carries that publisher's signature; otherwise the reason, in Czech, or the system's text when the file
// cannot be read. The file is read in blocks, never whole.
std::string FileMismatch(const ExpectedFile& expected, const std::string& path);

}  // namespace client
