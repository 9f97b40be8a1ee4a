#include <windows.h>

#include "platform/log_file.h"
#include "platform/windows_text.h"

namespace kovisk::platform {

namespace {

HANDLE Handle(intptr_t file) { return reinterpret_cast<HANDLE>(file); }

// What went wrong, in the words the POSIX build uses for the same cases.
std::string Problem(DWORD error, const std::string& host_path) {
  DWORD attributes = ::GetFileAttributesW(internal::SystemPath(host_path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return "Is a directory";
  }
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return "Permission denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    default:
      return "Input/output error";
  }
}

}  // namespace

AppendingLogFile::~AppendingLogFile() {
  if (file_ != -1) ::CloseHandle(Handle(file_));
}

std::optional<std::string> AppendingLogFile::Append(std::string_view line) {
  if (file_ == -1) {
    // Append access only: every write lands at the end, whoever else writes the log.
    HANDLE handle = ::CreateFileW(internal::SystemPath(host_path_).c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Problem(::GetLastError(), host_path_);
    file_ = reinterpret_cast<intptr_t>(handle);
  }
  // One write per line, so that the line lands whole.
  DWORD done = 0;
  if (!::WriteFile(Handle(file_), line.data(), static_cast<DWORD>(line.size()), &done, nullptr)) {
    return Problem(::GetLastError(), host_path_);
  }
  if (done != line.size()) return std::string("the line was cut short");
  return std::nullopt;
}

}  // namespace kovisk::platform
