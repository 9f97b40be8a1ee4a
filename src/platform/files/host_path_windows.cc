/*
 * Places a Windows path relative to a directory. HostPathFrom tries the forms in order: absolute,
 * rooted without a drive, drive without a root, then plain relative.
 */
#include "platform/files/host_path.h"
#include "platform/files/os_files.h"
#include "platform/system/ascii.h"

namespace kovisk::platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool IsAbsoluteHostPath(std::string_view path) { return internal::HostRootOf(path).has_value(); }

bool IsDosPathOnly(std::string_view) { return false; }

std::string HostPathFrom(std::string_view directory, std::string_view path) {
  if (IsAbsoluteHostPath(path)) return std::string(path);
  const std::string dir(directory);
  if (!path.empty() && IsSeparator(path[0])) {
    // Rooted on the directory's own drive (or share).
    std::string root = internal::HostRootOf(dir).value_or("\\");
    // The root brings its own separator, so the leading ones are dropped: "D:\conf\" with
    // "\dosbox\c" gives "D:\" and "dosbox\c".
    size_t start = 0;
    while (start < path.size() && IsSeparator(path[start])) ++start;
    return root + std::string(path.substr(start));
  }
  if (StartsWithDrive(path)) {
    // From "C:\conf\", "c:c" becomes "C:\conf\c", while "E:c" starts from "E:\".
    const bool same_drive = DriveLetterOf(dir) == DriveLetterOf(path);
    const std::string base = same_drive ? dir : std::string(path.substr(0, 2)) + "\\";
    return internal::JoinHostPath(base, path.substr(2));
  }
  return internal::JoinHostPath(dir, path);
}

std::optional<std::string> TildeHome(const Environment&) { return std::nullopt; }

}  // namespace kovisk::platform
