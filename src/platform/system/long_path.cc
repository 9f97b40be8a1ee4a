/*
 * Chooses the prefix by how the path begins, testing the system's own "\\?\" and "\\.\" forms
 * before the plain UNC one.
 */
#include "platform/system/long_path.h"

#include "platform/system/ascii.h"

namespace kovisk::platform::internal {

std::wstring LongPathForm(std::wstring_view full_path) {
  if (full_path.size() < kLongPathFrom) return std::wstring(full_path);
  const bool drive = full_path.size() >= 3 && StartsWithDrive(full_path) && full_path[2] == L'\\';
  if (drive) return L"\\\\?\\" + std::wstring(full_path);
  if (full_path.starts_with(L"\\\\")) {
    // "\\?\..." and "\\.\..." are the system's own forms already.
    if (full_path.size() >= 4 && (full_path[2] == L'?' || full_path[2] == L'.') &&
        full_path[3] == L'\\') {
      return std::wstring(full_path);
    }
    // The prefix brings its own backslashes, so the leading two are dropped: "\\server\share\x"
    // becomes "\\?\UNC\server\share\x".
    return L"\\\\?\\UNC\\" + std::wstring(full_path.substr(2));
  }
  return std::wstring(full_path);
}

}  // namespace kovisk::platform::internal
