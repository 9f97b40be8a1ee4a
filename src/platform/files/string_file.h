#ifndef KOVISK_PLATFORM_FILES_STRING_FILE_H_
#define KOVISK_PLATFORM_FILES_STRING_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace kovisk::platform {

// Files whose bytes are a string in memory, shared with whoever made them: what is written is
// in the string at once, and a file opened later on the same string sees it.

// Reads the string from its first byte to its last.
class StringInputFile : public InputFile {
 public:
  explicit StringInputFile(std::shared_ptr<const std::string> content)
      : content_(std::move(content)) {}
  size_t Read(char* buffer, size_t size) override;

 private:
  std::shared_ptr<const std::string> content_;
  size_t position_ = 0;
};

// Appends to the string. Writing after Close() is failure 52.
class StringOutputFile : public OutputFile {
 public:
  explicit StringOutputFile(std::shared_ptr<std::string> content) : content_(std::move(content)) {}
  void Write(std::string_view bytes) override;
  void Sync() override {}
  void Close() override { closed_ = true; }

 private:
  std::shared_ptr<std::string> content_;
  bool closed_ = false;
};

// Reads and writes the string by byte position; a write past its end fills the gap with zero
// bytes.
class StringRecordFile : public RecordFile {
 public:
  explicit StringRecordFile(std::shared_ptr<std::string> content) : content_(std::move(content)) {}
  uint64_t Length() override { return content_->size(); }
  size_t ReadAt(uint64_t offset, char* buffer, size_t size) override;
  void WriteAt(uint64_t offset, std::string_view bytes) override;
  void Truncate(uint64_t size) override { content_->resize(static_cast<size_t>(size)); }
  void Touch() override {}
  void Sync() override {}
  void Close() override {}

 private:
  std::shared_ptr<std::string> content_;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_FILES_STRING_FILE_H_
