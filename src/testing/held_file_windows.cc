/*
 * Holds a host file open through the Win32 API, so that other programs meet the sharing limits a
 * test picks. The constructor opens the file with the flags from ShareModeOf, and Close or the
 * destructor lets go.
 */
#include <windows.h>

#include <filesystem>

#include "testing/held_file.h"

namespace kovisk::test_support {

namespace {

DWORD ShareModeOf(Sharing sharing) {
  switch (sharing) {
    case Sharing::kNothing:
      return 0;
    case Sharing::kRead:
      return FILE_SHARE_READ;
    case Sharing::kReadAndWrite:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case Sharing::kEverything:
      return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  }
  return 0;
}

HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

HeldFile::HeldFile(const std::string& host_path, Sharing sharing)
    : handle_(reinterpret_cast<intptr_t>(::CreateFileW(
          std::filesystem::path(host_path).c_str(), GENERIC_READ, ShareModeOf(sharing), nullptr,
          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {}

HeldFile::~HeldFile() { Close(); }

// CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
bool HeldFile::held() const { return HandleOf(handle_) != INVALID_HANDLE_VALUE; }

void HeldFile::Close() {
  if (held()) ::CloseHandle(HandleOf(handle_));
  // Marks the file as let go, so that the destructor after an explicit Close doesn't close the
  // handle a second time.
  handle_ = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
}

}  // namespace kovisk::test_support
