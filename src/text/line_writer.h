#ifndef KOVISK_TEXT_LINE_WRITER_H_
#define KOVISK_TEXT_LINE_WRITER_H_

#include <initializer_list>
#include <memory>
#include <string_view>

#include "platform/files/file_system.h"

namespace kovisk::text {

// Writes host text lines: every piece goes to the file as it is written, and every line ends
// with carriage return and line feed. A writer that is not open (made without a file, or
// closed) fails every call with 52 "Bad file name or number".
class LineWriter {
 public:
  LineWriter() = default;
  explicit LineWriter(std::unique_ptr<platform::OutputFile> file);

  bool is_open() const { return file_ != nullptr; }
  // Writes text without ending the line.
  void Write(std::string_view text);
  // Writes the pieces in order without ending the line, as one Write for each would.
  void Write(std::initializer_list<std::string_view> pieces);
  // Ends the line (CR LF).
  void EndLine();
  void WriteLine(std::string_view text);
  // Pushes what was written to the disk itself.
  void Sync();
  // Closes the file; the writer is then no longer open. Closing a closed writer does nothing.
  // When closing fails, the writer stays open with what it holds, so that the error lines
  // written next follow it.
  void Close();

 private:
  platform::OutputFile& File();

  std::unique_ptr<platform::OutputFile> file_;
};

}  // namespace kovisk::text

#endif  // KOVISK_TEXT_LINE_WRITER_H_
