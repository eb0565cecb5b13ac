#pragma once
// The engine's Czech texts (messages_cs.cpp holds them side by side).
#include <cstdint>
#include <string>

#include "unzip/result_codes.h"

namespace unzip {

// "Chyba číslo <number> v "ZIP" souboru !"
std::string ArchiveErrorText(int32_t number);
// The message for an entry that failed with a result code, naming the entry.
std::string EntryFailureText(ResultCode code, const std::string& entryName);
// "Přejete si pokračovat dalším souborem  ?"
extern const char kContinueQuestion[];

}  // namespace unzip
