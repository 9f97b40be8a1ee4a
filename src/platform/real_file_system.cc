#include "platform/real_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

namespace kovisk::platform {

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

bool AsciiEqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

std::string JoinPath(const std::string& dir, std::string_view name) {
  std::string joined = dir;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

// The entry of `dir` named `name`: as written when it exists, else the first entry in byte
// order that matches ignoring ASCII case.
std::optional<std::string> FindEntry(const std::string& dir, std::string_view name) {
  std::string exact = JoinPath(dir, name);
  struct stat info;
  if (::stat(exact.c_str(), &info) == 0) return exact;
  if (name == "." || name == "..") return std::nullopt;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* entry = ::readdir(stream)) {
    std::string_view candidate(entry->d_name);
    if (!AsciiEqualIgnoringCase(candidate, name)) continue;
    if (!best || candidate < *best) best = std::string(candidate);
  }
  ::closedir(stream);
  if (!best) return std::nullopt;
  return JoinPath(dir, *best);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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
    // A file dropped without Close is abandoned; what reaches it no longer matters.
    if (!buffer_.empty()) {
      [[maybe_unused]] ssize_t done = ::write(fd_, buffer_.data(), buffer_.size());
    }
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

// The directory with symbolic links, "." and ".." resolved, without a trailing "/"; the text
// itself (less trailing "/") when the system cannot resolve it.
std::string CanonicalDirectory(const std::string& dir) {
  std::string canonical = dir;
  if (char* resolved = ::realpath(dir.c_str(), nullptr)) {
    canonical = resolved;
    std::free(resolved);
  }
  while (canonical.size() > 1 && canonical.back() == '/') canonical.pop_back();
  return canonical;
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

std::map<char, std::string> RealFileSystem::DrivesFromEnvironment(const Environment& environment) {
  std::map<char, std::string> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::optional<std::string> dir = environment.Get(std::string("KOVISK_DRIVE_") + letter);
    if (dir && !dir->empty()) drives[letter] = *dir;
  }
  return drives;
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
    // A run started outside every drive (from cron, in the home directory) takes the home
    // directory's drive, where the host keeps its own files.
    root = "/";
    if (home_drive_) {
      auto home = drives_.find(*home_drive_);
      if (home != drives_.end()) root = home->second;
    }
    // Directories are compared as the system names them, so that a drive reached through a
    // symbolic link still holds the working directory that lies in it.
    std::string working = CanonicalDirectory(working_directory_);
    size_t best = 0;
    for (const auto& [letter, dir] : drives_) {
      std::string prefix = CanonicalDirectory(dir);
      bool contains = working == prefix || (working.size() > prefix.size() &&
                                            working.compare(0, prefix.size(), prefix) == 0 &&
                                            (prefix == "/" || working[prefix.size()] == '/'));
      if (contains && prefix.size() >= best) {
        best = prefix.size();
        root = dir;
      }
    }
  } else {
    root = working_directory_;
  }

  std::vector<std::string_view> components;
  size_t start = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\\' || rest[i] == '/') {
      if (i > start) components.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  if (components.empty()) throw Failure(FailureCode::kBadFileName);

  std::string dir = root;
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    std::optional<std::string> entry = FindEntry(dir, components[i]);
    if (!entry || !IsDirectory(*entry)) {
      throw Failure(FailureCode::kPathNotFound).WithHint(MissingDirectoryHint(dos_path, root));
    }
    dir = *entry;
  }
  if (!IsDirectory(dir)) {
    throw Failure(FailureCode::kPathNotFound).WithHint(MissingDirectoryHint(dos_path, root));
  }
  std::optional<std::string> file = FindEntry(dir, components.back());
  if (file) return HostPath{*file, true};
  return HostPath{JoinPath(dir, components.back()), false};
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
  int fd = RetryOpen(host.path, O_RDONLY);
  if (fd < 0) {
    if (errno == ENOENT && if_missing == IfMissing::kReturnNull) return nullptr;
    ThrowErrno(errno);
  }
  FailIfDirectory(fd);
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
    fd = RetryOpen(host.path, O_RDONLY | create);
  } else {
    fd = RetryOpen(host.path, O_RDWR | create);
    for (int fallback : {O_WRONLY, O_RDONLY}) {
      if (fd >= 0 || (errno != EACCES && errno != EPERM && errno != EROFS)) break;
      fd = RetryOpen(host.path, fallback | create);
    }
  }
  if (fd < 0) ThrowErrno(errno);
  FailIfDirectory(fd);
  return std::make_unique<PosixRecordFile>(fd);
}

std::unique_ptr<OutputFile> RealFileSystem::OpenForWriting(std::string_view path) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  scope.SetHostPath(host.path);
  int fd = RetryOpen(host.path, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) ThrowErrno(errno);
  FailIfDirectory(fd);
  return std::make_unique<PosixOutputFile>(fd);
}

void RealFileSystem::Delete(std::string_view path) {
  PathScope scope(path);
  HostPath host = Resolve(path);
  scope.SetHostPath(host.path);
  if (!host.exists) throw Failure(FailureCode::kFileNotFound);
  if (IsDirectory(host.path)) throw Failure(FailureCode::kPathFileAccessError);
  if (::unlink(host.path.c_str()) != 0) ThrowErrno(errno, Refusal::kDeleteOrRename);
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
  SyncDirectory(ParentDirectory(target.path));
}

}  // namespace kovisk::platform
