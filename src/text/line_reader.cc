#include "text/line_reader.h"

#include "platform/failure.h"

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
  if (position_ == buffer_.size()) {
    buffer_.resize(kChunk);
    size_t got = file_->Read(buffer_.data(), kChunk);
    buffer_.resize(got);
    position_ = 0;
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
  if (AtEnd()) throw Failure(FailureCode::kInputPastEndOfFile);
  std::string line;
  for (;;) {
    int c = Peek();
    if (c < 0) return line;
    if (c != 0 && c != '\r') {
      // The run of bytes up to the next one that needs a look of its own is text as it stands.
      size_t end = position_ + 1;
      while (end < buffer_.size()) {
        const char b = buffer_[end];
        if (b == '\r' || b == '\0' || b == kEndOfData) break;
        ++end;
      }
      line.append(buffer_, position_, end - position_);
      position_ = end;
      continue;
    }
    Advance();
    if (c == 0) continue;
    if (c == '\r' && (line.empty() || line.back() != '\n')) {
      if (Peek() == '\n') Advance();
      return line;
    }
    line += static_cast<char>(c);
  }
}

void LineReader::Close() { file_.reset(); }

LineReader OpenTextFile(platform::FileSystem& fs, std::string_view path) {
  return LineReader(fs.OpenForReading(path, platform::IfMissing::kFail));
}

}  // namespace kovisk::text
