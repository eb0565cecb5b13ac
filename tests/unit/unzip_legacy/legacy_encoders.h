#pragma once
// Small encoders of our own for the legacy methods, so that tests and benchmarks can make streams of
// any size. They produce valid streams, not small ones: shrink never clears, reduce and implode match
// greedily.
#include <string>

namespace legacy_test {

// Method 1. data must not be empty (a shrunk stream always holds a first code).
std::string Shrink(const std::string& data);
// Methods 2..5: factor = method - 1.
std::string Reduce(const std::string& data, int factor);
// Method 6: literalTree = flags bit 2, dictionary8k = flags bit 1.
std::string Implode(const std::string& data, bool literalTree, bool dictionary8k);

}  // namespace legacy_test
