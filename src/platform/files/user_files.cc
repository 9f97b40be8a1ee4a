/*
 * Forwards the directory test and the containing-folder lookup to the host path helpers, adding no
 * checks itself.
 */
#include "platform/files/user_files.h"

#include "platform/files/host_path.h"

namespace kovisk::platform {

bool SystemUserFiles::IsDirectory(const std::string& host_path) {
  return IsHostDirectory(host_path);
}

std::string SystemUserFiles::FolderOf(std::string_view host_path) {
  return HostFolderOf(host_path);
}

}  // namespace kovisk::platform
