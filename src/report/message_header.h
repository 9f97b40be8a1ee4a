#ifndef KOVISK_REPORT_MESSAGE_HEADER_H_
#define KOVISK_REPORT_MESSAGE_HEADER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovisk::report {

// One 128-byte record of the netmail base's MESSAGE.CTL, as far as the program reads and
// writes it. Every other byte is kept as it is.
//
//   offset   0  lead byte (0 for a request)
//            1  message number, 16 bits, low byte first
//           34  recipient name, 31 bytes
//           65  subject, 31 bytes
//          104  requester net, 16 bits, HIGH byte first
//          106  tested with the net bytes: all three 0 means no requester
//          116  requester node, 16 bits, low byte first
class MessageHeaderRecord {
 public:
  static constexpr size_t kSize = 128;
  static constexpr size_t kLeadByteOffset = 0;
  static constexpr size_t kMessageNumberOffset = 1;
  static constexpr size_t kToNameOffset = 34;
  static constexpr size_t kSubjectOffset = 65;
  static constexpr size_t kTextFieldLength = 31;
  static constexpr size_t kRequesterNetOffset = 104;
  static constexpr size_t kRequesterTestOffset = 106;
  static constexpr size_t kRequesterNodeOffset = 116;

  // Takes the record's bytes; a shorter text is filled with zero bytes to 128.
  explicit MessageHeaderRecord(std::string bytes);

  const std::string& bytes() const { return bytes_; }

  // The request test: lead byte 0, bytes 104 to 106 not all 0, and "ECHOMAIL REPORT" at the
  // subject's first byte or at its eleventh; at the eleventh only when " - KOV " does not stand
  // just before it, as in a reply written with a three-character own address.
  bool IsRequest() const { return IsRequest(bytes_); }
  // The same test on the 128 bytes of a record that stands in a block of records.
  static bool IsRequest(std::string_view record);

  int16_t MessageNumber() const;
  uint16_t RequesterNet() const;
  uint16_t RequesterNode() const;
  std::string_view ToName() const;
  std::string_view Subject() const;

  // The recipient: `sysop_name` cut to 31 bytes, zero-filled.
  void SetToName(std::string_view sysop_name);
  // The subject: own_address + " - KOV ECHOMAIL REPORT" + two zero bytes, cut to 31 bytes or
  // filled with blanks.
  void SetReplySubject(std::string_view own_address);

 private:
  std::string bytes_;
};

// The requester address of a net and node: each zero-filled to at least three digits, joined
// by "/" ("123/045").
std::string RequesterAddress(uint16_t net, uint16_t node);

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_MESSAGE_HEADER_H_
