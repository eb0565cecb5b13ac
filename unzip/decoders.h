#pragma once
// The decoders the extraction core dispatches to. Each runs on an Extractor (see extractor.h for the
// contract: input through ReadByte/NeedBits/DumpBits, output through Window and FlushWindow).
#include <cstdint>

#include "unzip/decoder_storage.h"
#include "unzip/extractor.h"
#include "unzip/result_codes.h"

namespace unzip {

// Each starts on an input reset for its entry; the storage it is given keeps its tables or cache.
ResultCode StoredCopy(Extractor& x);                            // method 0 (stored.cpp)
ResultCode Unshrink(Extractor& x, DecoderStorage& cache);       // method 1 (unshrink.cpp)
ResultCode Unreduce(Extractor& x, uint16_t method);             // methods 2..5 (unreduce.cpp)
ResultCode Explode(Extractor& x);                               // method 6 (explode.cpp)
ResultCode Inflate(Extractor& x, DecoderStorage& tables);       // method 8 (inflate.cpp)

// Methods the core accepts: bit (method mod 32) of this mask.
constexpr uint32_t kSupportedMethods = 0x17F;

// Runs the decoder for a method of the supported set.
ResultCode RunDecoder(Extractor& x, uint16_t method, DecoderCaches& caches);

}  // namespace unzip
