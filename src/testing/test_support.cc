/*
 * Builds the byte-exact records, lines and banners that tests feed in or compare against, and
 * turns thrown failures into plain values. The line and record builders are layered, so a layout
 * is set in one place: the file form of a nodelist line adds only its line end, and a message
 * record gets its numbers from the same setter that tests can call on a finished record.
 */
#include "testing/test_support.h"

#include "app/failure_words.h"
#include "platform/errors/failure.h"

namespace kovisk::test_support {

// Only platform::Failure is caught; another exception type passes through to the test.
CaughtFailure FailureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const platform::Failure& failure) {
    return {failure.code(), failure.operation(), HintOf(failure), failure.dos_path()};
  }
  return {};
}

std::string HintOf(const platform::Failure& failure) { return app::FailureHint(failure); }

int CodeOf(const std::function<void()>& call) { return FailureOf(call).code; }

std::string NodelistLine(std::string_view address, std::string_view bbs, std::string_view sysop) {
  std::string line(address);
  line += ' ';
  // Resizing pads with blanks but also cuts: an address over 38 characters loses its blank or its
  // tail, so the next field still starts at index 39.
  line.resize(39, ' ');
  line += bbs;
  line.resize(61, ' ');
  line += sysop;
  return line;
}

std::string NodelistFileLine(std::string_view address, std::string_view bbs,
                             std::string_view sysop) {
  return NodelistLine(address, bbs, sysop) + "\r\n";
}

// The record must already hold 118 bytes. Number 258 puts 2 then 1 at offsets 1 and 2, while net
// 258 puts 1 then 2 at 104 and 105.
void SetRequestNumbers(std::string& record, int16_t number, uint16_t net, uint16_t node) {
  record[1] = static_cast<char>(number & 0xFF);
  record[2] = static_cast<char>((number >> 8) & 0xFF);
  record[104] = static_cast<char>(net >> 8);
  record[105] = static_cast<char>(net & 0xFF);
  record[116] = static_cast<char>(node & 0xFF);
  record[117] = static_cast<char>(node >> 8);
}

std::string MessageRecord(int16_t number, std::string_view subject, uint16_t net, uint16_t node,
                          uint8_t lead_byte) {
  std::string record(128, '\0');
  record[0] = static_cast<char>(lead_byte);
  record.replace(3, 9, "From Name");
  record.replace(34, 8, "Old Name");
  // Subjects up to 39 bytes end before the net at offset 104.
  record.replace(65, subject.size(), subject);
  record[106] = 1;
  SetRequestNumbers(record, number, net, node);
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

std::string ReadAll(platform::InputFile& file) {
  std::string all;
  char buffer[3];
  while (size_t got = file.Read(buffer, sizeof buffer)) all.append(buffer, got);
  return all;
}

std::time_t UtcSeconds(const std::tm& parts) {
  // Days from the civil calendar (proleptic Gregorian), years counted from March.
  long long year = parts.tm_year + 1900LL;
  long long month = parts.tm_mon + 1LL;
  // January and February count as months 10 and 11 of the previous year, which puts the leap day
  // last.
  year -= month <= 2 ? 1 : 0;
  long long era = (year >= 0 ? year : year - 399) / 400;
  long long year_of_era = year - era * 400;
  long long day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + parts.tm_mday - 1;
  long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 1 January 1970 gives era 4 and day_of_era 135080: 584388 + 135080 - 719468 = 0.
  long long days = era * 146097 + day_of_era - 719468;
  return static_cast<std::time_t>(days * 86400 + parts.tm_hour * 3600LL + parts.tm_min * 60LL +
                                  parts.tm_sec);
}

}  // namespace kovisk::test_support
