/*
 * Converts between a DOS code page and UTF-8 with a table of the 128 upper bytes, taken from
 * Cp437ToUtf8 for 437 and from internal::UpperHalfOf for the other pages. ToUtf8 looks bytes up by
 * index. FromUtf8 searches the same table by value and then tries the CP437 glyphs of the low
 * bytes.
 */
#include "platform/console/code_page.h"

#include <utility>

#include "platform/console/code_page_system.h"
#include "platform/console/console.h"

namespace kovisk::platform {

const CodePage& CodePage::Cp437() {
  static const CodePage page = [] {
    CodePage cp437;
    for (int byte = 128; byte < 256; ++byte) {
      cp437.upper_[static_cast<size_t>(byte - 128)] =
          Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    }
    return cp437;
  }();
  return page;
}

std::optional<CodePage> CodePage::Load(int number) {
  if (number == 437) return Cp437();
  if (number != 850 && number != 852 && number != 866) return std::nullopt;
  std::optional<std::array<std::string, 128>> upper = internal::UpperHalfOf(number);
  if (!upper) return std::nullopt;
  CodePage page;
  page.number_ = number;
  page.upper_ = std::move(*upper);
  return page;
}

std::string CodePage::ToUtf8(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  // The extra step at i == text.size() writes the low bytes left after the last high one.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && static_cast<unsigned char>(text[i]) < 128) continue;
    AppendCp437AsUtf8(out, text.substr(start, i - start));
    if (i < text.size()) out += upper_[static_cast<unsigned char>(text[i]) - 128u];
    start = i + 1;
  }
  return out;
}

std::string CodePage::FromUtf8(std::string_view utf8) const {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The lead byte gives the length: C3 A9 is taken as two bytes and matched whole. A stray
    // continuation byte counts as one and ends up as "?".
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A character cut off at the end of the text takes what is left, which keeps i within bounds.
    if (i + length > utf8.size()) length = utf8.size() - i;
    const std::string_view character = utf8.substr(i, length);
    i += length;
    char byte = '?';
    for (int b = 128; b < 256; ++b) {
      if (upper_[static_cast<size_t>(b - 128)] == character) {
        byte = static_cast<char>(b);
        break;
      }
    }
    // The glyphs of the bytes that a DOS console acts on (the bell, backspace, tab, the line
    // ends and the escape that starts an ANSI sequence) stay "?".
    for (int b = 1; byte == '?' && b < 32; ++b) {
      if (b == 7 || b == 8 || b == 9 || b == 10 || b == 13 || b == 27) continue;
      if (Cp437ToUtf8(std::string(1, static_cast<char>(b))) == character) {
        byte = static_cast<char>(b);
      }
    }
    if (byte == '?' && Cp437ToUtf8("\x7f") == character) byte = '\x7f';
    out += byte;
  }
  return out;
}

}  // namespace kovisk::platform
