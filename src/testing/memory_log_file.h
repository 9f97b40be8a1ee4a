#ifndef KOVISK_TESTING_MEMORY_LOG_FILE_H_
#define KOVISK_TESTING_MEMORY_LOG_FILE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/log_file.h"

namespace kovisk::test_support {

// Keeps the lines, for tests; can be told to refuse them.
class MemoryLogFile : public platform::LogFile {
 public:
  std::optional<std::string> Append(std::string_view line) override {
    if (refuse_) return std::string("refused");
    lines_.emplace_back(line);
    return std::nullopt;
  }
  void Refuse() { refuse_ = true; }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  bool refuse_ = false;
  std::vector<std::string> lines_;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_MEMORY_LOG_FILE_H_
