#ifndef KOVISK_PLATFORM_LOG_FILE_H_
#define KOVISK_PLATFORM_LOG_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kovisk::platform {

// A log that lines are appended to, each as a whole, so that several programs can write one log.
class LogFile {
 public:
  virtual ~LogFile() = default;
  // Appends `line` (its line end included) in one piece. Returns nothing when it was written,
  // otherwise what went wrong, for the sysop.
  virtual std::optional<std::string> Append(std::string_view line) = 0;
};

// A host file opened for appending (created when missing) at the first line.
class AppendingLogFile : public LogFile {
 public:
  explicit AppendingLogFile(std::string host_path) : host_path_(std::move(host_path)) {}
  ~AppendingLogFile() override;
  AppendingLogFile(const AppendingLogFile&) = delete;
  AppendingLogFile& operator=(const AppendingLogFile&) = delete;
  std::optional<std::string> Append(std::string_view line) override;

 private:
  std::string host_path_;
  // The open file, a descriptor or a handle as the system gives it; -1 before the first line.
  intptr_t file_ = -1;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_LOG_FILE_H_
