/*
 * Asks iconv for the UTF-8 of each byte from 128 to 255 on its own and gives the table only when
 * all of them convert.
 */
#include <iconv.h>

#include "platform/console/code_page_system.h"

namespace kovisk::platform::internal {

std::optional<std::array<std::string, 128>> UpperHalfOf(int number) {
  const std::string name = "CP" + std::to_string(number);
  iconv_t converter = ::iconv_open("UTF-8", name.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::array<std::string, 128> upper;
  bool complete = true;
  for (int byte = 128; byte < 256 && complete; ++byte) {
    char in = static_cast<char>(byte);
    // Eight bytes are more than the four that a UTF-8 character takes at most.
    char out[8];
    char* in_next = &in;
    char* out_next = out;
    size_t in_left = 1, out_left = sizeof out;
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (::iconv(converter, &in_next, &in_left, &out_next, &out_left) == static_cast<size_t>(-1) ||
        in_left != 0) {
      complete = false;
    } else {
      upper[static_cast<size_t>(byte - 128)].assign(out, static_cast<size_t>(out_next - out));
    }
  }
  ::iconv_close(converter);
  // The converter is closed before this test, so both outcomes release it.
  if (!complete) return std::nullopt;
  return upper;
}

}  // namespace kovisk::platform::internal
