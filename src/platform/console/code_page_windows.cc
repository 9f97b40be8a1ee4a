#include <windows.h>

#include "platform/console/code_page_system.h"
#include "platform/system/windows_text.h"

namespace kovisk::platform::internal {

std::optional<std::array<std::string, 128>> UpperHalfOf(int number) {
  std::array<std::string, 128> upper;
  for (int byte = 128; byte < 256; ++byte) {
    const char in = static_cast<char>(byte);
    wchar_t out[4];
    int size =
        ::MultiByteToWideChar(static_cast<UINT>(number), MB_ERR_INVALID_CHARS, &in, 1, out, 4);
    if (size <= 0) return std::nullopt;
    upper[static_cast<size_t>(byte - 128)] = Utf8FromWide(std::wstring_view(out, size));
  }
  return upper;
}

}  // namespace kovisk::platform::internal
