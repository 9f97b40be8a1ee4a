/*
 * Turns Windows error numbers into the program's failure codes, messages and reasons. The system's
 * text arrives as wide characters in a buffer it allocates, and is converted to UTF-8 and trimmed
 * before use.
 */
#include <windows.h>

#include "platform/errors/system_error.h"
#include "platform/system/windows_text.h"

namespace kovisk::platform {

FailureCode FailureCodeFromSystemError(unsigned long error, Refusal refusal) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return FailureCode::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FailureCode::kPathNotFound;
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      return FailureCode::kPathFileAccessError;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    // Shares code 61 with a full disk; SystemErrorReason tells the two apart.
    case ERROR_FILE_TOO_LARGE:
      return FailureCode::kDiskFull;
    case ERROR_TOO_MANY_OPEN_FILES:
      return FailureCode::kTooManyFiles;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
      return FailureCode::kBadFileName;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      // A sharing violation, for example, gives 70 when a file is opened and 75 when it is deleted
      // or renamed.
      return refusal == Refusal::kOpen ? FailureCode::kPermissionDenied
                                       : FailureCode::kPathFileAccessError;
    case ERROR_NOT_SAME_DEVICE:
      return FailureCode::kRenameAcrossDisks;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
      return FailureCode::kFileAlreadyExists;
    case ERROR_INVALID_HANDLE:
      return FailureCode::kBadFileMode;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FailureCode::kOutOfMemory;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
      return FailureCode::kDiskNotReady;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
      return FailureCode::kDiskMediaError;
    default:
      return FailureCode::kDeviceIoError;
  }
}

std::string SystemErrorMessage(unsigned long error) {
  wchar_t* text = nullptr;
  // With the allocating flag the system stores the address of its own buffer in text, hence the
  // cast of a pointer to the pointer. Inserts are ignored because no arguments are passed for
  // placeholders such as %1 in a message.
  const DWORD size = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  if (size > 0 && text != nullptr) message = internal::Utf8FromWide(std::wstring_view(text, size));
  // The buffer belongs to the caller and is released with LocalFree, once the text has been copied
  // out.
  if (text != nullptr) ::LocalFree(text);
  // The system's sentences end in a full stop and a line end; the program's lines put the
  // message in parentheses.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    // "Access is denied." with its line end becomes "Access is denied".
    message.pop_back();
  }
  // A number the system has no text for still gives a message, such as "system error 99999".
  if (message.empty()) message = "system error " + std::to_string(error);
  return message;
}

FailureReason SystemErrorReason(unsigned long error) {
  return error == ERROR_FILE_TOO_LARGE ? FailureReason::kFileSystemSizeLimit : FailureReason::kNone;
}

// Read this before any other system call on the thread, which may replace the value.
unsigned long LastSystemError() { return ::GetLastError(); }

}  // namespace kovisk::platform
