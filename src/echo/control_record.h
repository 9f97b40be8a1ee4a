#ifndef KOVISK_ECHO_CONTROL_RECORD_H_
#define KOVISK_ECHO_CONTROL_RECORD_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovisk::echo {

// One record of the control file "\MAILOUT\GCONSOL.CTL": an echo conference that reaches a
// node in a G-Bag, and the day it last arrived.
//
//   offset  0   2          4           6            8    10
//           +---+----------+-----------+------------+----+
//           |net| node     | echo group| echo number| day|
//           +---+----------+-----------+------------+----+
//
// Five signed 16-bit integers, low byte first. A day of 9999 marks a record without a day.
struct ControlRecord {
  static constexpr size_t kSize = 10;
  static constexpr size_t kDestNetOffset = 0;
  static constexpr size_t kDestNodeOffset = 2;
  static constexpr size_t kEchoGroupOffset = 4;
  static constexpr size_t kEchoNumberOffset = 6;
  static constexpr size_t kDayOffset = 8;
  static constexpr int16_t kNoDay = 9999;

  int16_t dest_net = 0;
  int16_t dest_node = 0;
  int16_t echo_group = 0;
  int16_t echo_number = 0;
  int16_t day = 0;

  // Reads a record from the first kSize bytes of `bytes`; a byte the view does not hold reads
  // as zero.
  static ControlRecord Decode(std::string_view bytes);
  // Returns the record's kSize bytes.
  std::string Encode() const;

  bool operator==(const ControlRecord&) const = default;
};

}  // namespace kovisk::echo

#endif  // KOVISK_ECHO_CONTROL_RECORD_H_
