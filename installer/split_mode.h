#pragma once
// Split mode: cutting "Zip.zip" beside the program into parts, for a package published in parts.
#include <string>

namespace installer {

// Asks for the part size and cuts the archive beside programFile, saying how that went.
void SplitArchive(const std::string& programFile);

}  // namespace installer
