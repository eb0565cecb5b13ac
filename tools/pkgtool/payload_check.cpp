/*
 * Collects the payload list masks that match no archive entry name, in list order, by testing each
 * mask against every name until one matches.
 */
#include "tools/pkgtool/payload_check.h"

#include "installer/payload_list.h"
#include "unzip/entry_names.h"

namespace pkgtool {

std::vector<std::string> MasksSelectingNothing(const std::string& payloadList, const std::vector<std::string>& entryNames) {
  std::vector<std::string> idle;
  for (const installer::PayloadEntry& entry : installer::ParsePayloadList(payloadList)) {
    bool selects = false;
    for (const std::string& name : entryNames) selects = selects || unzip::MaskSelects(entry.Mask, name);
    if (!selects) idle.push_back(entry.Mask);
  }
  return idle;
}

}  // namespace pkgtool
