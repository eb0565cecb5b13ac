#pragma once
// Putting a package's files in place whole or not at all. Every file is first written under a
// temporary name; Commit then moves the package's own files in, and the index files (the index, and
// whatever must change with it) last, each group in the order added, so that a client never reads an
// index entry whose files are not all there. Each move replaces the final name in one step (a copy of
// the earlier file is kept aside until the end), so the name never goes missing. When a move fails,
// every file already moved is taken back and the files it replaced are restored.
#include <string>
#include <vector>

#include "platform/files.h"

namespace pkgtool {

class Publication {
 public:
  enum class Group { Package, Index };

  Publication() = default;
  // Removes the temporary files of an uncommitted publication.
  ~Publication();
  Publication(const Publication&) = delete;
  Publication& operator=(const Publication&) = delete;

  // The temporary name to write the file under.
  std::string Add(const std::string& finalPath, Group group);
  // False with a readable error, everything as it was before.
  bool Commit(std::string& error);

 private:
  struct Item {
    std::string temporary, final, previous;
    bool replaced = false;  // the final name held a file, copied to `previous` until the end
    bool moved = false;
  };
  bool MoveIn(Item& item, std::string& error);
  // Appends to error what could not be restored.
  void TakeBack(std::vector<Item*>& done, std::string& error);

  std::vector<Item> package_, index_;
};

}  // namespace pkgtool
