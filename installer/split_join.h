#pragma once
// Archive parts: cutting "Zip.zip" into Zip.001 ... Zip.009, and joining a package's parts back into one
// archive. At most nine parts are made and joined.
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace installer {

inline constexpr int kMaxParts = 9;

// base + ".00" + number: the name of a part as the installer counts them.
std::string PartName(const std::string& base, int number);
// The first existing file of: PartName, that + ".zip", that + "..zip", and for part 1 base + ".zip".
// Empty when none exists.
std::string FindPartFile(const std::string& base, int number);

// Joins parts 1 to min(partCount, 9) into destination (replaced). On failure the error text says why
// ("Počet částí je <= 0", "Nebyla nalezena část číslo <i> !" or the system's report) and a partly
// written destination stays.
bool JoinParts(const std::string& destination, const std::string& base, int32_t partCount, std::string& errorText);

// Whether the joined archive, open and read from its start, is the one the package was made of: its
// SHA-256 is expectedHex (hex digits of any case, blanks around them allowed). An empty expectedHex,
// the mark of a package made before the check, passes; a file that cannot be read does not.
bool JoinedPartsMatch(platform::File& archive, const std::string& expectedHex);

enum class SplitResult { Done, TooManyParts, FileError };
// Cuts source into folder + "Zip.001", "Zip.002", ... of partSize bytes each (the last one shorter, an
// empty source one empty part). More than nine parts needed: nine are written, then TooManyParts.
SplitResult SplitFile(const std::string& source, const std::string& folder, int32_t partSize, std::string& errorText);

}  // namespace installer
