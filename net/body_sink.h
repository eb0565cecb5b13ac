#pragma once
// Where the bytes of a response body go.
#include <cstddef>
#include <string>

namespace net {

class BodySink {
 public:
  virtual ~BodySink() = default;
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
