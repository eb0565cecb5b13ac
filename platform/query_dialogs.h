#pragma once
// The single-line input box and the folder browser.
#include <string>

namespace platform {

// Input box with buttons "OK" and "Zpět": value holds the proposed text and, after "OK", the edited
// one. False when the user cancelled (value unchanged).
bool InputQuery(const std::string& title, const std::string& prompt, std::string& value);

// The shell's folder browser over the whole namespace, file-system folders only, no button for new
// folders, centred on the screen, critical-error boxes suppressed while it is open. It starts at
// startFolder when that folder exists. After a confirmed choice, folder holds its path (no trailing
// backslash except for a drive's root) and the result is true.
bool SelectDirectory(const std::string& instruction, const std::string& startFolder, std::string& folder);

}  // namespace platform
