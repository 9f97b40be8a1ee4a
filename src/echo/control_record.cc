/*
 * Converts a control record between its five fields and its ten bytes. Decode and Encode share the
 * offsets and the two helpers, so a record survives the round trip unchanged.
 */
#include "echo/control_record.h"

#include "text/coding.h"

namespace kovisk::echo {

namespace {

// The fields are 16-bit two's complement, low byte first.
int16_t ReadInt16(std::string_view bytes, size_t offset) {
  // The cast restores the sign: bytes FF FF decode to 65535 and become -1.
  return static_cast<int16_t>(text::DecodeLowByteFirst16(bytes, offset));
}

void WriteInt16(std::string& bytes, size_t offset, int16_t value) {
  text::EncodeLowByteFirst16(bytes, offset, static_cast<uint16_t>(value));
}

}  // namespace

// An empty view gives day 0, not kNoDay, so a caller has to check the length itself to notice a
// short record.
ControlRecord ControlRecord::Decode(std::string_view bytes) {
  ControlRecord record;
  record.dest_net = ReadInt16(bytes, kDestNetOffset);
  record.dest_node = ReadInt16(bytes, kDestNodeOffset);
  record.echo_group = ReadInt16(bytes, kEchoGroupOffset);
  record.echo_number = ReadInt16(bytes, kEchoNumberOffset);
  record.day = ReadInt16(bytes, kDayOffset);
  return record;
}

std::string ControlRecord::Encode() const {
  // The buffer gets its full size first because the fields are written in place by offset.
  std::string bytes(kSize, '\0');
  WriteInt16(bytes, kDestNetOffset, dest_net);
  WriteInt16(bytes, kDestNodeOffset, dest_node);
  WriteInt16(bytes, kEchoGroupOffset, echo_group);
  WriteInt16(bytes, kEchoNumberOffset, echo_number);
  WriteInt16(bytes, kDayOffset, day);
  return bytes;
}

}  // namespace kovisk::echo
