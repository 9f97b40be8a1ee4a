/*
 * Gives the program its surroundings on POSIX systems: environment, arguments, whole files,
 * process number and working directory.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/environment.h"

namespace kovisk::platform {

std::optional<std::string> ProcessEnvironment::Get(std::string_view name) const {
  // The copy adds the terminating zero, which a string_view need not have.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and the result is empty.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::optional<std::string> ReadHostFile(const std::string& host_path, std::string& problem) {
  std::FILE* file = std::fopen(host_path.c_str(), "rb");
  if (file == nullptr) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  std::string content;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) content.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  // The error is read before fclose, which may set errno itself.
  if (failed) problem = std::strerror(errno);
  std::fclose(file);
  if (failed) return std::nullopt;
  return content;
}

long ProcessId() { return static_cast<long>(::getpid()); }

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    // The buffer doubles from 4096 up to 2097152 bytes; if that is still too small, or for another
    // error, the root is returned.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

}  // namespace kovisk::platform
