/*
 * Copies bytes into and out of shared strings, bounding each read by the string's current size.
 */
#include "platform/files/string_file.h"

#include <algorithm>
#include <cstring>

#include "platform/errors/failure.h"

namespace kovisk::platform {

size_t StringInputFile::Read(char* buffer, size_t size) {
  // The inner min keeps the subtraction from wrapping if the shared string shrank: size 5,
  // position 8 gives 0.
  size_t n = std::min(size, content_->size() - std::min(position_, content_->size()));
  std::memcpy(buffer, content_->data() + position_, n);
  position_ += n;
  return n;
}

void StringOutputFile::Write(std::string_view bytes) {
  if (closed_) throw Failure(FailureCode::kBadFileNameOrNumber);
  content_->append(bytes);
}

size_t StringRecordFile::ReadAt(uint64_t offset, char* buffer, size_t size) {
  if (offset >= content_->size()) return 0;
  size_t n = std::min<size_t>(size, content_->size() - offset);
  std::memcpy(buffer, content_->data() + offset, n);
  return n;
}

void StringRecordFile::WriteAt(uint64_t offset, std::string_view bytes) {
  // Writing 2 bytes at offset 5 of a 3-byte string first grows it to 7.
  if (content_->size() < offset + bytes.size()) content_->resize(offset + bytes.size(), '\0');
  content_->replace(offset, bytes.size(), bytes);
}

}  // namespace kovisk::platform
