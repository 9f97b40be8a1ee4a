#include <windows.h>

#include <random>

#include "platform/failure.h"
#include "platform/host_file.h"
#include "platform/real_file_system.h"
#include "platform/system_error.h"
#include "platform/windows_text.h"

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

}  // namespace

void ReplaceHostFile(const std::string& host_path, std::string_view bytes) {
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
    throw Failure(FailureCode::kPathNotFound);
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

}  // namespace kovisk::platform
