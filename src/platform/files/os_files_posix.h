#ifndef KOVISK_PLATFORM_FILES_OS_FILES_POSIX_H_
#define KOVISK_PLATFORM_FILES_OS_FILES_POSIX_H_

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/errors/system_error.h"

// What the POSIX form of the file calls (os_files_posix.cc) shares with the other POSIX back
// ends of the files the program opens (user_files_posix.cc).
namespace kovisk::platform::internal {

// Throws the failure of a system call that failed with `error` (see SystemFailure).
[[noreturn]] void ThrowErrno(int error, Refusal refusal = Refusal::kOpen);

// Opens `path` as open(2) does, closed on exec and never as the controlling terminal (a
// device put in a file's place must not become one), and again when a signal interrupted the
// call. A file made gets `mode` less the umask. Returns the descriptor, or -1 with errno set.
int RetryOpen(const std::string& path, int flags, mode_t mode = 0666);

// Gives a file the program made in `path` its directory's group, and its owner too when the
// program runs as root (from root's crontab beside a host that runs as its own user), so that
// the host can go on writing it; in a directory its group may write, the group may write the
// file too. Only what differs is changed; what the system refuses is left.
void TakeDirectoryOwnership(int fd, const std::string& path);

// The name of user `uid` in the user database; nothing when it has none.
std::optional<std::string> UserName(uid_t uid);

}  // namespace kovisk::platform::internal

#endif  // KOVISK_PLATFORM_FILES_OS_FILES_POSIX_H_
