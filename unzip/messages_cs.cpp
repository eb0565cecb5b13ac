/*
 * Builds the engine's Czech texts: an archive error naming its number, the question asked before
 * going on to the next file, and a failed entry's message chosen by its result code and naming the
 * entry.
 */
#include "unzip/messages_cs.h"

#include "unzip/result_codes.h"

namespace unzip {

const char kContinueQuestion[] = "Přejete si pokračovat dalším souborem  ?";

std::string ArchiveErrorText(int32_t number) {
  return "Chyba číslo " + std::to_string(number) + " v \"ZIP\" souboru !";
}

std::string EntryFailureText(ResultCode code, const std::string& name) {
  // A std::string, so that each + around the literals concatenates; the carriage return puts the
  // entry's name after the description, in parentheses.
  const std::string cr = "\r";
  switch (code) {
    case unzip_CrcError:
      return "Chyba CRC ve zdrojovém zip souboru  !" + cr + "(zpracovává se " + name + ")";
    case unzip_WriteError:
      return "Chyba zápisu do cílového souboru " + name + "  !";
    case unzip_ReadError:
      return "Chyba čtení ze zdrojového zip souboru  !" + cr + "(zpracovává se " + name + ")";
    case unzip_UserAbort:
      return "Přerušeno uživatelem  !" + cr + "(zpracovává se " + name + ")";
    case unzip_NotSupported:
      return "Chyba \"unzip_NotSupported\" při zpracování souboru " + name + "  !";
    case unzip_Encrypted:
      return "Chyba \"unzip_Encrypted\" při zpracování souboru " + name + "  !";
    case unzip_InUse:
      return "Chyba \"unzip_InUse\" při zpracování souboru " + name + "  !";
    // Any code not listed above, unzip_Ok included, gets the damaged-archive text.
    case unzip_ZipFileError:
    default:
      return "Chyba ve zdrojovém zip souboru  !" + cr + "(zpracovává se " + name + ")";
  }
}

}  // namespace unzip
