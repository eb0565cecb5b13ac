// Method 0: the entry's bytes copied as they are, in window-sized blocks.
#include "unzip/decoders.h"
#include "unzip/extractor.h"

namespace unzip {

ResultCode StoredCopy(Extractor& x) {
  while (x.BytesRead() < x.CompressedSize() && !x.Aborted()) {
    int32_t chunk = x.CompressedSize() - x.BytesRead();
    if (chunk > kWindowSize) chunk = kWindowSize;
    if (x.ReadArchive(x.Window(), static_cast<size_t>(chunk)) != chunk) return unzip_ReadError;
    if (!x.FlushWindow(static_cast<uint32_t>(chunk))) return unzip_WriteError;
    x.CountStored(chunk);
    x.PumpMessages();
    x.ReportProgress();
  }
  return x.Aborted() ? unzip_UserAbort : unzip_Ok;
}

}  // namespace unzip
