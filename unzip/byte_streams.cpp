#include "unzip/byte_streams.h"

#include <cstring>

namespace unzip {

long long FileSource::Read(void* into, size_t count) {
  const long long got = file_.ReadAt(into, count, position_);
  if (got > 0) position_ += got;
  return got;
}

bool FileSource::Seek(long long offsetFromStart) {
  // As with a file, a position past the end is allowed; reads there give nothing.
  if (offsetFromStart < 0 || !file_.IsOpen()) return false;
  position_ = offsetFromStart;
  return true;
}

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

bool BufferedFileSink::Drain() {
  if (held_ > 0 && !failed_ && !file_.Write(buffer_, held_)) failed_ = true;
  held_ = 0;
  return !failed_;
}

bool BufferedFileSink::Write(const uint8_t* bytes, size_t count) {
  if (failed_) return false;
  while (count > 0) {
    if (held_ == 0 && count >= capacity_) {  // nothing to gather: straight through
      if (!file_.Write(bytes, count)) failed_ = true;
      return !failed_;
    }
    const size_t take = capacity_ - held_ < count ? capacity_ - held_ : count;
    std::memcpy(buffer_ + held_, bytes, take);
    held_ += take;
    bytes += take;
    count -= take;
    if (held_ == capacity_ && !Drain()) return false;
  }
  return true;
}

bool BufferedFileSink::Finish() { return Drain(); }

}  // namespace unzip
