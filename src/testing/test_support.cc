#include "testing/test_support.h"

#include "platform/failure.h"

namespace kovisk::test_support {

CaughtFailure FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const platform::Failure& failure) {
    return {failure.code(), failure.operation(), failure.hint()};
  }
  return {};
}

int CodeOf(const std::function<void()>& call) { return FailureOf(call).code; }

std::string NodelistLine(std::string_view address, std::string_view bbs, std::string_view sysop) {
  std::string line(address);
  line += ' ';
  line.resize(39, ' ');
  line += bbs;
  line.resize(61, ' ');
  line += sysop;
  return line;
}

std::string MessageRecord(int16_t number, std::string_view subject, uint16_t net, uint16_t node,
                          uint8_t lead_byte) {
  std::string record(128, '\0');
  record[0] = static_cast<char>(lead_byte);
  record[1] = static_cast<char>(number & 0xFF);
  record[2] = static_cast<char>((number >> 8) & 0xFF);
  record.replace(3, 9, "From Name");
  record.replace(34, 8, "Old Name");
  record.replace(65, subject.size(), subject);
  record[104] = static_cast<char>(net >> 8);
  record[105] = static_cast<char>(net & 0xFF);
  record[106] = 1;
  record[116] = static_cast<char>(node & 0xFF);
  record[117] = static_cast<char>(node >> 8);
  return record;
}

std::string PlainBanner() {
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "\u2500";
  return "Kovisk Echo Report.  Version 1.52                  March 5, 1991   J. Marek Tull\n" +
         rule + "\n\n";
}

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string SlotMarker(int slot) { return std::string("\x18SOM") + static_cast<char>('0' + slot); }

}  // namespace kovisk::test_support
