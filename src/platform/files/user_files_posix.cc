#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/errors/failure.h"
#include "platform/errors/failure_facts.h"
#include "platform/errors/system_error.h"
#include "platform/files/os_files.h"
#include "platform/files/os_files_posix.h"
#include "platform/files/real_file_system.h"
#include "platform/files/user_files.h"

namespace kovisk::platform {

namespace {

using internal::RetryOpen;
using internal::ThrowErrno;

// The log and the page get the mode of the user's own files.
constexpr mode_t kUserFileMode = 0644;

// The failure of a call that makes a file: a missing name there is its directory.
[[noreturn]] void ThrowMaking(int error) {
  if (error == ENOENT) {
    throw Failure(FailureCode::kPathNotFound).WithSystemMessage(SystemErrorMessage(ENOENT));
  }
  ThrowErrno(error);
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

// A log opened for appending at its first line.
class AppendingLog : public LogFile {
 public:
  explicit AppendingLog(std::string host_path) : host_path_(std::move(host_path)) {}
  ~AppendingLog() override {
    if (fd_ >= 0) ::close(fd_);
  }
  AppendingLog(const AppendingLog&) = delete;
  AppendingLog& operator=(const AppendingLog&) = delete;

  void Append(std::string_view line) override {
    if (fd_ < 0) Open();
    // One write per line: with O_APPEND the line lands whole at the end, whoever else writes.
    ssize_t done;
    do {
      done = ::write(fd_, line.data(), line.size());
    } while (done < 0 && errno == EINTR);
    if (done < 0) ThrowErrno(errno);
    if (static_cast<size_t>(done) != line.size()) {
      throw Failure(FailureCode::kDiskFull).WithReason(FailureReason::kCutShort);
    }
  }

 private:
  // Opens the log, making it when it is missing: a log made new belongs with its directory,
  // as the files made in the host tree do.
  void Open() {
    fd_ = RetryOpen(host_path_, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, kUserFileMode);
    if (fd_ >= 0) {
      internal::TakeDirectoryOwnership(fd_, host_path_);
      return;
    }
    if (errno == EEXIST) fd_ = RetryOpen(host_path_, O_WRONLY | O_APPEND);
    if (fd_ >= 0) return;
    const int error = errno;
    struct stat info;
    if ((error == EACCES || error == EPERM) && ::stat(host_path_.c_str(), &info) == 0 &&
        info.st_uid != ::geteuid()) {
      // Most often a log that a run of another user made first (root's cron).
      FailureFacts facts(FailureReason::kOwnedByAnother);
      facts.path = host_path_;
      const auto named = [](uid_t uid) {
        return internal::UserName(uid).value_or("user " + std::to_string(uid));
      };
      facts.owner = named(info.st_uid);
      facts.user = named(::geteuid());
      facts.user_account = internal::UserName(::geteuid()).value_or(std::to_string(::geteuid()));
      try {
        ThrowErrno(error);
      } catch (Failure& failure) {
        failure.WithFacts(std::move(facts));
        throw;
      }
    }
    ThrowMaking(error);
  }

  std::string host_path_;
  int fd_ = -1;
};

// The user database's entry that `look_up` finds (getpwuid_r or getpwnam_r with its key), as
// the name and the home directory; nothing when there is none or it cannot be read.
template <typename LookUp>
std::optional<FileOwner> UserEntry(const LookUp& look_up) {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = look_up(&entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error == EINTR) continue;
    if (error != 0 || found == nullptr) return std::nullopt;
    FileOwner owner;
    owner.id = std::to_string(found->pw_uid);
    owner.name = found->pw_name != nullptr ? found->pw_name : "";
    if (found->pw_dir != nullptr && found->pw_dir[0] != '\0') owner.home = found->pw_dir;
    return owner;
  }
}

}  // namespace

std::optional<FileOwner> SystemUserFiles::OwnerOf(const std::string& host_path) {
  struct stat status {};
  if (::stat(host_path.c_str(), &status) != 0) ThrowErrno(errno);
  const uid_t uid = status.st_uid;
  std::optional<FileOwner> owner =
      UserEntry([uid](passwd* entry, char* buffer, size_t size, passwd** found) {
        return ::getpwuid_r(uid, entry, buffer, size, found);
      });
  if (!owner) owner = FileOwner{std::to_string(uid), std::nullopt, std::nullopt};
  return owner;
}

std::optional<std::string> SystemUserFiles::HomeOf(const std::string& user_name) {
  // A name with a NUL in it names no one; getpwnam_r would read it up to the NUL.
  if (user_name.empty() || user_name.find('\0') != std::string::npos) return std::nullopt;
  std::optional<FileOwner> entry =
      UserEntry([&user_name](passwd* found_entry, char* buffer, size_t size, passwd** found) {
        return ::getpwnam_r(user_name.c_str(), found_entry, buffer, size, found);
      });
  if (!entry) return std::nullopt;
  return entry->home;
}

std::string SystemUserFiles::Read(const std::string& host_path) {
  const int fd = RetryOpen(host_path, O_RDONLY);
  if (fd < 0) ThrowErrno(errno);
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(fd);
      ThrowErrno(error);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return content;
}

void SystemUserFiles::Replace(const std::string& host_path, std::string_view bytes) {
  if (host_path.empty()) throw Failure(FailureCode::kBadFileName);
  std::string temporary = host_path + ".XXXXXX";
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  // The new file's name is free, so a missing entry is the directory it goes into.
  if (fd < 0) ThrowMaking(errno);
  try {
    // A page that replaces another keeps its permissions, owner and group.
    internal::FileOwnership like;
    if (internal::KindOf(host_path, nullptr, &like) == internal::EntryKind::kFile) {
      (void)internal::TakeAfter(fd, like, host_path);
    } else if (::fchmod(fd, kUserFileMode) != 0) {
      ThrowErrno(errno);
    } else {
      // A new page belongs with its directory, as the files made in the host tree do.
      internal::TakeDirectoryOwnership(fd, host_path);
    }
    WriteAll(fd, bytes.data(), bytes.size());
    if (::fsync(fd) != 0) ThrowErrno(errno);
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0 && errno != EINTR) ThrowErrno(errno);
    // One rename: the directory is opened for its push and closed again.
    internal::SyncedDirectories directory;
    (void)internal::RenameOver(temporary, host_path, directory);
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
}

std::unique_ptr<LogFile> SystemUserFiles::OpenLog(const std::string& host_path) {
  return std::make_unique<AppendingLog>(host_path);
}

}  // namespace kovisk::platform
