#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

#include "platform/buffered_output_file.h"
#include "platform/host_files.h"
#include "platform/signals.h"
#include "platform/system_error.h"

namespace kovisk::platform {

namespace internal {

namespace {

[[noreturn]] void ThrowErrno(int error, Refusal refusal = Refusal::kOpen) {
  throw SystemFailure(static_cast<unsigned long>(error), refusal);
}

int RetryOpen(const std::string& path, int flags) {
  int fd;
  do {
    // Never the controlling terminal: a device put in a file's place between the look at it
    // and the open must not become one.
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens a host file that the caller found to be a regular file. Should something else have
// taken its place since, the open does not block on it (a FIFO, a device), and it is 75.
int OpenRegularFile(const std::string& path, int flags) {
  int fd = RetryOpen(path, flags | O_NONBLOCK);
  if (fd < 0) {
    struct stat info;
    // A FIFO without a reader refuses a non-blocking open for writing.
    if (errno == ENXIO && ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      throw Failure(FailureCode::kPathFileAccessError);
    }
    return fd;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw Failure(FailureCode::kPathFileAccessError);
  }
  // The status flags as opened, O_NONBLOCK taken off again (the access mode and O_CREAT in
  // `flags` are not status flags and are ignored here).
  ::fcntl(fd, F_SETFL, flags);
  return fd;
}

void CloseDescriptor(int fd) {
  if (::close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

bool RunningAsRoot() { return ::geteuid() == 0; }

std::string ParentDirectory(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A file the program made in the host tree belongs with its directory: the directory's group,
// and its owner too when the program runs as root (from root's crontab beside a host that runs
// as its own user), so that the host can go on writing it.
void TakeDirectoryOwnership(int fd, const std::string& path) {
  struct stat dir;
  if (::stat(ParentDirectory(path).c_str(), &dir) != 0) return;
  const uid_t owner = RunningAsRoot() ? dir.st_uid : static_cast<uid_t>(-1);
  // A group the running user is not in stays the user's own.
  if (::fchown(fd, owner, dir.st_gid) != 0) return;
}

// Opens the file, making it when it is not there (and only then giving it its directory's
// ownership); one made by another meanwhile is opened as it is.
int OpenOrMake(const std::string& path, int flags, Create create) {
  if (create == Create::kYes) {
    int fd = OpenRegularFile(path, flags | O_CREAT | O_EXCL);
    if (fd >= 0) {
      TakeDirectoryOwnership(fd, path);
      return fd;
    }
    if (errno != EEXIST) return fd;
  }
  return OpenRegularFile(path, flags);
}

class PosixInputFile : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }

  size_t Read(char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) ThrowErrno(errno);
    }
  }

 private:
  int fd_;
};

// A push to the disk that the file does not support (a special file, some file systems) is no
// failure: there is nothing more the program can do for the data.
bool SyncUnsupported(int error) { return error == EINVAL || error == EROFS || error == ENOTSUP; }

// An output file's descriptor below its buffer.
class PosixOutputChannel : public OutputChannel {
 public:
  explicit PosixOutputChannel(int fd) : fd_(fd) {}
  ~PosixOutputChannel() override {
    if (fd_ >= 0) ::close(fd_);
  }

  size_t Write(const char* data, size_t size) override {
    for (;;) {
      ssize_t n = ::write(fd_, data, size);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) ThrowErrno(errno);
    }
  }

  void Sync() override {
    if (::fsync(fd_) != 0 && !SyncUnsupported(errno)) ThrowErrno(errno);
  }

  void Close() override {
    int fd = fd_;
    fd_ = -1;
    CloseDescriptor(fd);
  }

  bool open() const override { return fd_ >= 0; }

 private:
  int fd_;
};

class PosixRecordFile : public RecordFile {
 public:
  // `refused` is the error that kept the file from being opened for writing too, 0 when it is.
  PosixRecordFile(int fd, int refused, std::string dos_path, std::string path)
      : fd_(fd), refused_(refused), dos_path_(std::move(dos_path)), path_(std::move(path)) {}
  ~PosixRecordFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  uint64_t Length() override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) ThrowErrno(errno);
    return static_cast<uint64_t>(info.st_size);
  }

  size_t ReadAt(uint64_t offset, char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) ThrowErrno(errno);
    }
  }

  void WriteAt(uint64_t offset, std::string_view bytes) override {
    const char* data = bytes.data();
    size_t size = bytes.size();
    while (size > 0) {
      ssize_t done = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
      if (done < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(errno);
      }
      if (done == 0) throw Failure(FailureCode::kDiskFull);
      data += done;
      size -= static_cast<size_t>(done);
      offset += static_cast<uint64_t>(done);
    }
  }

  void CheckWritable() override {
    if (refused_ == 0) return;
    PathScope scope(dos_path_, path_);
    ThrowErrno(refused_);
  }

  void Sync() override {
    if (::fsync(fd_) != 0 && !SyncUnsupported(errno)) ThrowErrno(errno);
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    CloseDescriptor(fd);
  }

 private:
  int fd_;
  int refused_;
  std::string dos_path_;
  std::string path_;
};

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }

 private:
  int fd_;
};

// Pushes a rename to the disk. A file system that cannot push a directory changes nothing for
// the rename itself; any other failure means the new name may be lost at a power cut.
std::optional<std::string> SyncDirectory(const std::string& dir) {
  int fd = RetryOpen(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return SystemErrorMessage(static_cast<unsigned long>(errno));
  const int synced = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (synced != 0 && !SyncUnsupported(error)) ThrowErrno(error);
  return std::nullopt;
}

}  // namespace

std::string JoinHostPath(const std::string& dir, std::string_view name) {
  std::string joined = dir;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::optional<std::pair<std::string, std::string>> SplitHostPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return std::pair(slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1));
}

std::string WithoutTrailingSeparators(const std::string& dir) {
  std::string trimmed = dir;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  return trimmed;
}

std::optional<std::string> HostRootOf(std::string_view host_path) {
  if (!host_path.empty() && host_path[0] == '/') return std::string(1, '/');
  return std::nullopt;
}

std::optional<std::string> UnmappedDrive(char) { return std::nullopt; }

std::optional<char> OwnDriveOf(std::string_view) { return std::nullopt; }

std::string CanonicalDirectory(const std::string& dir) {
  std::string canonical = dir;
  if (char* resolved = ::realpath(dir.c_str(), nullptr)) {
    canonical = resolved;
    std::free(resolved);
  }
  return WithoutTrailingSeparators(canonical);
}

std::string ComparablePath(const std::string& path) { return path; }

bool DirectoryHolds(std::string_view dir, std::string_view path) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         (dir == "/" || path[dir.size()] == '/'));
}

EntryKind KindOf(const std::string& path, FileIdentity* identity, FileOwnership* ownership) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ELOOP ? EntryKind::kLoopOfLinks : EntryKind::kMissing;
  }
  if (identity) {
    *identity =
        FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), true};
  }
  if (ownership) {
    *ownership =
        FileOwnership{true, static_cast<uint32_t>(info.st_mode & 0777),
                      static_cast<uint32_t>(info.st_uid), static_cast<uint32_t>(info.st_gid)};
  }
  if (S_ISDIR(info.st_mode)) return EntryKind::kDirectory;
  if (S_ISREG(info.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

bool NameExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::optional<DirectoryStamp> StampOf(const std::string& dir) {
  struct stat info;
  if (::stat(dir.c_str(), &info) != 0) return std::nullopt;
  return DirectoryStamp{static_cast<int64_t>(info.st_mtim.tv_sec),
                        static_cast<int64_t>(info.st_mtim.tv_nsec),
                        static_cast<uint64_t>(info.st_ino)};
}

std::optional<std::vector<std::string>> DirectoryNames(const std::string& dir) {
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(stream)) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  return names;
}

std::unique_ptr<InputFile> TryOpenInput(const std::string& path) {
  // What the name leads to is looked at before anything is opened: opening a serial line or a
  // tape has effects of its own.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return nullptr;
  if (!S_ISREG(info.st_mode)) throw Failure(FailureCode::kPathFileAccessError);
  return OpenInput(path);
}

std::unique_ptr<InputFile> OpenInput(const std::string& path) {
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) ThrowErrno(errno);
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<RecordFile> OpenRecord(const std::string& path, std::string_view dos_path,
                                       RecordAccess access, Create create) {
  int fd;
  int refused = 0;
  if (access == RecordAccess::kRead) {
    fd = OpenOrMake(path, O_RDONLY, create);
  } else {
    fd = OpenOrMake(path, O_RDWR, create);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      refused = errno;
      for (int fallback : {O_WRONLY, O_RDONLY}) {
        fd = OpenOrMake(path, fallback, create);
        if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) break;
      }
    }
  }
  if (fd < 0) ThrowErrno(errno);
  return std::make_unique<PosixRecordFile>(fd, refused, std::string(dos_path), path);
}

std::unique_ptr<OutputChannel> OpenOutput(const std::string& path, Create create) {
  // The content is discarded only once the file is known to be a regular one.
  int fd = OpenOrMake(path, O_WRONLY, create);
  if (fd < 0) ThrowErrno(errno);
  if (::ftruncate(fd, 0) != 0) {
    int error = errno;
    ::close(fd);
    ThrowErrno(error);
  }
  return std::make_unique<PosixOutputChannel>(fd);
}

// The system lets the directory's own rules decide whether a file may be replaced.
void CheckReplaceable(const std::string&, const FileOwnership&) {}

void TakeOwnership(intptr_t file, const FileOwnership& like) {
  if (!like.known) return;
  const int fd = static_cast<int>(file);
  // The owner first: a change of owner clears permission bits that the mode then sets.
  if (::fchown(fd, like.owner, like.group) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), like.group) != 0) {
    // The running user may give it only a group of the user's own; otherwise it keeps the
    // user's.
  }
  (void)::fchmod(fd, like.permissions);
}

std::unique_ptr<OutputChannel> CreateNewFile(const std::string& path, const FileOwnership& like) {
  constexpr int kNew = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
  int fd = RetryOpen(path, kNew);
  // The name is taken, by a link too (whether it leads anywhere or not): what has it goes first.
  if (fd < 0 && errno == EEXIST) {
    struct stat info;
    if (::lstat(path.c_str(), &info) == 0) {
      // The name itself is removed, never what a link under it points to.
      if (S_ISDIR(info.st_mode)) throw Failure(FailureCode::kPathFileAccessError);
      if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        ThrowErrno(errno, Refusal::kDeleteOrRename);
      }
    }
    fd = RetryOpen(path, kNew);
  }
  if (fd < 0) ThrowErrno(errno);
  if (like.known) {
    TakeOwnership(fd, like);
  } else {
    TakeDirectoryOwnership(fd, path);
  }
  return std::make_unique<PosixOutputChannel>(fd);
}

std::optional<std::string> RenameOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, Refusal::kDeleteOrRename);
  return SyncDirectory(ParentDirectory(to));
}

std::unique_ptr<FileLock> LockFile(const std::string& path, std::chrono::milliseconds wait,
                                   const StopRequest* stop) {
  // A lock needs no access to the bytes; a file the system will not open for reading is
  // opened for writing only.
  int fd = RetryOpen(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = RetryOpen(path, O_WRONLY | O_NONBLOCK);
  if (fd < 0) ThrowErrno(errno);
  auto lock = std::make_unique<PosixFileLock>(fd);
  const auto give_up = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) ThrowErrno(errno);
    // A stop ends the wait too; the caller asks why it got no lock.
    if (std::chrono::steady_clock::now() >= give_up || (stop != nullptr && stop->Requested())) {
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace internal
}  // namespace kovisk::platform
