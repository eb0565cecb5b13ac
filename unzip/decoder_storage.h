#pragma once
// Tables and caches a decoder keeps from one entry to the next, handed to the decoders explicitly.
#include <memory>

namespace unzip {

// One decoder's storage; its type is the decoder's own, made on first use.
class DecoderStorage {
 public:
  template <class T>
  T& Get() {
    if (!storage_) storage_ = std::shared_ptr<void>(new T());
    return *static_cast<T*>(storage_.get());
  }

 private:
  std::shared_ptr<void> storage_;
};

// What an Extractor keeps for the decoders that have any.
struct DecoderCaches {
  DecoderStorage inflate;
  DecoderStorage unshrink;
};

}  // namespace unzip
