/*
 * Formats numbers and pads, trims, searches and cuts byte strings. The functions share no state.
 * Those that take a width, count or start test it first and throw through one helper, because a
 * negative value cast to unsigned would turn into a huge one. The padding functions build strings,
 * while trimming and cutting return views into the caller's text, which must outlive them.
 */
#include "text/text.h"

#include <algorithm>

#include "platform/errors/failure.h"

namespace kovisk::text {

namespace {

[[noreturn]] void IllegalFunctionCall() {
  throw platform::Failure(platform::FailureCode::kIllegalFunctionCall);
}

}  // namespace

std::string NumberText(int64_t value) { return std::to_string(value); }

double NumericValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  while (i < text.size() && platform::IsAsciiDigit(text[i])) {
    value = value * 10 + (text[i] - '0');
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    // "12.5x" has given 12 at this point; the 5 adds 5 * 0.1, and the "x" ends the loop at 12.5.
    for (++i; i < text.size() && platform::IsAsciiDigit(text[i]); ++i) {
      value += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  return negative ? -value : value;
}

std::string ZeroFill(std::string_view text, int width) {
  if (width < 0) IllegalFunctionCall();
  if (text.size() >= static_cast<size_t>(width)) return std::string(text);
  return std::string(width - text.size(), '0') + std::string(text);
}

void AppendZeroFilled(std::string& out, uint64_t value, size_t width) {
  // The largest uint64_t, 18446744073709551615, has 20 digits.
  char digits[20];
  size_t count = 0;
  // Runs at least once, so 0 gives one digit. Digits come out lowest first: 120 is stored as 0, 2,
  // 1 and read backwards below.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  // The test keeps the unsigned subtraction from wrapping.
  if (width > count) out.append(width - count, '0');
  while (count > 0) out += digits[--count];
}

std::string BlankFillLeft(std::string_view text, int width) {
  if (width < 0) IllegalFunctionCall();
  if (text.size() >= static_cast<size_t>(width)) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string FitRight(std::string_view text, int width) {
  if (width < 0) IllegalFunctionCall();
  std::string result(text.substr(0, static_cast<size_t>(width)));
  result.resize(static_cast<size_t>(width), ' ');
  return result;
}

std::string PadRight(std::string_view text, int width) {
  if (width < 0) IllegalFunctionCall();
  std::string result(text);
  if (result.size() < static_cast<size_t>(width)) result.resize(static_cast<size_t>(width), ' ');
  return result;
}

std::string_view TrimLeft(std::string_view text) {
  size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

std::string_view TrimRight(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view Trim(std::string_view text) { return TrimRight(TrimLeft(text)); }

int64_t Find(std::string_view text, std::string_view pattern, int64_t start) {
  if (start < 1) IllegalFunctionCall();
  // Without this test an empty pattern would be found just past the end of the text.
  if (static_cast<uint64_t>(start) > text.size()) return 0;
  size_t found = text.find(pattern, static_cast<size_t>(start - 1));
  return found == std::string_view::npos ? 0 : static_cast<int64_t>(found) + 1;
}

std::string_view Left(std::string_view text, int64_t count) {
  if (count < 0) IllegalFunctionCall();
  return text.substr(0, static_cast<size_t>(std::min<uint64_t>(count, text.size())));
}

std::string_view Right(std::string_view text, int64_t count) {
  if (count < 0) IllegalFunctionCall();
  size_t n = static_cast<size_t>(std::min<uint64_t>(count, text.size()));
  return text.substr(text.size() - n);
}

std::string_view Mid(std::string_view text, int64_t start, int64_t count) {
  if (start < 1 || count < 0) IllegalFunctionCall();
  if (static_cast<uint64_t>(start) > text.size()) return {};
  // The count is cut to the text's size before the cast, and substr cuts the rest: Mid("abcdef",
  // 5, 9) asks for 6 from index 4 and gives "ef".
  return text.substr(static_cast<size_t>(start - 1),
                     static_cast<size_t>(std::min<uint64_t>(count, text.size())));
}

std::string_view Mid(std::string_view text, int64_t start) {
  if (start < 1) IllegalFunctionCall();
  if (static_cast<uint64_t>(start) > text.size()) return {};
  return text.substr(static_cast<size_t>(start - 1));
}

}  // namespace kovisk::text
