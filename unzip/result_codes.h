#pragma once
// Outcome of extracting one entry; the decoders return the same codes.
#include <cstdint>

namespace unzip {

enum ResultCode : int32_t {
  unzip_InUse = -1,         // another extraction is running
  unzip_Ok = 0,             // extracted, CRC matched (or a folder entry was created)
  unzip_CrcError = 1,       // output CRC differs from the expected one
  unzip_WriteError = 2,     // the target cannot be created or written
  unzip_ReadError = 3,      // the archive cannot be opened or read, or the input ran out
  unzip_ZipFileError = 4,   // the archive is damaged
  unzip_UserAbort = 5,      // aborted by the user
  unzip_NotSupported = 6,   // compression method not supported
  unzip_Encrypted = 7,      // entry is encrypted
};

}  // namespace unzip
