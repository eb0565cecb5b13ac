/*
 * Maps an entry's method number to its decoder; methods 2 to 5 share Unreduce, which picks its
 * factor from the method, and unlisted methods, such as 7, return unzip_NotSupported.
 */
#include "unzip/decoders.h"

namespace unzip {

ResultCode RunDecoder(Extractor& x, uint16_t method, DecoderCaches& caches) {
  switch (method) {
    case 0:
      return StoredCopy(x);
    case 1:
      return Unshrink(x, caches.unshrink);
    case 2:
    case 3:
    case 4:
    case 5:
      return Unreduce(x, method);
    case 6:
      return Explode(x);
    case 8:
      return Inflate(x, caches.inflate);
    default:
      return unzip_NotSupported;
  }
}

}  // namespace unzip
