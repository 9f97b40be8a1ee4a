#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host_files.h"

namespace kovisk::platform::internal {

FailureCode FailureCodeFromErrno(int error, Refusal refusal) {
  switch (error) {
    case ENOENT:
      return FailureCode::kFileNotFound;
    case ENOTDIR:
      return FailureCode::kPathNotFound;
    case EISDIR:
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

void FailIfDirectory(int fd) {
  struct stat info;
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    throw Failure(FailureCode::kPathFileAccessError);
  }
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

class PosixOutputFile : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}
  ~PosixOutputFile() override {
    if (fd_ < 0) return;
    if (!buffer_.empty()) (void)::write(fd_, buffer_.data(), buffer_.size());
    ::close(fd_);
  }

  void Write(std::string_view bytes) override {
    if (fd_ < 0) throw Failure(FailureCode::kBadFileNameOrNumber);
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) Flush();
  }

  void Sync() override {
    if (fd_ < 0) throw Failure(FailureCode::kBadFileNameOrNumber);
    Flush();
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    try {
      Flush();
    } catch (...) {
      fd_ = -1;
      ::close(fd);
      throw;
    }
    fd_ = -1;
    CloseDescriptor(fd);
  }

 private:
  static constexpr size_t kBufferSize = 1 << 16;

  void Flush() {
    if (buffer_.empty()) return;
    std::string pending;
    pending.swap(buffer_);
    WriteAll(fd_, pending.data(), pending.size());
  }

  int fd_;
  std::string buffer_;
};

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

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    CloseDescriptor(fd);
  }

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

std::optional<std::string> HostRootOf(std::string_view host_path) {
  if (!host_path.empty() && host_path[0] == '/') return std::string(1, '/');
  return std::nullopt;
}

std::optional<std::string> UnmappedDrive(char) { return std::nullopt; }

std::string CanonicalDirectory(const std::string& dir) {
  std::string canonical = dir;
  if (char* resolved = ::realpath(dir.c_str(), nullptr)) {
    canonical = resolved;
    std::free(resolved);
  }
  while (canonical.size() > 1 && canonical.back() == '/') canonical.pop_back();
  return canonical;
}

bool DirectoryHolds(const std::string& dir, const std::string& path) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         (dir == "/" || path[dir.size()] == '/'));
}

EntryKind KindOf(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return EntryKind::kMissing;
  if (S_ISDIR(info.st_mode)) return EntryKind::kDirectory;
  if (S_ISREG(info.st_mode)) return EntryKind::kFile;
  return EntryKind::kOther;
}

std::vector<std::string> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return names;
  while (dirent* entry = ::readdir(stream)) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(stream);
  return names;
}

std::unique_ptr<InputFile> OpenInput(const std::string& path) {
  int fd = RetryOpen(path, O_RDONLY);
  if (fd < 0) ThrowErrno(errno);
  FailIfDirectory(fd);
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<RecordFile> OpenRecord(const std::string& path, RecordAccess access,
                                       Create create) {
  int creating = create == Create::kYes ? O_CREAT : 0;
  int fd;
  if (access == RecordAccess::kRead) {
    fd = RetryOpen(path, O_RDONLY | creating);
  } else {
    fd = RetryOpen(path, O_RDWR | creating);
    for (int fallback : {O_WRONLY, O_RDONLY}) {
      if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) break;
      fd = RetryOpen(path, fallback | creating);
    }
  }
  if (fd < 0) ThrowErrno(errno);
  FailIfDirectory(fd);
  return std::make_unique<PosixRecordFile>(fd);
}

std::unique_ptr<OutputFile> OpenOutput(const std::string& path) {
  int fd = RetryOpen(path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) ThrowErrno(errno);
  FailIfDirectory(fd);
  return std::make_unique<PosixOutputFile>(fd);
}

void RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) ThrowErrno(errno, Refusal::kDeleteOrRename);
}

void RenameOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, Refusal::kDeleteOrRename);
  SyncDirectory(ParentDirectory(to));
}

}  // namespace kovisk::platform::internal
