#ifndef KOVISK_PLATFORM_SYSTEM_ASCII_H_
#define KOVISK_PLATFORM_SYSTEM_ASCII_H_

#include <optional>
#include <string>
#include <string_view>

// Letters, digits and drive letters as DOS and the host's formats take them: ASCII only,
// whatever the locale, so that a CP437 letter keeps its case as DOS keeps it in file names.
// For the program's bytes and for the UTF-16 of the Windows calls alike.
namespace kovisk::platform {

template <typename Char>
constexpr bool IsAsciiDigit(Char c) {
  return c >= Char('0') && c <= Char('9');
}

template <typename Char>
constexpr bool IsAsciiLetter(Char c) {
  return (c >= Char('A') && c <= Char('Z')) || (c >= Char('a') && c <= Char('z'));
}

// Returns `c` made a capital when it is one of the ASCII letters a to z, otherwise `c`.
constexpr char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Returns `c` made small when it is one of the ASCII letters A to Z, otherwise `c`.
constexpr char ToLowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Returns `text` with each ASCII letter made a capital (small); every other byte stays.
std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);

// True when `text` begins with a drive: a letter and ":" ("c:\GT", "D:").
template <typename Char>
constexpr bool StartsWithDrive(std::basic_string_view<Char> text) {
  return text.size() >= 2 && text[1] == Char(':') && IsAsciiLetter(text[0]);
}

// The capital letter of the drive `text` begins with ("c:\GT" gives 'C'); nothing when it
// begins with no drive.
std::optional<char> DriveLetterOf(std::string_view text);

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_SYSTEM_ASCII_H_
