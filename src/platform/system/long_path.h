#ifndef KOVISK_PLATFORM_SYSTEM_LONG_PATH_H_
#define KOVISK_PLATFORM_SYSTEM_LONG_PATH_H_

#include <cstddef>
#include <string>
#include <string_view>

// Windows paths past the length that every Windows call takes. Pure text work, so that it is
// tested on every system; the Windows file layer is its only user.
namespace kovisk::platform::internal {

// From this many UTF-16 characters on a path takes the "\\?\" form: below it every Windows
// file call takes a path as it is, also one that names a directory (MAX_PATH, 260, less the 12
// characters an 8.3 name needs).
constexpr size_t kLongPathFrom = 248;

// The form of a full Windows path (absolute and normalised, as GetFullPathNameW gives it:
// "C:\..." or "\\server\share\...", "\" between names) that the Windows file calls take at any
// length: from kLongPathFrom characters on "\\?\C:\..." or "\\?\UNC\server\share\...". A
// shorter path, one already in the "\\?\" or device ("\\.\") form and one of any other form are
// returned as they are.
std::wstring LongPathForm(std::wstring_view full_path);

}  // namespace kovisk::platform::internal

#endif  // KOVISK_PLATFORM_SYSTEM_LONG_PATH_H_
