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

namespace kovisk::platform {

FailureCode FailureCodeFromErrno(int error, Refusal refusal) {
  switch (error) {
    case ENOENT:
      return FailureCode::kFileNotFound;
    case ENOTDIR:
      return FailureCode::kPathNotFound;
    case EISDIR:
    case ELOOP:
      return FailureCode::kPathFileAccessError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FailureCode::kDiskFull;
    case EMFILE:
    case ENFILE:
      return FailureCode::kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return FailureCode::kBadFileName;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return refusal == Refusal::kOpen ? FailureCode::kPermissionDenied
                                       : FailureCode::kPathFileAccessError;
    case EXDEV:
      return FailureCode::kRenameAcrossDisks;
    case EEXIST:
    case ENOTEMPTY:
      return FailureCode::kFileAlreadyExists;
    case EBADF:
      return FailureCode::kBadFileMode;
    case ENOMEM:
      return FailureCode::kOutOfMemory;
    case ENXIO:
    case ENODEV:
      return FailureCode::kDiskNotReady;
    default:
      return FailureCode::kDeviceIoError;
  }
}

namespace internal {

namespace {

[[noreturn]] void ThrowErrno(int error, Refusal refusal = Refusal::kOpen) {
  throw Failure(FailureCodeFromErrno(error, refusal));
}

int RetryOpen(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens a host file that must be a regular file. The open does not block on a FIFO or a
// device: such a file, like a directory, is failure 75.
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
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
  }

  void Close() override {
    int fd = fd_;
    fd_ = -1;
    CloseDescriptor(fd);
  }

 private:
  int fd_;
};

std::unique_ptr<OutputFile> OutputFileOn(int fd, std::shared_ptr<const SystemCallFault> fault,
                                         std::string_view dos_path, const std::string& path) {
  return std::make_unique<BufferedOutputFile>(std::make_unique<PosixOutputChannel>(fd),
                                              std::move(fault), std::string(dos_path), path);
}

class PosixRecordFile : public RecordFile {
 public:
  explicit PosixRecordFile(int fd) : fd_(fd) {}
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

  void Sync() override {
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    CloseDescriptor(fd);
  }

 private:
  int fd_;
};

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override { ::close(fd_); }

 private:
  int fd_;
};

std::string ParentDirectory(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Pushes a rename to the disk. A directory that cannot be synced changes nothing for the
// rename itself, so its failure is not reported.
void SyncDirectory(const std::string& dir) {
  int fd = RetryOpen(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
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

EntryKind KindOf(const std::string& path, FileIdentity* identity) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    return errno == ELOOP ? EntryKind::kLoopOfLinks : EntryKind::kMissing;
  }
  if (identity) {
    *identity =
        FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), true};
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
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) return nullptr;
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<InputFile> OpenInput(const std::string& path) {
  std::unique_ptr<InputFile> file = TryOpenInput(path);
  if (!file) ThrowErrno(errno);
  return file;
}

std::unique_ptr<RecordFile> OpenRecord(const std::string& path, RecordAccess access,
                                       Create create) {
  int creating = create == Create::kYes ? O_CREAT : 0;
  int fd;
  if (access == RecordAccess::kRead) {
    fd = OpenRegularFile(path, O_RDONLY | creating);
  } else {
    fd = OpenRegularFile(path, O_RDWR | creating);
    for (int fallback : {O_WRONLY, O_RDONLY}) {
      if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) break;
      fd = OpenRegularFile(path, fallback | creating);
    }
  }
  if (fd < 0) ThrowErrno(errno);
  return std::make_unique<PosixRecordFile>(fd);
}

std::unique_ptr<OutputFile> OpenOutput(const std::string& path, std::string_view dos_path,
                                       std::shared_ptr<const SystemCallFault> fault) {
  // The content is discarded only once the file is known to be a regular one.
  int fd = OpenRegularFile(path, O_WRONLY | O_CREAT);
  if (fd < 0) ThrowErrno(errno);
  if (::ftruncate(fd, 0) != 0) {
    int error = errno;
    ::close(fd);
    ThrowErrno(error);
  }
  return OutputFileOn(fd, std::move(fault), dos_path, path);
}

std::unique_ptr<OutputFile> CreateNewFile(const std::string& path, std::string_view dos_path,
                                          std::shared_ptr<const SystemCallFault> fault) {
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
  return OutputFileOn(fd, std::move(fault), dos_path, path);
}

void RenameOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, Refusal::kDeleteOrRename);
  SyncDirectory(ParentDirectory(to));
}

std::unique_ptr<FileLock> LockFile(const std::string& path, std::chrono::milliseconds wait) {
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
    // A stop signal ends the wait too; the caller asks why it got no lock.
    if (std::chrono::steady_clock::now() >= give_up || StopSignalCaught()) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace internal
}  // namespace kovisk::platform
