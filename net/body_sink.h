#pragma once
// Where the bytes of a response body go.
#include <cstddef>
#include <string>

namespace net {

// What a 2xx response says about the body that follows it.
struct BodyStart {
  int statusCode = 0;          // 206 when the server sends the asked range, else the full file follows
  long long firstByte = 0;     // position of the first body byte within the whole file
  long long totalLength = -1;  // size of the whole file, -1 when not announced
  std::string validator;       // the strong ETag, else Last-Modified, else empty (the file cannot be resumed)
};

class BodySink {
 public:
  virtual ~BodySink() = default;
  // Called once before the body of the final response; false stops the transfer.
  virtual bool Begin(const BodyStart&) { return true; }
  // False stops the transfer (the sink could not take the bytes).
  virtual bool Write(const char* data, size_t size) = 0;
};

// Collects the body in memory.
class StringSink : public BodySink {
 public:
  bool Write(const char* data, size_t size) override {
    text.append(data, size);
    return true;
  }
  std::string text;
};

}  // namespace net
