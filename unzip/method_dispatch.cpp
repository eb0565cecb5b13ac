#include "unzip/decoders.h"
#include "unzip/result_codes.h"

namespace unzip {
namespace {

// Methods 1 to 6 (Unshrink, Unreduce, Explode) are accepted by the method test but have no decoder yet;
// until they do, they end like an unknown method. Replace the calls below when the decoders land.
int32_t DecoderNotYetBuilt() { return unzip_NotSupported; }

}  // namespace

int32_t RunDecoder(uint16_t method) {
  switch (method) {
    case 0:
      return StoredCopy();
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      return DecoderNotYetBuilt();
    case 8:
      return Inflate();
    default:
      return unzip_NotSupported;
  }
}

}  // namespace unzip
