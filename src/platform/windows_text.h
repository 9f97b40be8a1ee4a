#ifndef KOVISK_PLATFORM_WINDOWS_TEXT_H_
#define KOVISK_PLATFORM_WINDOWS_TEXT_H_

#include <string>
#include <string_view>

// Texts between the program's bytes and the UTF-16 of the Windows calls; Windows back ends only.
namespace kovisk::platform::internal {

// UTF-16 to UTF-8.
std::string Utf8FromWide(std::wstring_view wide);

// UTF-8 to UTF-16; a text that is not valid UTF-8 is read as CP437, one character a byte, as
// DOS names it.
std::wstring WideFromText(std::string_view text);

}  // namespace kovisk::platform::internal

#endif  // KOVISK_PLATFORM_WINDOWS_TEXT_H_
