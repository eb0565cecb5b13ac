#include "tools/pkgtool/publication.h"

#include <chrono>
#include <thread>

namespace pkgtool {
namespace {

constexpr int kReplaceAttempts = 100;
constexpr int kReplaceRetryMs = 20;
// File attributes that no waiting changes.
constexpr uint32_t kAttributeReadOnly = 0x1;
constexpr uint32_t kAttributeDirectory = 0x10;

}  // namespace

Publication::~Publication() {
  for (const std::vector<Item>* group : {&package_, &index_})
    for (const Item& item : *group) platform::DeleteFileAt(item.temporary);
}

std::string Publication::Add(const std::string& finalPath, Group group) {
  std::vector<Item>& items = group == Group::Package ? package_ : index_;
  items.push_back({finalPath + ".pkgtool-tmp", finalPath, finalPath + ".pkgtool-old"});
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
    item.replaced = true;
  }
  // Windows does not replace a file that a reader (a web server sending it) has open at this moment:
  // tried again for a while before the publication is given up.
  for (int attempt = 1; !platform::ReplaceFileWith(item.temporary, item.final, &failure); ++attempt) {
    const uint32_t attributes = platform::FileAttributesAt(item.final);
    const bool mayPass = failure.code == platform::kErrorAccessDenied && attributes != 0xFFFFFFFF &&
                         (attributes & (kAttributeReadOnly | kAttributeDirectory)) == 0;
    if (attempt == kReplaceAttempts || !mayPass) {
      error = "cannot put \"" + item.final + "\" in place: " + failure.text;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kReplaceRetryMs));
  }
  item.moved = true;
  return true;
}

void Publication::TakeBack(std::vector<Item*>& done, std::string& error) {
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
      done.push_back(&item);
      if (!MoveIn(item, error)) {
        TakeBack(done, error);
        return false;
      }
    }
  for (Item* item : done)
    if (item->replaced) platform::DeleteFileAt(item->previous);
  package_.clear();
  index_.clear();
  return true;
}

}  // namespace pkgtool
