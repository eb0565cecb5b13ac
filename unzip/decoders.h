#pragma once
// The decoders the extraction core dispatches to. Each runs on an Extractor (see extractor.h for the
// contract: input through ReadByte/NeedBits/DumpBits, output through Window and FlushWindow).
#include <cstdint>

#include "unzip/extractor.h"
#include "unzip/result_codes.h"

namespace unzip {

ResultCode StoredCopy(Extractor& x);                 // method 0 (extract_entry.cpp)
ResultCode Unshrink(Extractor& x);                   // method 1 (unshrink.cpp)
ResultCode Unreduce(Extractor& x, uint16_t method);  // methods 2..5 (unreduce.cpp)
ResultCode Explode(Extractor& x);                    // method 6 (explode.cpp)
ResultCode Inflate(Extractor& x);                    // method 8 (inflate.cpp)

// Methods the core accepts: bit (method mod 32) of this mask.
constexpr uint32_t kSupportedMethods = 0x17F;

// Runs the decoder for a method of the supported set.
ResultCode RunDecoder(Extractor& x, uint16_t method);

}  // namespace unzip
