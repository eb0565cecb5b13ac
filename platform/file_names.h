#pragma once
// Which names Windows keeps as they are written, for a file or folder inside a folder. One rule for
// every layer that makes a file from a name it was given (the client from the server index, the engine
// from an archive's entries).
#include <string_view>

namespace platform {

// False for a name that could leave the folder it is made in, or that Windows would change or take as a
// device: empty, "." or "..", path separators, ":", control characters, characters Windows refuses in
// names, a trailing dot or blank (Windows drops them), a reserved device name (CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM1-9, LPT1-9 and their superscript forms, with or without an extension). UTF-8.
bool IsPlainFileName(std::string_view name);

}  // namespace platform
