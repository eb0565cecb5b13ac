// File semantics that only a real Windows file system shows: run in the MinGW tree under Wine.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "test_support.h"
#include "unzip/extract_entry.h"

namespace unzip {
namespace {

#ifdef _WIN32
TEST(WindowsFiles, PlaceholderUntilWritten) {}
#endif

}  // namespace
}  // namespace unzip
