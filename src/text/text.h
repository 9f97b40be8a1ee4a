#ifndef KOVISK_TEXT_TEXT_H_
#define KOVISK_TEXT_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/ascii.h"

// Text helpers over host bytes. Positions count from 1; case conversion touches the ASCII
// letters only; trimming removes blanks (32) only. A count below 0 or a start position below 1
// fails with 5 "Illegal function call".
namespace kovisk::text {

// A whole number in decimal digits, no blanks, "-" first when negative.
std::string NumberText(int64_t value);

// The number the text begins with, leading blanks skipped: an optional sign, digits and an
// optional fraction. 0 when the text begins with no number.
double NumericValue(std::string_view text);

// Puts "0" characters before `text` up to `width`; a text of `width` or more comes back as it
// is.
std::string ZeroFill(std::string_view text, int width);
// Appends the digits of `value` to `out`, with "0" characters before them up to `width`.
void AppendZeroFilled(std::string& out, uint64_t value, size_t width);
// Puts blanks before `text` up to `width`; a longer text comes back as it is.
std::string BlankFillLeft(std::string_view text, int width);
// Blank-pads `text` on the right to `width`, or cuts it to `width`.
std::string FitRight(std::string_view text, int width);
// `text` followed by blanks up to `width` characters; a longer text is not cut.
std::string PadRight(std::string_view text, int width);

std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);
std::string_view Trim(std::string_view text);

// The file layer folds DOS names with the same casing.
using platform::ToLowerAscii;
using platform::ToUpperAscii;

// The position of the first `pattern` in `text` at or after `start`, 0 when there is none.
// An empty pattern is found at `start` when start lies within the text.
int64_t Find(std::string_view text, std::string_view pattern, int64_t start = 1);

// The first `count` characters (all when the text is shorter).
std::string_view Left(std::string_view text, int64_t count);
// The last `count` characters (all when the text is shorter).
std::string_view Right(std::string_view text, int64_t count);
// `count` characters from position `start` (fewer at the end, none past it).
std::string_view Mid(std::string_view text, int64_t start, int64_t count);
// Everything from position `start` on.
std::string_view Mid(std::string_view text, int64_t start);

}  // namespace kovisk::text

#endif  // KOVISK_TEXT_TEXT_H_
