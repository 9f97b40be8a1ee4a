/*
 * Builds the new content in a uniquely named file in the target's own directory, then renames it
 * over the target. Permissions, data, sync and close all come before the rename, so a failure in
 * any of them leaves the old content in place.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/failure.h"
#include "platform/host_file.h"
#include "platform/host_files.h"
#include "platform/real_file_system.h"
#include "platform/system_error.h"

namespace kovisk::platform {

namespace {

[[noreturn]] void ThrowErrno(int error, Refusal refusal = Refusal::kOpen) {
  throw SystemFailure(static_cast<unsigned long>(error), refusal);
}

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (done == 0) throw Failure(FailureCode::kDiskFull);
    data += done;
    size -= static_cast<size_t>(done);
  }
}

}  // namespace

void ReplaceHostFile(const std::string& host_path, std::string_view bytes) {
  if (host_path.empty()) throw Failure(FailureCode::kBadFileName);
  // mkostemp() writes the chosen name over the X's, so this string later names the file to rename
  // or unlink.
  std::string temporary = host_path + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  // The new file's name is free, so a missing entry is the directory it goes into.
  if (fd < 0 && errno == ENOENT) throw Failure(FailureCode::kPathNotFound);
  if (fd < 0) ThrowErrno(errno);
  try {
    // A page that replaces another keeps its permissions, owner and group.
    internal::FileOwnership like;
    // mkostemp() makes the file with mode 0600, so without a regular file to copy from it is
    // opened up to 0644.
    if (internal::KindOf(host_path, nullptr, &like) == internal::EntryKind::kFile) {
      internal::TakeOwnership(fd, like);
    } else if (::fchmod(fd, 0644) != 0) {
      ThrowErrno(errno);
    }
    WriteAll(fd, bytes.data(), bytes.size());
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
    // The descriptor is cleared before close(), so that the handler below cannot close the same
    // number again if close() fails.
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0 && errno != EINTR) ThrowErrno(errno);
    (void)internal::RenameOver(temporary, host_path);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace kovisk::platform
