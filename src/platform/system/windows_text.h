#ifndef KOVISK_PLATFORM_SYSTEM_WINDOWS_TEXT_H_
#define KOVISK_PLATFORM_SYSTEM_WINDOWS_TEXT_H_

#include <string>
#include <string_view>

// Texts between the program's bytes and the UTF-16 of the Windows calls; Windows back ends only.
namespace kovisk::platform::internal {

// UTF-16 to UTF-8.
std::string Utf8FromWide(std::wstring_view wide);

// UTF-8 to UTF-16; a text that is not valid UTF-8 is read as CP437, one character a byte, as
// DOS names it.
std::wstring WideFromText(std::string_view text);

// A host path in UTF-16, each component converted on its own (a directory named in UTF-8 may
// hold a file with a CP437 name), separators as "\".
std::wstring WidePath(std::string_view host_path);

// A host path as the Windows file calls take it at any length: WidePath, and from
// kLongPathFrom characters on (see long_path.h) made absolute and normalised as the system does
// (GetFullPathNameW) and put in the "\\?\" form. A relative path is made absolute first, since
// that may make it long.
std::wstring SystemPath(std::string_view host_path);

}  // namespace kovisk::platform::internal

#endif  // KOVISK_PLATFORM_SYSTEM_WINDOWS_TEXT_H_
