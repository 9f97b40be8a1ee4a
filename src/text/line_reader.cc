#include "text/line_reader.h"

#include <cstring>

#include "platform/errors/failure.h"

namespace kovisk::text {

using platform::Failure;
using platform::FailureCode;

namespace {
constexpr size_t kChunk = 1 << 16;
constexpr int kEndOfData = 26;
}  // namespace

LineReader::LineReader(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {}

int LineReader::Peek() {
  if (ended_) return -1;
  if (position_ == size_) {
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kChunk);
    size_t got = file_->Read(buffer_.get(), kChunk);
    size_ = got;
    position_ = 0;
    plain_end_ = 0;
    if (got == 0) {
      ended_ = true;
      return -1;
    }
  }
  int c = static_cast<unsigned char>(buffer_[position_]);
  if (c == kEndOfData) {
    ended_ = true;
    return -1;
  }
  return c;
}

bool LineReader::AtEnd() {
  if (!file_) throw Failure(FailureCode::kBadFileNameOrNumber);
  int c;
  while ((c = Peek()) == 0) Advance();
  return c < 0;
}

std::string LineReader::ReadLine() {
  std::string line;
  ReadLine(line);
  return line;
}

void LineReader::ReadLine(std::string& line) {
  if (AtEnd()) throw Failure(FailureCode::kInputPastEndOfFile);
  line.clear();
  for (;;) {
    int c = Peek();
    if (c < 0) return;
    if (c != 0 && c != '\r') {
      // The run of bytes up to the next one that needs a look of its own is text as it stands.
      const char* const begin = buffer_.get() + position_;
      const char* end = buffer_.get() + size_;
      for (char special : {'\r', '\0', static_cast<char>(kEndOfData)}) {
        const size_t length = static_cast<size_t>(end - begin - 1);
        if (const void* found = std::memchr(begin + 1, special, length)) {
          end = static_cast<const char*>(found);
        }
      }
      line.append(begin, static_cast<size_t>(end - begin));
      position_ += static_cast<size_t>(end - begin);
      continue;
    }
    Advance();
    if (c == 0) continue;
    if (c == '\r' && (line.empty() || line.back() != '\n')) {
      if (Peek() == '\n') Advance();
      return;
    }
    line += static_cast<char>(c);
  }
}

std::string_view LineReader::ReadLineView() {
  if (AtEnd()) throw Failure(FailureCode::kInputPastEndOfFile);
  // The common line: plain text up to a carriage return that is not part of a "LF CR" pair,
  // with the byte after it already read, so that a line feed there can be taken with it.
  const char* const begin = buffer_.get() + position_;
  const size_t left = size_ - position_;
  if (const void* found = std::memchr(begin, '\r', left)) {
    const char* const cr = static_cast<const char*>(found);
    const size_t length = static_cast<size_t>(cr - begin);
    if (length + 1 < left && (length == 0 || cr[-1] != '\n') &&
        std::memchr(begin, '\0', length) == nullptr &&
        std::memchr(begin, kEndOfData, length) == nullptr) {
      position_ += length + 1;
      if (buffer_[position_] == '\n') Advance();
      return std::string_view(begin, length);
    }
  }
  ReadLine(scratch_);
  return scratch_;
}

std::string_view LineReader::TakeCrLfLines(int stop) {
  if (AtEnd()) return {};
  const char* const begin = buffer_.get() + position_;
  if (position_ >= plain_end_) {
    size_t limit = size_ - position_;
    for (char special : {'\0', static_cast<char>(kEndOfData)}) {
      if (const void* found = std::memchr(begin, special, limit)) {
        limit = static_cast<size_t>(static_cast<const char*>(found) - begin);
      }
    }
    plain_end_ = position_ + limit;
  }
  const size_t limit = plain_end_ - position_;
  size_t taken = 0;
  while (taken < limit) {
    const char* const line = begin + taken;
    if (stop >= 0 && static_cast<unsigned char>(*line) == stop) break;
    const size_t room = limit - taken;
    const void* found = std::memchr(line, '\r', room);
    if (found == nullptr) break;
    const char* const cr = static_cast<const char*>(found);
    const size_t length = static_cast<size_t>(cr - line);
    // The line feed must be read already, and the carriage return must end the line: one
    // right after a line feed of the line itself is text.
    if (length + 1 >= room || cr[1] != '\n' || (length > 0 && cr[-1] == '\n')) break;
    taken += length + 2;
  }
  position_ += taken;
  return std::string_view(begin, taken);
}

void LineReader::Close() { file_.reset(); }

LineReader OpenTextFile(platform::FileSystem& fs, std::string_view path) {
  return LineReader(fs.OpenForReading(path, platform::IfMissing::kFail));
}

}  // namespace kovisk::text
