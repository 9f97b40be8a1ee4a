/*
 * Checks the 16-bit coders by writing each value into the middle of a longer string and reading it
 * back, then by decoding where bytes are missing.
 */
#include "text/coding.h"

#include <gtest/gtest.h>

#include <string>

namespace kovisk::text {
namespace {

TEST(CodingTest, ReadsAndWritesBothByteOrders) {
  struct Case {
    uint16_t value;
    std::string low_first;
  } cases[] = {
      {0x0000, std::string("\x00\x00", 2)},
      {0x0102, "\x02\x01"},
      {0x00FF, std::string("\xFF\x00", 2)},
      {0x8000, std::string("\x00\x80", 2)},
      {0xFFFF, "\xFF\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The other byte order is the same two bytes reversed, so the table lists only one.
    std::string high_first(c.low_first.rbegin(), c.low_first.rend());
    std::string bytes = "ab??cd";
    EncodeLowByteFirst16(bytes, 2, c.value);
    // The letters around the field show that nothing outside its two bytes changes.
    EXPECT_EQ(bytes, "ab" + c.low_first + "cd");
    EXPECT_EQ(DecodeLowByteFirst16(bytes, 2), c.value);
    EncodeHighByteFirst16(bytes, 2, c.value);
    EXPECT_EQ(bytes, "ab" + high_first + "cd");
    EXPECT_EQ(DecodeHighByteFirst16(bytes, 2), c.value);
  }
}

TEST(CodingTest, BytesPastTheViewReadAsZero) {
  EXPECT_EQ(DecodeLowByteFirst16("\x34", 0), 0x0034);
  // The byte present is the high one here, so the missing low byte leaves 0x3400.
  EXPECT_EQ(DecodeHighByteFirst16("\x34", 0), 0x3400);
  EXPECT_EQ(DecodeLowByteFirst16("", 0), 0);
  EXPECT_EQ(DecodeHighByteFirst16("ab", 2), 0);
}

}  // namespace
}  // namespace kovisk::text
