#include "unzip/decoders.h"
#include "unzip/result_codes.h"

namespace unzip {

int32_t RunDecoder(uint16_t method) {
  switch (method) {
    case 0:
      return StoredCopy();
    case 1:
      return Unshrink();  // a 16-bit result, taken as signed
    case 2:
    case 3:
    case 4:
    case 5:
      return Unreduce(method);
    case 6:
      return Explode();
    case 8:
      return Inflate();
    default:
      return unzip_NotSupported;
  }
}

}  // namespace unzip
