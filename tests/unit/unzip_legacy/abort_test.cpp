// A user abort stops every legacy decoder with 5 and leaves no file.
#include <gtest/gtest.h>

#include "legacy_encoders.h"
#include "legacy_support.h"
#include "unzip/extractor.h"

namespace unzip {
namespace {

// Each legacy method is stopped at its second progress notification. The 400000 bytes must
// therefore give the callback at least two calls. Flags 6 on method 6 select both the 8K
// dictionary and the literal tree.
TEST(LegacyAbort, AbortRequestedDuringDecodingGives5AndNoFile) {
  const std::string data = legacy_test::MixedData(400000, 9);
  struct Case {
    uint16_t method, flags;
    std::string stream;
  } cases[] = {
      {1, 0, legacy_test::Shrink(data)},
      {5, 0, legacy_test::Reduce(data, 4)},
      {6, 6, legacy_test::Implode(data, true, true)},
  };
  for (const Case& c : cases) {
    unzip_test::ScratchFolder dir;
    unzip_test::ZipEntry e;
    e.name = "big.bin";
    e.method = c.method;
    e.flags = c.flags;
    e.data = c.stream;
    e.plain = data;
    unzip_test::WriteFile(dir / "a.zip", unzip_test::BuildZip({e}).bytes);
    int notifications = 0;
    auto abortAtSecond = [&](int16_t, uint16_t* percent) {
      // Writing 0xFFFF into percent is how the callback asks the engine to abort.
      if (++notifications == 2) *percent = 0xFFFF;  // the first one is the 0 % at the start
    };
    EXPECT_EQ(unzip_test::Engine().ExtractEntry(dir / "a.zip", dir / "out.bin", 0x20, 0, abortAtSecond, 1), unzip_UserAbort) << c.method;
    // The output file must be absent: neither a partial file nor an empty one counts as a pass.
    EXPECT_TRUE(unzip_test::ReadFileOrMissing(dir / "out.bin") == "<missing>") << c.method;
  }
}

}  // namespace
}  // namespace unzip
