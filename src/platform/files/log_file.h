#ifndef KOVISK_PLATFORM_FILES_LOG_FILE_H_
#define KOVISK_PLATFORM_FILES_LOG_FILE_H_

#include <string_view>

namespace kovisk::platform {

// A log that lines are appended to, each as a whole, so that several programs can write one log.
class LogFile {
 public:
  virtual ~LogFile() = default;
  // Appends `line` (its line end included) in one piece. Fails with the failure of what went
  // wrong; a line the system took only part of fails with FailureReason::kCutShort.
  virtual void Append(std::string_view line) = 0;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_FILES_LOG_FILE_H_
