#include <windows.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/errors/system_error.h"
#include "platform/files/buffered_output_file.h"
#include "platform/files/dos_path.h"
#include "platform/files/os_files.h"
#include "platform/system/ascii.h"
#include "platform/system/signals.h"
#include "platform/system/windows_text.h"

namespace kovisk::platform {

namespace internal {

namespace {

// The errors of a file that another program holds: opened without sharing what this call
// asks for, or a part of it locked.
bool IsHeldError(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The failure of a system call, named as a file in use when the error says so.
Failure FailureOf(DWORD error, Refusal refusal = Refusal::kOpen) {
  Failure failure = SystemFailure(error, refusal);
  if (IsHeldError(error)) failure.WithReason(FailureReason::kFileInUse);
  return failure;
}

[[noreturn]] void ThrowLastError(Refusal refusal = Refusal::kOpen) {
  throw FailureOf(::GetLastError(), refusal);
}

// The same for a call on an open file, named by its DOS text and host path.
[[noreturn]] void ThrowLastErrorOn(const std::string& dos_path, const std::string& path) {
  const DWORD error = ::GetLastError();
  PathScope scope(dos_path, path);
  throw FailureOf(error);
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The host path for the Windows file calls, at any length (see SystemPath).
std::wstring Wide(std::string_view path) { return SystemPath(path); }

// Everything of a file is shared: other programs may read, write, rename and delete it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// True when another program has the file open. Asked after a refusal whose code does not say
// why (a replace refused with "access denied" is a held file as often as a protected one): an
// open for deletion that shares nothing fails with a sharing violation exactly when another
// handle reads, writes or may delete it, whatever that handle shares itself.
bool HeldByAnother(const std::string& path) {
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    ::CloseHandle(handle);
    return false;
  }
  return IsHeldError(::GetLastError());
}

bool HasReadOnlyAttribute(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// The facts of a file with the read-only attribute, which cannot be written or replaced.
FailureFacts ReadOnly(FailureReason reason, const std::string& path) {
  FailureFacts facts(reason);
  facts.path = path;
  return facts;
}

HANDLE OpenHandle(const std::string& path, DWORD access, DWORD disposition) {
  return ::CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A handle on anything but a file on a disk (a console, a pipe, a device) is closed and 75.
void FailIfNotDiskFile(HANDLE handle) {
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    throw Failure(FailureCode::kPathFileAccessError);
  }
}

void WriteAll(HANDLE handle, const char* data, size_t size, OVERLAPPED* at) {
  while (size > 0) {
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!::WriteFile(handle, data, chunk, &done, at)) ThrowLastError();
    if (done == 0) throw Failure(FailureCode::kDiskFull);
    data += done;
    size -= done;
    if (at != nullptr) {
      ULARGE_INTEGER offset;
      offset.LowPart = at->Offset;
      offset.HighPart = at->OffsetHigh;
      offset.QuadPart += done;
      at->Offset = offset.LowPart;
      at->OffsetHigh = offset.HighPart;
    }
  }
}

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

void CloseReporting(HANDLE handle) {
  if (!::CloseHandle(handle)) ThrowLastError();
}

class WindowsInputFile : public InputFile {
 public:
  WindowsInputFile(HANDLE handle, std::string_view dos_path, std::string path)
      : handle_(handle), dos_path_(dos_path), path_(std::move(path)) {}
  ~WindowsInputFile() override { ::CloseHandle(handle_); }

  size_t Read(char* buffer, size_t size) override {
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, chunk, &got, nullptr)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
      ThrowLastErrorOn(dos_path_, path_);
    }
    return got;
  }

 private:
  HANDLE handle_;
  std::string dos_path_;
  std::string path_;
};

// An output file's handle below its buffer.
class WindowsOutputChannel : public OutputChannel {
 public:
  explicit WindowsOutputChannel(HANDLE handle) : handle_(handle) {}
  ~WindowsOutputChannel() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  size_t Write(const char* data, size_t size) override {
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!::WriteFile(handle_, data, chunk, &done, nullptr)) ThrowLastError();
    return done;
  }

  void Sync() override {
    if (!::FlushFileBuffers(handle_)) ThrowLastError();
  }

  void Close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    CloseReporting(handle);
  }

  bool open() const override { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// A lock on a handle; for a directory only the handle, which keeps the directory from being
// deleted or renamed but holds no other run back.
class WindowsFileLock : public FileLock {
 public:
  WindowsFileLock(HANDLE handle, bool holds) : handle_(handle), holds_(holds) {}
  // Closing the handle lets go of its lock.
  ~WindowsFileLock() override { ::CloseHandle(handle_); }
  bool Holds() const override { return holds_; }

 private:
  HANDLE handle_;
  bool holds_;
};

// Which file a handle is open on, and its size and last write, as the system tells.
bool HandleInformation(HANDLE handle, BY_HANDLE_FILE_INFORMATION* info) {
  return ::GetFileInformationByHandle(handle, info) != 0;
}

class WindowsRecordFile : public RecordFile {
 public:
  // `refused` is the error that kept the file from being opened for writing too, 0 when it is.
  WindowsRecordFile(HANDLE handle, DWORD refused, std::string dos_path, std::string path)
      : handle_(handle),
        refused_(refused),
        dos_path_(std::move(dos_path)),
        path_(std::move(path)) {}
  ~WindowsRecordFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }

  uint64_t Length() override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) Fail();
    return static_cast<uint64_t>(size.QuadPart);
  }

  FileStamp Stamp() override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!HandleInformation(handle_, &info)) Fail();
    // 100-nanosecond ticks since 1601.
    const uint64_t ticks = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                           info.ftLastWriteTime.dwLowDateTime;
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return FileStamp{size, static_cast<int64_t>(ticks / 10000000),
                     static_cast<int64_t>(ticks % 10000000) * 100};
  }

  bool StillNamed() override {
    BY_HANDLE_FILE_INFORMATION open;
    if (!HandleInformation(handle_, &open)) Fail();
    HANDLE named = ::CreateFileW(Wide(path_).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
      // A name the system will not open now cannot be told apart: it is taken as the file's.
      return true;
    }
    BY_HANDLE_FILE_INFORMATION found;
    const bool known = HandleInformation(named, &found);
    ::CloseHandle(named);
    if (!known) return true;
    return found.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
           found.nFileIndexHigh == open.nFileIndexHigh && found.nFileIndexLow == open.nFileIndexLow;
  }

  size_t ReadAt(uint64_t offset, char* buffer, size_t size) override {
    OVERLAPPED at = At(offset);
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, chunk, &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
      Fail();
    }
    return got;
  }

  void WriteAt(uint64_t offset, std::string_view bytes) override {
    OVERLAPPED at = At(offset);
    written_ = true;
    PathScope scope(dos_path_, path_);
    WriteAll(handle_, bytes.data(), bytes.size(), &at);
  }

  void Truncate(uint64_t size) override {
    written_ = true;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &end, sizeof end)) Fail();
  }

  void Touch() override {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    if (!::SetFileTime(handle_, nullptr, nullptr, &now)) Fail();
  }

  void CheckWritable() override {
    if (refused_ == 0) return;
    PathScope scope(dos_path_, path_);
    Failure failure = SystemFailure(refused_);
    if (HasReadOnlyAttribute(path_)) {
      failure.WithFacts(ReadOnly(FailureReason::kReadOnly, path_));
    } else if (IsHeldError(refused_)) {
      failure.WithReason(FailureReason::kFileInUse);
    }
    throw failure;
  }

  // A file this handle never wrote has nothing of the run's to push.
  void Sync() override {
    if (written_ && !::FlushFileBuffers(handle_)) Fail();
  }

  void Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) Fail();
  }

 private:
  [[noreturn]] void Fail() { ThrowLastErrorOn(dos_path_, path_); }

  HANDLE handle_;
  DWORD refused_;
  std::string dos_path_;
  std::string path_;
  bool written_ = false;
};

// The attributes a file that takes another's place keeps of it.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

}  // namespace

std::string JoinHostPath(const std::string& dir, std::string_view name) {
  std::string joined = dir;
  if (joined.empty() || (joined.back() != '\\' && joined.back() != '/')) joined += '\\';
  joined += name;
  return joined;
}

std::optional<std::pair<std::string, std::string>> SplitHostPath(const std::string& path) {
  size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return std::nullopt;
  // "C:\X" lies in "C:\", not in "C:"; "\X" in "\".
  const bool root = separator == 0 || (separator == 2 && path[1] == ':');
  return std::pair(path.substr(0, root ? separator + 1 : separator), path.substr(separator + 1));
}

std::string WithoutTrailingSeparators(const std::string& dir) {
  std::string trimmed = dir;
  while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/')) {
    if (trimmed.size() == 3 && trimmed[1] == ':') break;
    trimmed.pop_back();
  }
  return trimmed;
}

std::optional<std::string> HostRootOf(std::string_view host_path) {
  // "C:\..." and "C:/..."
  if (host_path.size() >= 3 && StartsWithDrive(host_path) &&
      (host_path[2] == '\\' || host_path[2] == '/')) {
    return std::string(host_path.substr(0, 2)) + "\\";
  }
  // "\\server\share\..."
  if (host_path.size() >= 2 && (host_path[0] == '\\' || host_path[0] == '/') &&
      (host_path[1] == '\\' || host_path[1] == '/')) {
    size_t server_end = host_path.find_first_of("\\/", 2);
    if (server_end == std::string_view::npos) return std::nullopt;
    size_t share_end = host_path.find_first_of("\\/", server_end + 1);
    std::string root(host_path.substr(0, share_end));
    for (char& c : root) {
      if (c == '/') c = '\\';
    }
    return root + "\\";
  }
  return std::nullopt;
}

std::optional<std::string> UnmappedDrive(char letter) { return std::string(1, letter) + ":\\"; }

std::optional<char> OwnDriveOf(std::string_view host_path) { return DriveLetterOf(host_path); }

std::string CanonicalDirectory(const std::string& dir) {
  std::string canonical = dir;
  HANDLE handle = ::CreateFileW(Wide(dir).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD size =
        ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    if (size >= buffer.size()) {
      buffer.resize(size + 1);
      size =
          ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
    }
    ::CloseHandle(handle);
    if (size > 0 && size < buffer.size()) {
      std::wstring final(buffer.data(), size);
      // "\\?\C:\..." and "\\?\UNC\server\share\..."
      if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        final = L"\\\\" + final.substr(8);
      } else if (final.rfind(L"\\\\?\\", 0) == 0) {
        final = final.substr(4);
      }
      canonical = Utf8FromWide(final);
    }
  }
  return WithoutTrailingSeparators(canonical);
}

std::string ComparablePath(const std::string& path) { return ToUpperAscii(path); }

bool DirectoryHolds(std::string_view dir, std::string_view path) {
  // The paths as they are written, not as the file calls take them.
  std::wstring wide_dir = WidePath(dir);
  std::wstring wide_path = WidePath(path);
  if (wide_path.size() < wide_dir.size()) return false;
  // Windows names are compared ignoring case, as the file system itself does.
  if (::CompareStringOrdinal(wide_dir.data(), static_cast<int>(wide_dir.size()), wide_path.data(),
                             static_cast<int>(wide_dir.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  return wide_path.size() == wide_dir.size() || IsSeparator(wide_dir.back()) ||
         IsSeparator(wide_path[wide_dir.size()]);
}

EntryKind KindOf(const std::string& path, FileIdentity*, FileOwnership* ownership, bool*) {
  DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return ::GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? EntryKind::kLoopOfLinks
                                                           : EntryKind::kMissing;
  }
  if (ownership) *ownership = FileOwnership{true, static_cast<uint32_t>(attributes), 0, 0};
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EntryKind::kDirectory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return EntryKind::kOther;
  return EntryKind::kFile;
}

bool NameExists(const std::string& path) {
  // Attributes are those of the name itself, a link included.
  return ::GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<DirectoryStamp> StampOf(const std::string& dir) {
  HANDLE handle = ::CreateFileW(Wide(dir).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  BOOL known = ::GetFileInformationByHandle(handle, &info);
  ::CloseHandle(handle);
  if (!known) return std::nullopt;
  // 100-nanosecond ticks since 1601.
  uint64_t ticks = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                   info.ftLastWriteTime.dwLowDateTime;
  uint64_t id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return DirectoryStamp{static_cast<int64_t>(ticks / 10000000),
                        static_cast<int64_t>(ticks % 10000000) * 100,
                        id ^ (static_cast<uint64_t>(info.dwVolumeSerialNumber) << 40)};
}

std::optional<std::vector<std::string>> DirectoryNames(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(Wide(JoinHostPath(dir, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return names;
    return std::nullopt;
  }
  do {
    std::wstring_view name(found.cFileName);
    if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

std::unique_ptr<InputFile> TryOpenInput(const std::string& path, std::string_view dos_path) {
  // What the name leads to is looked at before anything is opened.
  DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
    throw Failure(FailureCode::kPathFileAccessError);
  }
  return OpenInput(path, dos_path);
}

std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string_view dos_path) {
  HANDLE handle = OpenHandle(path, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  FailIfNotDiskFile(handle);
  return std::make_unique<WindowsInputFile>(handle, dos_path, path);
}

std::unique_ptr<RecordFile> OpenRecord(const std::string& path, std::string_view dos_path,
                                       RecordAccess access, Create create) {
  const DWORD disposition = create == Create::kYes ? OPEN_ALWAYS : OPEN_EXISTING;
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD refused = 0;
  // A file with the read-only attribute is opened for reading only, as Windows itself refuses
  // to write it (also where the system would let its administrator write it).
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  const bool read_only =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
  if (access == RecordAccess::kRead) {
    handle = OpenHandle(path, GENERIC_READ, disposition);
  } else if (read_only) {
    refused = ERROR_ACCESS_DENIED;
    handle = OpenHandle(path, GENERIC_READ, disposition);
  } else {
    for (DWORD wanted : {GENERIC_READ | GENERIC_WRITE, DWORD{GENERIC_WRITE}, DWORD{GENERIC_READ}}) {
      handle = OpenHandle(path, wanted, disposition);
      if (handle != INVALID_HANDLE_VALUE) break;
      const DWORD error = ::GetLastError();
      if (error == ERROR_SHARING_VIOLATION && (wanted & GENERIC_WRITE)) {
        // Another program reads it and lets no one write it: read as it lets us, as on a
        // system without such sharing, and say why it cannot be written when it must be.
        if (refused == 0) refused = error;
        handle = OpenHandle(path, GENERIC_READ, disposition);
        break;
      }
      if (error != ERROR_ACCESS_DENIED) break;
      if (refused == 0) refused = error;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  FailIfNotDiskFile(handle);
  return std::make_unique<WindowsRecordFile>(handle, refused, std::string(dos_path), path);
}

void CheckReplaceable(const std::string& path, const FileOwnership& ownership) {
  if (!ownership.known || !(ownership.permissions & FILE_ATTRIBUTE_READONLY)) return;
  throw Failure(FailureCode::kPermissionDenied)
      .WithFacts(ReadOnly(FailureReason::kReadOnlyNotReplaced, path));
}

std::unique_ptr<OutputChannel> OpenOutput(const std::string& path, Create) {
  // Opened and then cut to nothing, so that an existing file stays the same file with its
  // attributes; CREATE_ALWAYS would refuse a hidden one.
  DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
    CheckReplaceable(path, FileOwnership{true, attributes, 0, 0});
  }
  HANDLE handle = OpenHandle(path, GENERIC_WRITE, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  FailIfNotDiskFile(handle);
  if (!::SetEndOfFile(handle)) {
    DWORD error = ::GetLastError();
    ::CloseHandle(handle);
    throw SystemFailure(error);
  }
  return std::make_unique<WindowsOutputChannel>(handle);
}

std::optional<std::string> LinkTarget(const std::string&) { return std::nullopt; }

std::vector<std::string> TakeAfter(intptr_t file, const FileOwnership& like, const std::string&) {
  if (!like.known) return {};
  FILE_BASIC_INFO info{};
  info.FileAttributes = like.permissions & kKeptAttributes;
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  (void)::SetFileInformationByHandle(reinterpret_cast<HANDLE>(file), FileBasicInfo, &info,
                                     sizeof info);
  return {};
}

NewFile CreateNewFile(const std::string& path, const FileOwnership& like, const std::string&) {
  const std::wstring wide = Wide(path);
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    // The name itself is removed: a link, never what it leads to.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      throw Failure(FailureCode::kPathFileAccessError);
    }
    // An old work file that was made read-only goes too, as a POSIX unlink lets it.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      ::SetFileAttributesW(wide.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    }
    BOOL removed = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ::RemoveDirectoryW(wide.c_str())
                                                           : ::DeleteFileW(wide.c_str());
    if (!removed && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      const DWORD error = ::GetLastError();
      Failure failure = FailureOf(error, Refusal::kDeleteOrRename);
      if (error == ERROR_ACCESS_DENIED && HeldByAnother(path)) {
        failure.WithReason(FailureReason::kFileInUse);
      }
      throw failure;
    }
  }
  // The attributes of the file it is to replace: hidden, system and archive.
  DWORD kept = like.known ? (like.permissions & kKeptAttributes) : 0;
  HANDLE handle = ::CreateFileW(
      wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
      (kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL) | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    Failure failure = FailureOf(error);
    // An old file that another program holds, sharing its deletion, keeps its name after the
    // delete until that program closes it; the name cannot be made anew meanwhile.
    if (attributes != INVALID_FILE_ATTRIBUTES && NameExists(path) &&
        (error == ERROR_ACCESS_DENIED || error == ERROR_FILE_EXISTS)) {
      failure.WithReason(FailureReason::kFileInUse);
    }
    throw failure;
  }
  NewFile made;
  made.channel = std::make_unique<WindowsOutputChannel>(handle);
  return made;
}

// A rename here pushes no directory (a move asks the system to write it through), so none is
// kept.
SyncedDirectories::~SyncedDirectories() = default;

DirectoryPush SyncedDirectories::Sync(const std::string&) { return {}; }

DirectoryPush RenameOver(const std::string& from, const std::string& to, SyncedDirectories&) {
  // A file that is there keeps its security, its attributes and its streams: ReplaceFile gives
  // it the new content. Where it cannot (a file system without that call), or the file is not
  // there, the new file is moved over the name.
  const std::wstring wide_from = Wide(from);
  std::wstring wide_to = Wide(to);
  DWORD error = ERROR_FILE_NOT_FOUND;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW(wide_to.c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    ::FindClose(search);
    // The file keeps its name as it stands in the directory, in its own letter case.
    const size_t separator = wide_to.find_last_of(L"\\/");
    wide_to =
        wide_to.substr(0, separator == std::wstring::npos ? 0 : separator + 1) + found.cFileName;
    if (::ReplaceFileW(wide_to.c_str(), wide_from.c_str(), nullptr,
                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                       nullptr)) {
      return {};
    }
    error = ::GetLastError();
  }
  // Both files are as they were after these, and a move may still do it.
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
      error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED) {
    if (::MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    error = ::GetLastError();
  }
  Failure failure = SystemFailure(error, Refusal::kDeleteOrRename);
  // The codes do not tell a file that another program holds from a replace that the file's
  // attributes or permissions refuse (both can be "access denied"), nor which of the two files
  // is held: both are looked at again.
  FailureFacts facts(FailureReason::kNotReplaced);
  if (error == ERROR_ACCESS_DENIED || IsHeldError(error)) {
    if (HasReadOnlyAttribute(to)) {
      facts = ReadOnly(FailureReason::kReadOnlyNotReplaced, to);
    } else if (HeldByAnother(to)) {
      facts.reason = FailureReason::kFileInUse;
    } else if (HeldByAnother(from)) {
      facts.reason = FailureReason::kNewFileInUse;
      facts.path = from;
    } else if (IsHeldError(error)) {
      facts.reason = FailureReason::kFileInUse;
    } else {
      facts.reason = FailureReason::kReplaceRefused;
    }
  }
  // A refused rename leaves both files as they were.
  if (NameExists(from)) {
    facts.new_file = from;
    std::optional<std::pair<std::string, std::string>> source = SplitHostPath(from);
    std::optional<std::pair<std::string, std::string>> target = SplitHostPath(to);
    if (source && target && ComparablePath(source->first) == ComparablePath(target->first)) {
      facts.new_file_name = source->second;
    }
  }
  throw failure.WithFacts(std::move(facts));
}

std::unique_ptr<FileLock> LockFile(const std::string& path, std::chrono::milliseconds wait,
                                   const StopRequest* stop) {
  // The handle shares reading and writing, not deletion: while the run holds it, no program can
  // delete the file, nor rename another over it. A directory is held the same way; Windows
  // locks no bytes of one, and the file's own lock keeps runs apart.
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  const bool directory =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  HANDLE handle = ::CreateFileW(
      Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      directory ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  auto lock = std::make_unique<WindowsFileLock>(handle, !directory);
  if (directory) return lock;
  // One byte far past the end of any message base, so that the records themselves stay free to
  // read and write for everyone; the lock goes with the handle, and with the process.
  OVERLAPPED past_end = At(0x7FFFFFFFFFFFFFFEULL);
  const auto give_up = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &past_end)) {
      return lock;
    }
    if (::GetLastError() != ERROR_LOCK_VIOLATION && ::GetLastError() != ERROR_IO_PENDING) {
      ThrowLastError();
    }
    // A stop ends the wait too; the caller asks why it got no lock.
    if (std::chrono::steady_clock::now() >= give_up || (stop != nullptr && stop->Requested())) {
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace internal
}  // namespace kovisk::platform
