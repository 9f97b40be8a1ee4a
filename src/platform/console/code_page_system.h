#ifndef KOVISK_PLATFORM_CONSOLE_CODE_PAGE_SYSTEM_H_
#define KOVISK_PLATFORM_CONSOLE_CODE_PAGE_SYSTEM_H_

#include <array>
#include <optional>
#include <string>

// The system's converter under CodePage, one form a system (code_page_posix.cc with iconv,
// code_page_windows.cc with MultiByteToWideChar).
namespace kovisk::platform::internal {

// The UTF-8 of bytes 128 to 255 in DOS code page `number`; nothing when the system cannot
// convert every one of them.
std::optional<std::array<std::string, 128>> UpperHalfOf(int number);

}  // namespace kovisk::platform::internal

#endif  // KOVISK_PLATFORM_CONSOLE_CODE_PAGE_SYSTEM_H_
