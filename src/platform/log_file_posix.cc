#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/log_file.h"

namespace kovisk::platform {

AppendingLogFile::~AppendingLogFile() {
  if (file_ >= 0) ::close(static_cast<int>(file_));
}

std::optional<std::string> AppendingLogFile::Append(std::string_view line) {
  if (file_ < 0) {
    int fd;
    do {
      fd = ::open(host_path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::string(std::strerror(errno));
    file_ = fd;
  }
  // One write per line: with O_APPEND the line lands whole at the end, whoever else writes.
  ssize_t done;
  do {
    done = ::write(static_cast<int>(file_), line.data(), line.size());
  } while (done < 0 && errno == EINTR);
  if (done < 0) return std::string(std::strerror(errno));
  if (static_cast<size_t>(done) != line.size()) return std::string("the line was cut short");
  return std::nullopt;
}

}  // namespace kovisk::platform
