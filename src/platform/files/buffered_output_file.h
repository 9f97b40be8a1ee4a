#ifndef KOVISK_PLATFORM_FILES_BUFFERED_OUTPUT_FILE_H_
#define KOVISK_PLATFORM_FILES_BUFFERED_OUTPUT_FILE_H_

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/failure.h"
#include "platform/files/file_system.h"

namespace kovisk::platform {

// An open file as the system writes it, below the buffer of a BufferedOutputFile. Each call
// fails by throwing Failure with the code of the system's error.
class OutputChannel {
 public:
  virtual ~OutputChannel() = default;
  // Writes up to `size` bytes (size > 0); returns how many the system took, 0 when it took
  // none without an error.
  virtual size_t Write(const char* data, size_t size) = 0;
  virtual void Sync() = 0;
  // Lets go of the file whatever the system reports, then reports it. A channel that fails
  // without letting go (only a test's channel does that) still says open() afterwards.
  virtual void Close() = 0;
  virtual bool open() const = 0;
};

// Bytes are kept in a buffer and reach the file in the order they were written. A failure to
// push them out is reported with its own code when it happens, whether in Write, Sync or Close;
// the bytes not yet in the file stay in the buffer and the file stays open, so that what is
// written next follows them and goes out with them once the disk takes it again. The same on
// every system. Its failures name the file's DOS path and host path.
class BufferedOutputFile : public OutputFile {
 public:
  BufferedOutputFile(std::unique_ptr<OutputChannel> channel, std::string dos_path,
                     std::string host_path);
  ~BufferedOutputFile() override;

  void Write(std::string_view bytes) override;
  void WritePieces(std::initializer_list<std::string_view> pieces) override;
  void Sync() override;
  void Close() override;
  std::vector<std::string> NotKept() const override { return not_kept_; }
  // Records what a work file could not take over from the file it is to replace.
  void SetNotKept(std::vector<std::string> not_kept) { not_kept_ = std::move(not_kept); }

 private:
  static constexpr size_t kBufferSize = 1 << 16;

  // Writes the bytes to the file; `written` says how many went before a failure, which it
  // throws.
  void WriteOut(const char* data, size_t size, size_t* written = nullptr);
  void Flush();
  // Copies bytes that fit behind the buffered ones.
  void Append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(buffer_.get() + buffered_, bytes.data(), bytes.size());
    buffered_ += bytes.size();
  }

  std::unique_ptr<OutputChannel> channel_;  // null once closed
  std::string dos_path_;
  std::string host_path_;
  // kBufferSize bytes, the first `buffered_` of them not yet in the file.
  std::unique_ptr<char[]> buffer_;
  size_t buffered_ = 0;
  std::vector<std::string> not_kept_;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_FILES_BUFFERED_OUTPUT_FILE_H_
