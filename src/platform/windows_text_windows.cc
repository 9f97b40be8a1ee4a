/*
 * Converts between UTF-8 and UTF-16 through the Windows calls, with CP437 as the second reading
 * for bytes that are not valid UTF-8.
 */
#include <windows.h>

#include "platform/windows_text.h"

namespace kovisk::platform::internal {

std::string Utf8FromWide(std::wstring_view wide) {
  if (wide.empty()) return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                   0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
}

std::wstring WideFromText(std::string_view text) {
  // The system call fails on a length of zero, so empty text returns first.
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  UINT code_page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  // Zero marks a failed strict reading, since the text is not empty here: a lone byte 0x84 is then
  // sized and read again as CP437.
  if (size == 0) {
    code_page = 437;
    flags = 0;
    size = ::MultiByteToWideChar(code_page, flags, text.data(), length, nullptr, 0);
  }
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(code_page, flags, text.data(), length, wide.data(), size);
  return wide;
}

}  // namespace kovisk::platform::internal
