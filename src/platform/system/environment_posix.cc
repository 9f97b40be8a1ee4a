/*
 * Gives the POSIX answers about the running process: its variables, arguments, id and working
 * directory.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/system/environment.h"

namespace kovisk::platform {

std::optional<std::string> ProcessEnvironment::Get(std::string_view name) const {
  // A string_view need not end in a null, which getenv requires, hence the copy.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

long ProcessId() { return static_cast<long>(::getpid()); }

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer is too small. It doubles from 4096 bytes, and the last size tried is
    // 2 MiB.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

}  // namespace kovisk::platform
