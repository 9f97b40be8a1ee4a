#ifndef KOVISK_PLATFORM_HOST_FILE_H_
#define KOVISK_PLATFORM_HOST_FILE_H_

#include <string>
#include <string_view>

namespace kovisk::platform {

// Writes `bytes` as the whole content of the file at `host_path`, a path of this system taken
// as it is (no DOS path mapping): into a new file beside it, pushed to the disk, then renamed
// over it in one step, so that `host_path` names either its old content or all of `bytes`.
// Fails with the failure code of what went wrong, after removing the new file again.
void ReplaceHostFile(const std::string& host_path, std::string_view bytes);

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_HOST_FILE_H_
