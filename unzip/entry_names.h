#pragma once
// Rules on stored entry names: which ones a payload mask selects and which would leave the target folder.
// Kept apart from extraction so that tools can apply them without the engine's questions.
#include <string>

namespace unzip {

// Whether the mask selects the stored entry name: "", "*", "*.*" select all; "name.*" compares the last
// path component's start; "*.ext" its extension; anything else the whole name. ASCII case ignored.
bool MaskSelects(const std::string& mask, const std::string& entryName);

// An entry name the engine refuses to make a file or folder of: a leading backslash, or a component
// (between backslashes) that is not a plain file name (platform::IsPlainFileName: "..", a colon, a device
// name, a trailing dot or blank, ...). Empty components (a folder entry's trailing backslash) pass.
bool IsUnsafeEntryName(const std::string& entryName);

}  // namespace unzip
