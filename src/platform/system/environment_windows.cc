// clang-format off
#include <windows.h>
#include <shellapi.h>  // after windows.h, which it needs
// clang-format on

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/system/environment.h"
#include "platform/system/windows_text.h"

namespace kovisk::platform {

// Windows keeps the environment in UTF-16; the program gets the values as UTF-8, as a Linux
// system gives them.
std::optional<std::string> ProcessEnvironment::Get(std::string_view name) const {
  std::wstring wide_name = internal::WideFromText(name);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), buffer.data(),
                                           static_cast<DWORD>(buffer.size()));
    // A size of 0 means either an empty value or no such variable. Only the last error tells them
    // apart, so it is cleared before each call.
    if (size == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    // On success the size leaves out the final null; when the buffer is too small it is the size
    // needed, null included. A value of 300 characters first gives 301, then 300 in a buffer of
    // 301. The loop also covers a value that grows between calls.
    if (size < buffer.size()) return internal::Utf8FromWide(std::wstring_view(buffer.data(), size));
    buffer.resize(size);
  }
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  // Entry 0 is the program's name and is skipped. The strings are converted to copies before the
  // block that holds them is freed; if the split fails, argv is used instead.
  if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(internal::Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
  }
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

long ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

std::string WorkingDirectory() {
  DWORD size = ::GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "\\";
  std::vector<wchar_t> buffer(size);
  DWORD got = ::GetCurrentDirectoryW(size, buffer.data());
  // The first call counts the final null and the second does not, so a length that reaches the
  // size means the directory's path grew in between.
  if (got == 0 || got >= size) return "\\";
  return internal::Utf8FromWide(std::wstring_view(buffer.data(), got));
}

}  // namespace kovisk::platform
