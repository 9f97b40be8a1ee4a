#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/standard_streams.h"

namespace kovisk::platform {

void OpenMissingStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, and every lower one is open by now: this is `fd`.
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) {
      // No null device: a pipe whose other end is closed reads as empty and takes writes as a
      // reader that went away, which the console bears.
      int ends[2];
      if (::pipe(ends) != 0) ::_exit(127);
      opened = fd == 0 ? ends[0] : ends[1];
      ::close(fd == 0 ? ends[1] : ends[0]);
    }
    if (opened != fd) {
      if (::dup2(opened, fd) < 0) ::_exit(127);
      ::close(opened);
    }
  }
}

}  // namespace kovisk::platform
