#pragma once
// The decoders the extraction core dispatches to. Each runs on the process-wide ExtractionState (see
// extraction_state.h for the contract: input through ReadByte/NeedBits/DumpBits, output through Window
// and FlushWindow) and returns a code of result_codes.h.
#include <cstdint>

namespace unzip {

int32_t StoredCopy();                // method 0 (extract_entry.cpp)
int16_t Unshrink();                  // method 1 (unshrink.cpp)
int32_t Unreduce(uint16_t method);   // methods 2..5 (unreduce.cpp)
int32_t Explode();                   // method 6 (explode.cpp)
int32_t Inflate();                   // method 8 (inflate.cpp)

// Methods the core accepts: bit (method mod 32) of this mask.
constexpr uint32_t kSupportedMethods = 0x17F;

// Runs the decoder for a method of the supported set.
int32_t RunDecoder(uint16_t method);

}  // namespace unzip
