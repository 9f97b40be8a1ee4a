/*
 * Reads a whole host file into memory as bytes, giving either its full content or the system's
 * reason for failing.
 */
#include "platform/environment.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kovisk::platform {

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
  // Taken before fclose, which may change errno.
  if (failed) problem = std::strerror(errno);
  std::fclose(file);
  // A read error part way drops what was read.
  if (failed) return std::nullopt;
  return content;
}

}  // namespace kovisk::platform
