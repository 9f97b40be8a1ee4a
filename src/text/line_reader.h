#ifndef KOVISK_TEXT_LINE_READER_H_
#define KOVISK_TEXT_LINE_READER_H_

#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace kovisk::text {

// Reads a host text file line by line, as the host's own line input does:
// - a carriage return ends the line, unless the text byte just before it in the same line is a
//   line feed (a "LF CR" pair inside a line stays text); a line feed right after the ending
//   carriage return is consumed with it;
// - zero bytes are skipped; every other byte, a lone line feed too, is text;
// - the byte 26 ends the file's data;
// - a last line without a line end is read whole.
class LineReader {
 public:
  explicit LineReader(std::unique_ptr<platform::InputFile> file);

  // True when no line is left to read.
  bool AtEnd();
  // Returns the next line without its line end; fails with 62 when no line is left and with 52
  // once the reader is closed.
  std::string ReadLine();
  // The same as a view that stays valid until the next call on the reader: for copying many
  // lines. A line that lies whole in the bytes read so far is not copied.
  std::string_view ReadLineView();
  // The lines from here on that lie whole in the bytes read so far and that writing each with
  // CR LF gives back byte for byte: each ends in CR LF and holds no zero byte, no byte 26 and
  // no carriage return that is text; none begins with the byte `stop` (when one is given), so
  // that such a line can be read by itself. Taken from the reader, as one view valid until the
  // next call on it; empty when the next line is not such a line (read it with ReadLineView).
  std::string_view TakeCrLfLines(int stop = -1);
  void Close();

 private:
  // Reads the next line into `line`, whose room is used again.
  void ReadLine(std::string& line);
  // The next byte, or -1 at the end of the data; zero bytes are not skipped here.
  int Peek();
  void Advance() { ++position_; }

  std::unique_ptr<platform::InputFile> file_;
  // The bytes read from the file and not yet taken: buffer_[position_] up to buffer_[size_].
  std::unique_ptr<char[]> buffer_;
  size_t size_ = 0;
  size_t position_ = 0;
  // No zero byte and no byte 26 lies from position_ up to buffer_[plain_end_], when position_
  // is below it (TakeCrLfLines looks for them once for the bytes read).
  size_t plain_end_ = 0;
  bool ended_ = false;
  // The line of ReadLineView when it had to be put together.
  std::string scratch_;
};

// Opens a text file of the file system for reading line by line.
LineReader OpenTextFile(platform::FileSystem& fs, std::string_view path);

}  // namespace kovisk::text

#endif  // KOVISK_TEXT_LINE_READER_H_
