/*
 * Reads host paths by the POSIX rule that a leading "/" alone makes a path absolute, and takes the
 * home directory from HOME.
 */
#include "platform/files/host_path.h"
#include "platform/files/os_files.h"
#include "platform/system/ascii.h"

namespace kovisk::platform {

bool IsAbsoluteHostPath(std::string_view path) { return path.starts_with("/"); }

bool IsDosPathOnly(std::string_view path) {
  // The size test comes first so that the indexes stay in range; "C:" and "C:x" both give false.
  return path.size() >= 3 && IsAsciiLetter(path[0]) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

std::string HostPathFrom(std::string_view directory, std::string_view path) {
  if (IsAbsoluteHostPath(path)) return std::string(path);
  return internal::JoinHostPath(std::string(directory), path);
}

std::optional<std::string> TildeHome(const Environment& environment) {
  std::optional<std::string> home = environment.Get("HOME");
  if (!home || home->empty()) return std::nullopt;
  return home;
}

}  // namespace kovisk::platform
