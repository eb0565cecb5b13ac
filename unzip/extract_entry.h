#pragma once
// Extracting one entry of a ZIP archive into one file, with CRC check, time and attributes.
#include <cstdint>
#include <string>

#include "unzip/extraction_state.h"
#include "unzip/output_journal.h"
#include "unzip/result_codes.h"

namespace unzip {

constexpr uint16_t kFolderAttribute = 0x10;

// archivePath, targetPath: Windows path texts (UTF-8). attributes: applied to the finished file; 0x10
// declares the target a folder. headerOffset: offset of the entry's local header. notifyWindow and
// notifyCommand select progress reporting and abort (see extraction_state.h). The entry is decoded into a
// temporary file beside the target, which takes the target's place only when its CRC matched (through
// the journal when there is one); a failed entry leaves the target as it was. Returns a ResultCode.
int32_t ExtractEntry(const std::string& archivePath, const std::string& targetPath, uint16_t attributes,
                     int32_t headerOffset, ProgressReceiver notifyWindow = {}, int16_t notifyCommand = 0,
                     OutputJournal* journal = nullptr);

}  // namespace unzip
