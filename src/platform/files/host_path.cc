/*
 * Finds a file's folder and tells directories from other paths, on top of the per-system path
 * calls.
 */
#include "platform/files/host_path.h"

#include "platform/files/os_files.h"

namespace kovisk::platform {

std::string HostFolderOf(std::string_view path) {
  const std::string absolute = HostPathFrom(WorkingDirectory(), path);
  std::optional<std::pair<std::string, std::string>> parts = internal::SplitHostPath(absolute);
  if (!parts) return absolute;
  // Joining an empty name leaves the directory with its separator.
  return internal::JoinHostPath(parts->first, "");
}

bool IsHostDirectory(const std::string& path) {
  return internal::KindOf(path) == internal::EntryKind::kDirectory;
}

}  // namespace kovisk::platform
