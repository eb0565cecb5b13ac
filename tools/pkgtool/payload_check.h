#pragma once
// A payload list entry whose mask selects nothing would give a package that reports a successful
// installation having installed nothing (for example "ZorvoWebUpdate.exe =", whose mask keeps the blank).
#include <string>
#include <vector>

namespace pkgtool {

// The masks of the payload list's entries that select none of the archive's entry names (as listed,
// "\" between folders), in list order.
std::vector<std::string> MasksSelectingNothing(const std::string& payloadList, const std::vector<std::string>& entryNames);

}  // namespace pkgtool
