#include "platform/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kovisk::platform {

AppendingLogFile::~AppendingLogFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> AppendingLogFile::Append(std::string_view line) {
  if (fd_ < 0) {
    do {
      fd_ = ::open(host_path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) return std::string(std::strerror(errno));
  }
  // One write per line: with O_APPEND the line lands whole at the end, whoever else writes.
  ssize_t done;
  do {
    done = ::write(fd_, line.data(), line.size());
  } while (done < 0 && errno == EINTR);
  if (done < 0) return std::string(std::strerror(errno));
  if (static_cast<size_t>(done) != line.size()) return std::string("the line was cut short");
  return std::nullopt;
}

}  // namespace kovisk::platform
