/*
 * Turns text in a DOS code page into UTF-8 through a table of 128 strings, one for each byte from
 * 128 up. Cp437 fills the table from Cp437ToUtf8, and Load fills it with iconv for 850, 852 and
 * 866. ToUtf8 then looks up the high bytes and sends the runs between them through Cp437ToUtf8.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include "platform/console.h"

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
  // Returns a copy of the shared page, so 437 works without iconv.
  if (number == 437) return Cp437();
  if (number != 850 && number != 852 && number != 866) return std::nullopt;
  const std::string name = "CP" + std::to_string(number);
  iconv_t converter = ::iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  CodePage page;
  page.number_ = number;
  bool complete = true;
  for (int byte = 128; byte < 256 && complete; ++byte) {
    char in = static_cast<char>(byte);
    char out[8];
    char* in_next = &in;
    char* out_next = out;
    size_t in_left = 1, out_left = sizeof out;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // One byte that fails or is left unread ends the loop, and the page is given up as a whole.
    if (::iconv(converter, &in_next, &in_left, &out_next, &out_left) == static_cast<size_t>(-1) ||
        in_left != 0) {
      complete = false;
    } else {
      page.upper_[static_cast<size_t>(byte - 128)].assign(out, static_cast<size_t>(out_next - out));
    }
  }
  ::iconv_close(converter);
  if (!complete) return std::nullopt;
  return page;
}

std::string CodePage::ToUtf8(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  // Runs one step past the end so that the low bytes after the last high one are written too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && static_cast<unsigned char>(text[i]) < 128) continue;
    out += Cp437ToUtf8(text.substr(start, i - start));
    if (i < text.size()) out += upper_[static_cast<unsigned char>(text[i]) - 128u];
    start = i + 1;
  }
  return out;
}

}  // namespace kovisk::platform
