#ifndef KOVISK_PLATFORM_DOS_PATH_H_
#define KOVISK_PLATFORM_DOS_PATH_H_

#include <string>
#include <string_view>
#include <vector>

namespace kovisk::platform {

// Returns `c` made a capital when it is one of the ASCII letters a to z, otherwise `c`.
inline char ToUpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Returns `text` with the ASCII letters a to z made capitals; every other byte stays, so a
// CP437 letter keeps its case as DOS keeps it in file names.
std::string ToUpperAscii(std::string_view text);

// Returns the components of a DOS path text without its drive: the pieces between "\" and "/"
// separators, in order, empty ones dropped ("\GT\\MM/" gives "GT", "MM").
std::vector<std::string_view> SplitDosPath(std::string_view path);

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_DOS_PATH_H_
