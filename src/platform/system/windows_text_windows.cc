/*
 * Converts texts and host paths for the Windows calls, asking the system twice in each conversion:
 * once for the size, once to fill a buffer of that size. SystemPath starts from WidePath, which
 * runs WideFromText on each name, and sends relative and long paths through GetFullPathNameW to
 * LongPathForm.
 */
#include <windows.h>

#include "platform/system/long_path.h"
#include "platform/system/windows_text.h"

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
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  UINT code_page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  if (size == 0) {
    code_page = 437;
    flags = 0;
    size = ::MultiByteToWideChar(code_page, flags, text.data(), length, nullptr, 0);
  }
  std::wstring wide(static_cast<size_t>(size), L'\0');
  ::MultiByteToWideChar(code_page, flags, text.data(), length, wide.data(), size);
  return wide;
}

std::wstring WidePath(std::string_view host_path) {
  std::wstring wide;
  size_t start = 0;
  // Runs one step past the last character so that the final name is converted too: "a/b" gives
  // "a", then "\", then "b".
  for (size_t i = 0; i <= host_path.size(); ++i) {
    if (i == host_path.size() || host_path[i] == '\\' || host_path[i] == '/') {
      wide += WideFromText(host_path.substr(start, i - start));
      if (i < host_path.size()) wide += L'\\';
      start = i + 1;
    }
  }
  return wide;
}

std::wstring SystemPath(std::string_view host_path) {
  std::wstring wide = WidePath(host_path);
  const bool full =
      (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') || wide.starts_with(L"\\\\");
  if (full && wide.size() < kLongPathFrom) return wide;
  // The "\\?\" form is taken as it is written, so it gets what the system would make of the
  // path: "." and ".." worked out, trailing dots and blanks of a name dropped.
  DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full_path(size, L'\0');
  DWORD got = ::GetFullPathNameW(wide.c_str(), size, full_path.data(), nullptr);
  // The first call's size counts the closing null and a successful second call's does not, so a
  // result of size or more means the full path no longer fits, as when the working directory
  // changed in between. The path then goes back as WidePath made it.
  if (got == 0 || got >= size) return wide;
  full_path.resize(got);
  return LongPathForm(full_path);
}

}  // namespace kovisk::platform::internal
