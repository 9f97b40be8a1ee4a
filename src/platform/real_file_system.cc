#include "platform/real_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>
#include <vector>

#include "platform/dos_path.h"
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

namespace {

[[noreturn]] void ThrowErrno(int error, Refusal refusal = Refusal::kOpen) {
  throw Failure(FailureCodeFromErrno(error, refusal));
}

std::string JoinPath(const std::string& dir, std::string_view name) {
  std::string joined = dir;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// The entry of `dir` named `name`: as written when it exists, else the first entry in byte
// order that matches ignoring ASCII case.
std::optional<std::string> FindEntry(DirectoryCache& directories, const std::string& dir,
                                     std::string_view name) {
  std::string exact = JoinPath(dir, name);
  struct stat info;
  if (::stat(exact.c_str(), &info) == 0) return exact;
  if (name == "." || name == "..") return std::nullopt;
  return directories.FindIgnoringCase(dir, name);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool InLoopOfLinks(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) != 0 && errno == ELOOP;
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
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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

// The output files' calls of the system, with the injected faults checked first.
class OutputCalls {
 public:
  OutputCalls(std::shared_ptr<const SystemCallFault> fault, std::string host_path)
      : fault_(std::move(fault)), host_path_(std::move(host_path)) {}

  ssize_t Write(int fd, const char* data, size_t size) const {
    if (int error = Injected(SystemCall::kWrite)) {
      errno = error;
      return -1;
    }
    return ::write(fd, data, size);
  }
  int Sync(int fd) const {
    if (int error = Injected(SystemCall::kSync)) {
      errno = error;
      return -1;
    }
    return ::fsync(fd);
  }
  // The errno an injected failure gives the call, or 0.
  int Injected(SystemCall call) const {
    return fault_ && *fault_ ? (*fault_)(call, host_path_) : 0;
  }

 private:
  std::shared_ptr<const SystemCallFault> fault_;
  std::string host_path_;
};

// Bytes are kept in a buffer and reach the file in the order they were written. A failure to
// push them out is reported with its own code when it happens, whether in Write, Sync or Close;
// the bytes not yet in the file stay in the buffer and the file stays open, so that what is
// written next follows them and goes out with them once the disk takes it again.
class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(int fd, OutputCalls calls, std::string dos_path, std::string host_path)
      : fd_(fd),
        calls_(std::move(calls)),
        dos_path_(std::move(dos_path)),
        host_path_(std::move(host_path)) {}
  ~PosixOutputFile() override {
    if (fd_ < 0) return;
    try {
      Flush();
    } catch (const Failure&) {
      // Closing quietly: what the disk does not take now is lost with the file.
    }
    ::close(fd_);
  }

  void Write(std::string_view bytes) override {
    PathScope scope(dos_path_, host_path_);
    if (fd_ < 0) throw Failure(FailureCode::kBadFileNameOrNumber);
    // A piece that does not fit pushes the earlier ones out first; when that fails the piece
    // is not taken.
    if (!buffer_.empty() && buffer_.size() + bytes.size() > kBufferSize) Flush();
    if (bytes.size() < kBufferSize) {
      buffer_.append(bytes);
      return;
    }
    WriteOut(bytes.data(), bytes.size());
  }

  void Sync() override {
    PathScope scope(dos_path_, host_path_);
    if (fd_ < 0) throw Failure(FailureCode::kBadFileNameOrNumber);
    Flush();
    if (calls_.Sync(fd_) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
  }

  void Close() override {
    if (fd_ < 0) return;
    PathScope scope(dos_path_, host_path_);
    Flush();
    // An injected failure leaves the file open; the system's own close lets go of the
    // descriptor whatever it reports.
    if (int error = calls_.Injected(SystemCall::kClose)) ThrowErrno(error);
    int fd = fd_;
    fd_ = -1;
    CloseDescriptor(fd);
  }

 private:
  static constexpr size_t kBufferSize = 1 << 16;

  // Writes the bytes to the file; returns how many went before a failure, which it throws.
  void WriteOut(const char* data, size_t size, size_t* written = nullptr) {
    size_t done = 0;
    while (done < size) {
      ssize_t n = calls_.Write(fd_, data + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (written) *written = done;
        if (n == 0) throw Failure(FailureCode::kDiskFull);
        ThrowErrno(errno);
      }
      done += static_cast<size_t>(n);
    }
    if (written) *written = done;
  }

  void Flush() {
    if (buffer_.empty()) return;
    size_t written = 0;
    try {
      WriteOut(buffer_.data(), buffer_.size(), &written);
    } catch (const Failure&) {
      buffer_.erase(0, written);
      throw;
    }
    buffer_.clear();
  }

  int fd_;
  OutputCalls calls_;
  // The file's names, for the failures it raises.
  std::string dos_path_;
  std::string host_path_;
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

RealFileSystem::RealFileSystem(std::map<char, std::string> drives, std::string working_directory,
                               std::optional<char> home_drive)
    : drives_(std::move(drives)),
      working_directory_(std::move(working_directory)),
      home_drive_(home_drive) {}

std::optional<char> RealFileSystem::DriveOf(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return std::nullopt;
  char letter = dos_path[0];
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 32);
  if (letter >= 'A' && letter <= 'Z') return letter;
  return std::nullopt;
}

void RealFileSystem::InjectFaults(SystemCallFault fault) {
  fault_ = std::make_shared<const SystemCallFault>(std::move(fault));
}

std::map<char, std::string> RealFileSystem::DrivesFromEnvironment(const Environment& environment) {
  std::map<char, std::string> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::optional<std::string> dir = environment.Get(std::string("KOVISK_DRIVE_") + letter);
    if (dir && !dir->empty()) drives[letter] = *dir;
  }
  return drives;
}

RealFileSystem::CurrentDrive RealFileSystem::FindCurrentDrive() const {
  CurrentDrive current{"/", "/"};
  // A run started outside every drive (from cron, in the home directory) takes the home
  // directory's drive, where the host keeps its own files.
  if (home_drive_) {
    auto home = drives_.find(*home_drive_);
    if (home != drives_.end())
      current = CurrentDrive{home->second, directories_.Canonical(home->second)};
  }
  // Directories are compared as the system names them, so that a drive reached through a
  // symbolic link still holds the working directory that lies in it.
  std::string working = directories_.Canonical(working_directory_);
  size_t best = 0;
  for (const auto& [letter, dir] : drives_) {
    std::string prefix = directories_.Canonical(dir);
    bool contains = working == prefix || (working.size() > prefix.size() &&
                                          working.compare(0, prefix.size(), prefix) == 0 &&
                                          (prefix == "/" || working[prefix.size()] == '/'));
    if (contains && prefix.size() >= best) {
      best = prefix.size();
      current = CurrentDrive{dir, prefix};
    }
  }
  return current;
}

std::vector<std::string> RealFileSystem::WorkingDirectoryChain() const {
  CurrentDrive drive = FindCurrentDrive();
  std::string working = directories_.Canonical(working_directory_);
  // A working directory outside every drive (the home drive stands in as current drive) is
  // climbed as the host's own directories.
  if (drive.canonical_root != "/" &&
      working.compare(0, drive.canonical_root.size(), drive.canonical_root) != 0) {
    drive = CurrentDrive{"/", "/"};
  }
  std::vector<std::string> chain{drive.root};
  if (working.size() > drive.canonical_root.size()) {
    std::string below = working.substr(drive.canonical_root.size());
    size_t start = 0;
    for (size_t i = 0; i <= below.size(); ++i) {
      if (i == below.size() || below[i] == '/') {
        if (i > start) chain.push_back(JoinPath(chain.back(), below.substr(start, i - start)));
        start = i + 1;
      }
    }
  }
  // The working directory itself as it was given.
  if (chain.size() > 1) chain.back() = working_directory_;
  return chain;
}

std::string RealFileSystem::MissingDirectoryHint(std::string_view dos_path,
                                                 const std::string& root) const {
  if (dos_path.empty() || dos_path[0] != '\\' || root != "/") {
    return "a directory on the way is missing";
  }
  // A rooted text that fell back on the host root: no drive was current.
  if (drives_.empty()) {
    return "no drive is mapped: set KOVISK_DRIVE_C (or another letter) to the directory that "
           "stands for the drive holding \\MAILOUT";
  }
  std::string letters;
  for (const auto& [letter, dir] : drives_) {
    if (!letters.empty()) letters += " or ";
    letters += std::string(1, letter) + ":";
  }
  return "no mapped drive holds the working directory: start kovisk inside drive " + letters +
         ", or set GTPATH to a path on a mapped drive";
}

RealFileSystem::HostPath RealFileSystem::Resolve(std::string_view dos_path) const {
  std::string_view rest = dos_path;
  std::string root;
  bool relative = false;
  if (!rest.empty() && rest[0] == '/') {
    root = "/";
  } else if (rest.size() >= 2 && rest[1] == ':' &&
             ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    char letter = rest[0] >= 'a' ? static_cast<char>(rest[0] - 32) : rest[0];
    auto drive = drives_.find(letter);
    if (drive == drives_.end()) {
      throw Failure(FailureCode::kPathNotFound)
          .WithHint(std::string("drive ") + letter + ": is not mapped: set KOVISK_DRIVE_" + letter +
                    " to the directory that stands for it");
    }
    root = drive->second;
    rest.remove_prefix(2);
  } else if (!rest.empty() && rest[0] == '\\') {
    root = FindCurrentDrive().root;
  } else {
    root = working_directory_;
    relative = true;
  }

  std::vector<std::string_view> components;
  size_t start = 0;
  bool climbs = false;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
      if (i > start) {
        std::string_view component = rest.substr(start, i - start);
        if (component == "..") climbs = true;
        components.push_back(component);
      }
      start = i + 1;
    }
  }
  if (components.empty()) throw Failure(FailureCode::kBadFileName);

  // The directories walked so far, from the root of the drive: ".." goes back one of them and
  // never above the first, as DOS reads it. A relative text may climb above the working
  // directory up to the root of the current drive.
  std::vector<std::string> walked =
      relative && climbs ? WorkingDirectoryChain() : std::vector<std::string>{root};
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    std::string_view component = components[i];
    if (component == ".") continue;
    if (component == "..") {
      if (walked.size() > 1) walked.pop_back();
      continue;
    }
    std::optional<std::string> entry = FindEntry(directories_, walked.back(), component);
    if (entry && !IsDirectory(*entry) && InLoopOfLinks(*entry)) {
      throw Failure(FailureCode::kPathFileAccessError);
    }
    if (!entry || !IsDirectory(*entry)) {
      throw Failure(FailureCode::kPathNotFound).WithHint(MissingDirectoryHint(dos_path, root));
    }
    walked.push_back(*entry);
  }
  std::string_view name = components.back();
  if (name == ".." && walked.size() > 1) walked.pop_back();
  const std::string& dir = walked.back();
  if (!IsDirectory(dir)) {
    throw Failure(FailureCode::kPathNotFound).WithHint(MissingDirectoryHint(dos_path, root));
  }
  // A text that ends in "." or ".." names a directory.
  if (name == "." || name == "..") return HostPath{dir, true};
  std::optional<std::string> file = FindEntry(directories_, dir, name);
  if (file) return HostPath{*file, true};
  return HostPath{JoinPath(dir, name), false};
}

std::unique_ptr<InputFile> RealFileSystem::OpenForReading(std::string_view path,
                                                          IfMissing if_missing) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  scope.SetHostPath(host.path);
  if (!host.exists) {
    if (if_missing == IfMissing::kReturnNull) return nullptr;
    throw Failure(FailureCode::kFileNotFound);
  }
  int fd = OpenRegularFile(host.path, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT && if_missing == IfMissing::kReturnNull) return nullptr;
    ThrowErrno(errno);
  }
  return std::make_unique<PosixInputFile>(fd);
}

std::unique_ptr<RecordFile> RealFileSystem::OpenRecordFile(std::string_view path,
                                                           RecordAccess access,
                                                           IfMissing if_missing) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  scope.SetHostPath(host.path);
  if (!host.exists) {
    if (if_missing == IfMissing::kReturnNull) return nullptr;
    if (if_missing == IfMissing::kFail) throw Failure(FailureCode::kFileNotFound);
  }
  int create = if_missing == IfMissing::kCreate ? O_CREAT : 0;
  int fd;
  if (access == RecordAccess::kRead) {
    fd = OpenRegularFile(host.path, O_RDONLY | create);
  } else {
    fd = OpenRegularFile(host.path, O_RDWR | create);
    for (int fallback : {O_WRONLY, O_RDONLY}) {
      if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) break;
      fd = OpenRegularFile(host.path, fallback | create);
    }
  }
  if (fd < 0) ThrowErrno(errno);
  if (!host.exists) directories_.Changed(host.path);
  return std::make_unique<PosixRecordFile>(fd);
}

std::unique_ptr<OutputFile> RealFileSystem::OpenForWriting(std::string_view path) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  scope.SetHostPath(host.path);
  // The content is discarded only once the file is known to be a regular one.
  int fd = OpenRegularFile(host.path, O_WRONLY | O_CREAT);
  if (fd < 0) ThrowErrno(errno);
  if (!host.exists) directories_.Changed(host.path);
  if (::ftruncate(fd, 0) != 0) {
    int error = errno;
    ::close(fd);
    ThrowErrno(error);
  }
  return std::make_unique<PosixOutputFile>(fd, OutputCalls(fault_, host.path), std::string(path),
                                           host.path);
}

std::unique_ptr<FileLock> RealFileSystem::LockExclusive(std::string_view path,
                                                        std::chrono::milliseconds wait) {
  HostPath host = Resolve(path);
  if (!host.exists) throw Failure(FailureCode::kFileNotFound);
  // A lock needs no access to the bytes; a file the system will not open for reading is
  // opened for writing only.
  int fd = RetryOpen(host.path, O_RDONLY | O_NONBLOCK);
  if (fd < 0 && (errno == EACCES || errno == EPERM))
    fd = RetryOpen(host.path, O_WRONLY | O_NONBLOCK);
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

std::unique_ptr<OutputFile> RealFileSystem::CreateWorkFile(std::string_view path) {
  HostPath host = Resolve(path);
  if (host.exists) {
    // The name itself is removed, never what a link under it points to.
    struct stat info;
    if (::lstat(host.path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      throw Failure(FailureCode::kPathFileAccessError);
    }
    if (::unlink(host.path.c_str()) != 0 && errno != ENOENT) {
      ThrowErrno(errno, Refusal::kDeleteOrRename);
    }
  }
  int fd = RetryOpen(host.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) {
    int error = errno;
    if (host.exists) directories_.Changed(host.path);
    ThrowErrno(error);
  }
  directories_.Changed(host.path);
  return std::make_unique<PosixOutputFile>(fd, OutputCalls(fault_, host.path), std::string(path),
                                           host.path);
}

std::string RealFileSystem::CanonicalName(std::string_view path) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  if (host.exists) return host.path;
  const size_t name = host.path.rfind('/') + 1;
  return host.path.substr(0, name) + ToUpperAscii(std::string_view(host.path).substr(name));
}

void RealFileSystem::Delete(std::string_view path) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  scope.SetHostPath(host.path);
  if (!host.exists) throw Failure(FailureCode::kFileNotFound);
  if (IsDirectory(host.path)) throw Failure(FailureCode::kPathFileAccessError);
  if (::unlink(host.path.c_str()) != 0) ThrowErrno(errno, Refusal::kDeleteOrRename);
  directories_.Changed(host.path);
}

void RealFileSystem::Replace(std::string_view from, std::string_view to) {
  PathScope source_scope(from);
  HostPath source = Resolve(from);
  source_scope.SetHostPath(source.path);
  if (!source.exists) throw Failure(FailureCode::kFileNotFound);
  PathScope scope(to);
  HostPath target = Resolve(to);
  scope.SetHostPath(target.path);
  if (target.exists && IsDirectory(target.path)) throw Failure(FailureCode::kPathFileAccessError);
  if (::rename(source.path.c_str(), target.path.c_str()) != 0) {
    ThrowErrno(errno, Refusal::kDeleteOrRename);
  }
  directories_.Changed(source.path);
  directories_.Changed(target.path);
  SyncDirectory(ParentDirectory(target.path));
}

}  // namespace kovisk::platform
