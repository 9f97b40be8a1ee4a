#include <windows.h>

#include <memory>
#include <random>

#include "platform/errors/failure.h"
#include "platform/errors/system_error.h"
#include "platform/files/real_file_system.h"
#include "platform/files/user_files.h"
#include "platform/system/windows_text.h"

namespace kovisk::platform {

namespace {

[[noreturn]] void ThrowLastError(Refusal refusal = Refusal::kOpen) {
  throw SystemFailure(::GetLastError(), refusal);
}

void WriteAll(HANDLE handle, const char* data, size_t size) {
  while (size > 0) {
    DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD done = 0;
    if (!::WriteFile(handle, data, chunk, &done, nullptr)) ThrowLastError();
    if (done == 0) throw Failure(FailureCode::kDiskFull);
    data += done;
    size -= done;
  }
}

// The failure of a call on a user's file; a directory in the file's place says so, as Windows
// itself only refuses the access.
[[noreturn]] void ThrowOn(DWORD error, const std::string& host_path) {
  DWORD attributes = ::GetFileAttributesW(internal::SystemPath(host_path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw Failure(FailureCode::kPathFileAccessError).WithSystemMessage("Is a directory");
  }
  throw SystemFailure(error, Refusal::kOpen);
}

// A log opened for appending at its first line.
class AppendingLog : public LogFile {
 public:
  explicit AppendingLog(std::string host_path) : host_path_(std::move(host_path)) {}
  ~AppendingLog() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  AppendingLog(const AppendingLog&) = delete;
  AppendingLog& operator=(const AppendingLog&) = delete;

  void Append(std::string_view line) override {
    if (handle_ == INVALID_HANDLE_VALUE) {
      // Append access only: every write lands at the end, whoever else writes the log.
      handle_ = ::CreateFileW(internal::SystemPath(host_path_).c_str(), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ == INVALID_HANDLE_VALUE) ThrowOn(::GetLastError(), host_path_);
    }
    // One write per line, so that the line lands whole.
    DWORD done = 0;
    if (!::WriteFile(handle_, line.data(), static_cast<DWORD>(line.size()), &done, nullptr)) {
      ThrowOn(::GetLastError(), host_path_);
    }
    if (done != line.size()) {
      throw Failure(FailureCode::kDiskFull).WithReason(FailureReason::kCutShort);
    }
  }

 private:
  std::string host_path_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

// The name is UTF-8, as every host path of the program; the C library would take it in the
// system's ANSI code page.
std::string SystemUserFiles::Read(const std::string& host_path) {
  HANDLE handle = ::CreateFileW(internal::SystemPath(host_path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowOn(::GetLastError(), host_path);
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    DWORD got = 0;
    if (!::ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
      const DWORD error = ::GetLastError();
      ::CloseHandle(handle);
      ThrowOn(error, host_path);
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  ::CloseHandle(handle);
  return content;
}

std::unique_ptr<LogFile> SystemUserFiles::OpenLog(const std::string& host_path) {
  return std::make_unique<AppendingLog>(host_path);
}

void SystemUserFiles::Replace(const std::string& host_path, std::string_view bytes) {
  if (host_path.empty()) throw Failure(FailureCode::kBadFileName);
  const std::wstring target = internal::SystemPath(host_path);
  // A new file beside the old one, with a name no other file has.
  std::random_device seed;
  std::wstring temporary;
  // The page it replaces keeps its hidden, system and archive attributes.
  DWORD kept = ::GetFileAttributesW(target.c_str());
  kept = kept == INVALID_FILE_ATTRIBUTES
             ? 0
             : kept & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    // Named as a path of its own, since the name may make it long where the page's is not.
    temporary = internal::SystemPath(host_path + "." + std::to_string(seed() % 1000000));
    handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) break;
  }
  // The new file's name is free, so a missing entry is the directory it goes into.
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    throw Failure(FailureCode::kPathNotFound)
        .WithSystemMessage(SystemErrorMessage(ERROR_PATH_NOT_FOUND));
  }
  if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
  try {
    WriteAll(handle, bytes.data(), bytes.size());
    if (!::FlushFileBuffers(handle)) ThrowLastError();
    HANDLE closing = handle;
    handle = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(closing)) ThrowLastError();
    if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      ThrowLastError(Refusal::kDeleteOrRename);
    }
  } catch (...) {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    ::DeleteFileW(temporary.c_str());
    throw;
  }
}

// A path's "~" is a name like any other here, as DOSBox for Windows reads it.
std::optional<FileOwner> SystemUserFiles::OwnerOf(const std::string&) { return std::nullopt; }

std::optional<std::string> SystemUserFiles::HomeOf(const std::string&) { return std::nullopt; }

}  // namespace kovisk::platform
