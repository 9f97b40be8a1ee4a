#include "platform/files/os_files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/errors/system_error.h"
#include "platform/files/buffered_output_file.h"
#include "platform/files/os_files.h"
#include "platform/system/signals.h"

namespace kovisk::platform {

namespace internal {

void ThrowErrno(int error, Refusal refusal) {
  throw SystemFailure(static_cast<unsigned long>(error), refusal);
}

int RetryOpen(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

namespace {

// The failure of a call on an open file, named by its DOS text and host path.
[[noreturn]] void ThrowErrnoOn(int error, const std::string& dos_path, const std::string& path) {
  PathScope scope(dos_path, path);
  ThrowErrno(error);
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

}  // namespace

void TakeDirectoryOwnership(int fd, const std::string& path) {
  struct stat dir;
  if (::stat(ParentDirectory(path).c_str(), &dir) != 0) return;
  // A new file is the running user's, in the directory's group when the directory is
  // set-group-ID and in the user's own otherwise: only what differs is changed.
  const uid_t made_owner = ::geteuid();
  const gid_t made_group = (dir.st_mode & S_ISGID) ? dir.st_gid : ::getegid();
  const uid_t owner =
      RunningAsRoot() && dir.st_uid != made_owner ? dir.st_uid : static_cast<uid_t>(-1);
  const gid_t group = dir.st_gid != made_group ? dir.st_gid : static_cast<gid_t>(-1);
  // A group the running user is not in stays the user's own.
  if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
      ::fchown(fd, owner, group) != 0) {
    return;
  }
  // In a directory its group may write, the group may write the file too (the umask of a
  // user's shell or cron takes that away), and read it where it may read the directory.
  if ((dir.st_mode & S_IWGRP) == 0) return;
  struct stat made;
  if (::fstat(fd, &made) != 0) return;
  const mode_t wanted = made.st_mode | S_IWGRP | (dir.st_mode & S_IRGRP);
  if ((wanted & 07777) != (made.st_mode & 07777)) (void)::fchmod(fd, wanted & 07777);
}

namespace {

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
  PosixInputFile(int fd, std::string_view dos_path, std::string path)
      : fd_(fd), dos_path_(dos_path), path_(std::move(path)) {}
  ~PosixInputFile() override { ::close(fd_); }

  size_t Read(char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) ThrowErrnoOn(errno, dos_path_, path_);
    }
  }

 private:
  int fd_;
  std::string dos_path_;
  std::string path_;
};

// Whether the system's answer to a directory's push says only that the file system cannot push
// a directory: nothing more can be done for the rename then. A read-only file system says so
// too on some systems; one that is really mounted read-only has lost what was written.
bool DirectorySyncUnsupported(int fd, int error) {
  if (error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP) return true;
  if (error != EROFS) return false;
  struct statvfs mount;
  return ::fstatvfs(fd, &mount) == 0 && (mount.f_flag & ST_RDONLY) == 0;
}

// When a directory last changed, and which one it is, from its status.
DirectoryStamp StampFrom(const struct stat& info) {
  return DirectoryStamp{static_cast<int64_t>(info.st_mtim.tv_sec),
                        static_cast<int64_t>(info.st_mtim.tv_nsec),
                        static_cast<uint64_t>(info.st_ino)};
}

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

  // Whatever keeps the file from the disk is a failure: the data may be lost.
  void Sync() override {
    if (::fsync(fd_) != 0) ThrowErrno(errno);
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

  uint64_t Length() override { return static_cast<uint64_t>(Status().st_size); }

  FileStamp Stamp() override {
    const struct stat info = Status();
    return FileStamp{static_cast<uint64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                     static_cast<int64_t>(info.st_mtim.tv_nsec)};
  }

  bool StillNamed() override { return Named(Status()); }

  std::optional<uint64_t> LengthWhileNamed() override {
    const struct stat open = Status();
    if (!Named(open)) return std::nullopt;
    return static_cast<uint64_t>(open.st_size);
  }

  size_t ReadAt(uint64_t offset, char* buffer, size_t size) override {
    for (;;) {
      ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) Fail(errno);
    }
  }

  void WriteAt(uint64_t offset, std::string_view bytes) override {
    const char* data = bytes.data();
    size_t size = bytes.size();
    written_ = true;
    while (size > 0) {
      ssize_t done = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
      if (done < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
      }
      if (done == 0) {
        PathScope scope(dos_path_, path_);
        throw Failure(FailureCode::kDiskFull);
      }
      data += done;
      size -= static_cast<size_t>(done);
      offset += static_cast<uint64_t>(done);
    }
  }

  void Truncate(uint64_t size) override {
    written_ = true;
    while (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      if (errno != EINTR) Fail(errno);
    }
  }

  void Touch() override {
    if (::futimens(fd_, nullptr) != 0) Fail(errno);
  }

  void CheckWritable() override {
    if (refused_ == 0) return;
    Fail(refused_);
  }

  // A file this descriptor never wrote has nothing of the run's to push (and on a read-only
  // mount would only fail); whatever keeps written records from the disk is a failure.
  void Sync() override {
    if (written_ && ::fsync(fd_) != 0) Fail(errno);
  }

  void Close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail(errno);
  }

 private:
  // Whether the name the file was opened by leads to the open file of status `open`.
  bool Named(const struct stat& open) {
    struct stat named;
    if (::stat(path_.c_str(), &named) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return false;
      ThrowErrnoOn(errno, dos_path_, path_);
    }
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
  }

  [[noreturn]] void Fail(int error) { ThrowErrnoOn(error, dos_path_, path_); }

  struct stat Status() {
    struct stat info;
    if (::fstat(fd_, &info) != 0) Fail(errno);
    return info;
  }

  int fd_;
  int refused_;
  std::string dos_path_;
  std::string path_;
  bool written_ = false;
};

// A lock on a descriptor; none (-1) for a directory on a file system without locks.
class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  ~PosixFileLock() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Holds() const override { return fd_ >= 0; }

 private:
  int fd_;
};

// Whether flock's answer says that the file system gives no such locks.
bool NoLocksHere(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

// One try at the open-file-description lock of the whole file, for a file system without
// flock: it goes with the descriptor as flock does, and closing another descriptor of the
// file does not drop it. True when taken, false while another holds it; `error` is set when
// the system gives none either.
bool TryDescriptionLock(int fd, int* error) {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    *error = errno;
    return false;
  }
}

// The lock a file system without any lock cannot give.
[[noreturn]] void ThrowNoLocks(int error, const std::string& path) {
  PathScope scope("", path);
  throw Failure(FailureCode::kPermissionDenied)
      .WithSystemMessage(SystemErrorMessage(static_cast<unsigned long>(error)))
      .WithReason(FailureReason::kNoLocks);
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

EntryKind KindOf(const std::string& path, FileIdentity* identity, FileOwnership* ownership,
                 bool* is_link) {
  // The name itself first: only a link costs a second call, for the file it leads to.
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) {
    return errno == ELOOP ? EntryKind::kLoopOfLinks : EntryKind::kMissing;
  }
  if (S_ISLNK(info.st_mode)) {
    if (is_link) *is_link = true;
    if (::stat(path.c_str(), &info) != 0) {
      return errno == ELOOP ? EntryKind::kLoopOfLinks : EntryKind::kMissing;
    }
  }
  if (identity) {
    *identity =
        FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), true};
  }
  if (ownership) {
    *ownership =
        FileOwnership{true, static_cast<uint32_t>(info.st_mode & 07777),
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
  return StampFrom(info);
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

std::unique_ptr<InputFile> TryOpenInput(const std::string& path, std::string_view dos_path) {
  // What the name leads to is looked at before anything is opened: opening a serial line or a
  // tape has effects of its own.
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return nullptr;
  if (!S_ISREG(info.st_mode)) throw Failure(FailureCode::kPathFileAccessError);
  return OpenInput(path, dos_path);
}

std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string_view dos_path) {
  int fd = OpenRegularFile(path, O_RDONLY);
  if (fd < 0) ThrowErrno(errno);
  return std::make_unique<PosixInputFile>(fd, dos_path, path);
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

std::optional<std::string> LinkTarget(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return std::nullopt;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

namespace {

// The extended attributes a file keeps when another takes its place: the access control list
// and those a program sets (user, and trusted for root), not the system's own labels (security),
// which the system gives each file itself.
bool KeptAttribute(std::string_view name) {
  return name == "system.posix_acl_access" || name.starts_with("user.") ||
         name.starts_with("trusted.");
}

// The names of a file's extended attributes (links followed, or of the open file); nothing
// where the file system has none.
std::vector<std::string> AttributeNames(const std::string* path, int fd) {
  std::vector<std::string> names;
  std::string list;
  for (;;) {
    ssize_t size = path ? ::listxattr(path->c_str(), nullptr, 0) : ::flistxattr(fd, nullptr, 0);
    if (size <= 0) return names;
    list.resize(static_cast<size_t>(size));
    size = path ? ::listxattr(path->c_str(), list.data(), list.size())
                : ::flistxattr(fd, list.data(), list.size());
    if (size >= 0) {
      list.resize(static_cast<size_t>(size));
      break;
    }
    if (errno != ERANGE) return names;
  }
  for (size_t start = 0; start < list.size();) {
    const size_t end = list.find('\0', start);
    std::string name = list.substr(start, end - start);
    if (KeptAttribute(name)) names.push_back(std::move(name));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return names;
}

// An extended attribute's value (links followed, or of the open file); nothing when it cannot
// be read.
std::optional<std::string> AttributeValue(const std::string* path, int fd,
                                          const std::string& name) {
  std::string value;
  for (;;) {
    ssize_t size = path ? ::getxattr(path->c_str(), name.c_str(), nullptr, 0)
                        : ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    value.resize(static_cast<size_t>(size));
    size = path ? ::getxattr(path->c_str(), name.c_str(), value.data(), value.size())
                : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (size >= 0) {
      value.resize(static_cast<size_t>(size));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

std::string AttributePhrase(const std::string& name) {
  return name == "system.posix_acl_access" ? std::string("its access control list")
                                           : "its extended attribute " + name;
}

std::string Octal(uint32_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

// Gives the new file the extended attributes of the file at `like_path` that it may keep, and
// takes away those it got that the other has not (an access control list from its directory's
// default); what cannot be set goes into `not_kept`.
void TakeAttributes(int fd, const std::string& like_path, std::vector<std::string>& not_kept) {
  const std::vector<std::string> wanted = AttributeNames(&like_path, -1);
  const std::vector<std::string> has = AttributeNames(nullptr, fd);
  for (const std::string& name : wanted) {
    const std::optional<std::string> value = AttributeValue(&like_path, -1, name);
    if (!value) continue;
    const bool present = std::find(has.begin(), has.end(), name) != has.end();
    if (present && AttributeValue(nullptr, fd, name) == value) continue;
    if (::fsetxattr(fd, name.c_str(), value->data(), value->size(), 0) != 0) {
      not_kept.push_back(AttributePhrase(name) + " (" +
                         SystemErrorMessage(static_cast<unsigned long>(errno)) + ")");
    }
  }
  for (const std::string& name : has) {
    if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) continue;
    if (::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA) {
      not_kept.push_back("no " + AttributePhrase(name) + " (" +
                         SystemErrorMessage(static_cast<unsigned long>(errno)) + ")");
    }
  }
}

}  // namespace

std::vector<std::string> TakeAfter(intptr_t file, const FileOwnership& like,
                                   const std::string& like_path) {
  std::vector<std::string> not_kept;
  if (!like.known) return not_kept;
  const int fd = static_cast<int>(file);
  struct stat made;
  if (::fstat(fd, &made) != 0) return not_kept;
  // The owner first: a change of owner clears the set-user-ID and set-group-ID bits, which the
  // mode then sets.
  const bool owner_differs = made.st_uid != like.owner;
  const bool group_differs = made.st_gid != like.group;
  bool mode_set = false;
  if (owner_differs || group_differs) {
    if (::fchown(fd, like.owner, like.group) == 0) {
      mode_set = (made.st_mode & (S_ISUID | S_ISGID)) != 0;
    } else {
      // The running user may give it only a group of the user's own, and no other owner.
      if (owner_differs) not_kept.push_back("its owner, user " + std::to_string(like.owner));
      if (group_differs && ::fchown(fd, static_cast<uid_t>(-1), like.group) != 0) {
        not_kept.push_back("its group, group " + std::to_string(like.group));
      }
    }
  }
  if (mode_set || (made.st_mode & 07777) != like.permissions) {
    (void)::fchmod(fd, like.permissions);
    mode_set = true;
  }
  TakeAttributes(fd, like_path, not_kept);
  // The system drops a set-group-ID bit for a group the user is not in, and an access control
  // list sets the mode bits it carries: what the file ends with is what counts.
  if (mode_set && ::fstat(fd, &made) == 0 && (made.st_mode & 07777) != like.permissions) {
    not_kept.push_back("its mode " + Octal(like.permissions) + " (it has " +
                       Octal(made.st_mode & 07777) + ")");
  }
  return not_kept;
}

NewFile CreateNewFile(const std::string& path, const FileOwnership& like,
                      const std::string& like_path) {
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
  NewFile made;
  if (like.known) {
    made.not_kept = TakeAfter(fd, like, like_path);
  } else {
    TakeDirectoryOwnership(fd, path);
  }
  made.channel = std::make_unique<PosixOutputChannel>(fd);
  return made;
}

SyncedDirectories::~SyncedDirectories() {
  for (const auto& [dir, kept] : kept_) ::close(static_cast<int>(kept.descriptor));
}

// Pushes a rename to the disk. A file system that cannot push a directory changes nothing for
// the rename itself; any other failure means the new name may be lost at a power cut, and fails
// naming the directory. A directory the running user may not open is said, not failed: what the
// system said of it is returned (and it is opened again at the next push).
//
// The directory is opened at its first push and kept open: each push after is a status call
// of its path and the push, which cost less than opening and closing it, and the status gives
// the directory's stamp after the rename besides (the run's listing of it takes its time then
// anyway). The status call keeps it sound: the rename went by path into the directory that the path
// names, which alone has the new entry to push, so a kept directory that is no longer the one there
// (the host renamed it, or put another in its place) is closed and the path opened again, as at a
// first push. While it is kept open no other directory can take its device and inode. One put in
// the path's place between the rename and the status call is pushed instead of the one renamed in,
// as when every push opened the path after its rename. Renaming through the kept descriptor
// (renameat) would tie the rename to the directory pushed, but not to the path: the work file
// was made by its path, in whatever directory the host had put there, and the bundle it
// replaces is the one at the path.
DirectoryPush SyncedDirectories::Sync(const std::string& dir) {
  DirectoryPush push;
  auto kept = kept_.find(dir);
  if (kept != kept_.end()) {
    struct stat named;
    const FileIdentity& opened = kept->second.identity;
    if (opened.known && ::stat(dir.c_str(), &named) == 0 &&
        static_cast<uint64_t>(named.st_dev) == opened.device &&
        static_cast<uint64_t>(named.st_ino) == opened.inode) {
      push.stamp = StampFrom(named);
    } else {
      ::close(static_cast<int>(kept->second.descriptor));
      kept_.erase(kept);
      kept = kept_.end();
    }
  }
  if (kept == kept_.end()) {
    const int fd = RetryOpen(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) {
      const int error = errno;
      if (error == EACCES || error == EPERM) {
        push.unopened = SystemErrorMessage(static_cast<unsigned long>(error));
        return push;
      }
      PathScope scope("", dir);
      ThrowErrno(error);
    }
    // Without its identity the directory is opened again at the next push.
    FileIdentity identity;
    struct stat opened;
    if (::fstat(fd, &opened) == 0) {
      identity = FileIdentity{static_cast<uint64_t>(opened.st_dev),
                              static_cast<uint64_t>(opened.st_ino), true};
      push.stamp = StampFrom(opened);
    }
    kept = kept_.emplace(dir, Kept{fd, identity}).first;
  }
  const int fd = static_cast<int>(kept->second.descriptor);
  if (::fsync(fd) != 0) {
    const int error = errno;
    if (DirectorySyncUnsupported(fd, error)) return push;
    PathScope scope("", dir);
    ThrowErrno(error);
  }
  return push;
}

DirectoryPush RenameOver(const std::string& from, const std::string& to,
                         SyncedDirectories& directories) {
  if (::rename(from.c_str(), to.c_str()) != 0) ThrowErrno(errno, Refusal::kDeleteOrRename);
  return directories.Sync(ParentDirectory(to));
}

std::unique_ptr<FileLock> LockFile(const std::string& path, std::chrono::milliseconds wait,
                                   const StopRequest* stop) {
  // A lock needs no access to the bytes; a file the system will not open for reading is
  // opened for writing only.
  int fd = RetryOpen(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = RetryOpen(path, O_WRONLY | O_NONBLOCK);
  if (fd < 0) ThrowErrno(errno);
  auto lock = std::make_unique<PosixFileLock>(fd);
  struct stat info;
  const bool directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  bool by_description = false;
  const auto give_up = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (!by_description) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
      const int error = errno;
      if (error == EINTR) continue;
      if (NoLocksHere(error)) {
        // A directory cannot be locked otherwise; the file's own lock keeps runs apart.
        if (directory) return std::make_unique<PosixFileLock>(-1);
        // The description lock of a whole file needs a descriptor that may write it.
        const int writable = RetryOpen(path, O_RDWR | O_NONBLOCK);
        if (writable < 0) ThrowNoLocks(error, path);
        lock = std::make_unique<PosixFileLock>(writable);
        fd = writable;
        by_description = true;
        continue;
      }
      if (error != EWOULDBLOCK) ThrowErrno(error);
    } else {
      int error = 0;
      if (TryDescriptionLock(fd, &error)) return lock;
      if (error != 0) ThrowNoLocks(error, path);
    }
    // A stop ends the wait too; the caller asks why it got no lock.
    if (std::chrono::steady_clock::now() >= give_up || (stop != nullptr && stop->Requested())) {
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::optional<std::string> UserName(uid_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr) return std::nullopt;
  return std::string(found->pw_name);
}

}  // namespace internal
}  // namespace kovisk::platform
