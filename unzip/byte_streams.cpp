#include "unzip/byte_streams.h"

#include <cstring>

namespace unzip {

long long MemorySource::Read(void* into, size_t count) {
  const size_t n = pos_ < size_ ? (size_ - pos_ < count ? size_ - pos_ : count) : 0;
  if (n > 0) std::memcpy(into, data_ + pos_, n);
  pos_ += n;
  return static_cast<long long>(n);
}

bool MemorySource::Seek(long long offsetFromStart) {
  // As with a file, a position past the end is allowed; reads there give nothing.
  if (offsetFromStart < 0) return false;
  pos_ = offsetFromStart > static_cast<long long>(size_) ? size_ : static_cast<size_t>(offsetFromStart);
  return true;
}

}  // namespace unzip
