/*
 * Pins the ten-byte layout of a control record in both directions: fixed bytes decoded into
 * fields, fields encoded into bytes, and the two joined as a round trip.
 */
#include "echo/control_record.h"

#include <gtest/gtest.h>

namespace kovisk::echo {
namespace {

TEST(ControlRecordTest, DecodesFiveSignedFieldsLowByteFirst) {
  // net 370, node 12, group 4, number -1, day 9999
  const std::string bytes("\x72\x01\x0C\x00\x04\x00\xFF\xFF\x0F\x27", 10);
  // 0x72 + 0x01 * 256 gives 370, and the last pair 0x270F gives 9999.
  ControlRecord record = ControlRecord::Decode(bytes);
  EXPECT_EQ(record.dest_net, 370);
  EXPECT_EQ(record.dest_node, 12);
  EXPECT_EQ(record.echo_group, 4);
  EXPECT_EQ(record.echo_number, -1);
  EXPECT_EQ(record.day, ControlRecord::kNoDay);
  EXPECT_EQ(record.Encode(), bytes);
}

TEST(ControlRecordTest, EncodesAndDecodesTheWholeSixteenBitRange) {
  const ControlRecord records[] = {
      {0, 0, 0, 0, 0},
      {-32768, 32767, -1, 256, 255},
      {-2, 1, -256, 128, -129},
  };
  for (const ControlRecord& record : records) {
    std::string bytes = record.Encode();
    ASSERT_EQ(bytes.size(), ControlRecord::kSize);
    EXPECT_EQ(ControlRecord::Decode(bytes), record) << record.dest_net << " " << record.dest_node;
  }
  // The round trips would also pass with the bytes of a field swapped; this fixes the order, as
  // -32768 is 0x8000 and its low byte 0x00 comes first.
  EXPECT_EQ(ControlRecord{-32768}.Encode().substr(0, 2), std::string("\x00\x80", 2));
}

TEST(ControlRecordTest, BytesMissingFromAShortViewReadAsZero) {
  ControlRecord record = ControlRecord::Decode(std::string("\x01\x02\x03", 3));
  EXPECT_EQ(record, (ControlRecord{0x0201, 0x0003, 0, 0, 0}));
}

}  // namespace
}  // namespace kovisk::echo
