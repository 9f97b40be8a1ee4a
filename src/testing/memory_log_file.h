#ifndef KOVISK_TESTING_MEMORY_LOG_FILE_H_
#define KOVISK_TESTING_MEMORY_LOG_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/failure.h"
#include "platform/files/log_file.h"

namespace kovisk::test_support {

// Keeps the lines, for tests; can be told to refuse them with a failure.
class MemoryLogFile : public platform::LogFile {
 public:
  void Append(std::string_view line) override {
    if (refusal_) throw *refusal_;
    lines_.emplace_back(line);
  }
  void Refuse(platform::Failure failure) { refusal_ = std::move(failure); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::optional<platform::Failure> refusal_;
  std::vector<std::string> lines_;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_MEMORY_LOG_FILE_H_
