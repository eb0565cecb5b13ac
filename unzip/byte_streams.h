#pragma once
// Where the engine reads an archive from and where it writes an entry to: a file, or bytes in memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"

namespace unzip {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Bytes read (0 at the end), or -1 on failure.
  virtual long long Read(void* into, size_t count) = 0;
  virtual bool Seek(long long offsetFromStart) = 0;
  // -1 when unknown.
  virtual long long Size() = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // True only when all bytes were taken.
  virtual bool Write(const uint8_t* bytes, size_t count) = 0;
  // After the last Write of a decoded entry: false when bytes taken earlier could not be written.
  virtual bool Finish() { return true; }
};

// Keeps its own position, so that a seek costs no system call and a read is one.
class FileSource : public ByteSource {
 public:
  bool Open(const std::string& path) {
    position_ = 0;
    return file_.Open(path, platform::File::Mode::Read);
  }
  void Close() { file_.Close(); }
  bool IsOpen() const { return file_.IsOpen(); }
  long long Read(void* into, size_t count) override;
  bool Seek(long long offsetFromStart) override;
  long long Size() override { return file_.Size(); }

 private:
  platform::File file_;
  long long position_ = 0;
};

// Reads a caller's bytes, which must outlive it.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  long long Read(void* into, size_t count) override;
  bool Seek(long long offsetFromStart) override;
  long long Size() override { return static_cast<long long>(size_); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class StringSink : public ByteSink {
 public:
  bool Write(const uint8_t* bytes, size_t count) override {
    bytes_.append(reinterpret_cast<const char*>(bytes), count);
    return true;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Writes into an open file of the caller.
class FileSink : public ByteSink {
 public:
  explicit FileSink(platform::File& file) : file_(file) {}
  bool Write(const uint8_t* bytes, size_t count) override { return file_.Write(bytes, count); }

 private:
  platform::File& file_;
};

// Writes into an open file of the caller through the caller's buffer, in writes of the buffer's size.
// A failed write fails the Write that made it and every later one.
class BufferedFileSink : public ByteSink {
 public:
  BufferedFileSink(platform::File& file, uint8_t* buffer, size_t capacity)
      : file_(file), buffer_(buffer), capacity_(capacity) {}
  bool Write(const uint8_t* bytes, size_t count) override;
  // Writes what is still buffered; false when any write failed.
  bool Finish() override;

 private:
  bool Drain();

  platform::File& file_;
  uint8_t* buffer_;
  size_t capacity_;
  size_t held_ = 0;
  bool failed_ = false;
};

}  // namespace unzip
