/*
 * Records a temporary, final and backup path for each added file and moves the files into place on
 * Commit, the package group before the index group. The destructor deletes whatever temporaries
 * remain listed. After a successful Commit both lists are empty, so it deletes nothing.
 */
#include "tools/pkgtool/publication.h"

namespace pkgtool {

Publication::~Publication() {
  for (const std::vector<Item>* group : {&package_, &index_})
    for (const Item& item : *group) platform::DeleteFileAt(item.temporary);
}

std::string Publication::Add(const std::string& finalPath, Group group) {
  std::vector<Item>& items = group == Group::Package ? package_ : index_;
  items.push_back({finalPath + ".pkgtool-tmp", finalPath, finalPath + ".pkgtool-old"});
  // A copy is returned because later push_back calls may move the stored items.
  return items.back().temporary;
}

bool Publication::MoveIn(Item& item, std::string& error) {
  platform::SystemError failure;
  // The earlier file is copied aside, not moved: a reader polling the folder finds the old file or the
  // new one under the final name at every moment, never none.
  if (platform::FileExists(item.final)) {
    std::string earlier;
    if (!platform::ReadWholeFile(item.final, earlier, &failure) ||
        !platform::WriteWholeFile(item.previous, earlier, &failure)) {
      error = "cannot keep a copy of \"" + item.final + "\": " + failure.text;
      return false;
    }
    // This is set only after the backup is fully written, so TakeBack restores only from complete
    // copies.
    item.replaced = true;
  }
  if (!platform::ReplaceFileWith(item.temporary, item.final, &failure)) {
    error = "cannot put \"" + item.final + "\" in place: " + failure.text;
    return false;
  }
  item.moved = true;
  return true;
}

void Publication::TakeBack(std::vector<Item*>& done, std::string& error) {
  // Works in reverse, so index files are taken back before the package files they refer to.
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    Item& item = **it;
    if (item.replaced) {
      if (!platform::ReplaceFileWith(item.previous, item.final))
        error += "; the earlier file stays as \"" + item.previous + "\"";
    } else if (item.moved) {
      platform::DeleteFileAt(item.final);
    }
    item.moved = item.replaced = false;
  }
}

bool Publication::Commit(std::string& error) {
  std::vector<Item*> done;
  for (std::vector<Item>* group : {&package_, &index_})
    for (Item& item : *group) {
      // The item is pushed before MoveIn, so one whose backup was made but whose move failed is
      // restored too.
      done.push_back(&item);
      if (!MoveIn(item, error)) {
        TakeBack(done, error);
        return false;
      }
    }
  // Backups are deleted only once every move has succeeded.
  for (Item* item : done)
    if (item->replaced) platform::DeleteFileAt(item->previous);
  // Clearing the lists keeps the destructor from touching temporaries that are now the final
  // files.
  package_.clear();
  index_.clear();
  return true;
}

}  // namespace pkgtool
