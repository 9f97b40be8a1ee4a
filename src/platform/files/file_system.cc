/*
 * Maps record numbers to byte offsets over one owned RecordFile, beside two small helpers. Each
 * read form ends in the ReadRecords that fills the caller's string, and the other calls reach the
 * file once it is known to be open. A null file pointer is the closed state: Close brings it
 * about, and the calls that need the file then throw kBadFileNameOrNumber before they look at
 * their arguments.
 */
#include "platform/files/file_system.h"

#include <algorithm>

#include "platform/errors/failure.h"

namespace kovisk::platform {

std::string HostFileText(std::string_view text) {
  std::string path(text);
  // Only the first character changes: "/a/b" becomes "\a/b".
  if (!path.empty() && path[0] == '/') path[0] = '\\';
  return path;
}

void OutputFile::WritePieces(std::initializer_list<std::string_view> pieces) {
  for (std::string_view piece : pieces) Write(piece);
}

RecordChannel::RecordChannel(std::unique_ptr<RecordFile> file, size_t record_length)
    : file_(std::move(file)), record_length_(record_length) {}

uint64_t RecordChannel::Length() {
  if (!file_) throw Failure(FailureCode::kBadFileNameOrNumber);
  return file_->Length();
}

std::string RecordChannel::ReadRecord(int64_t n) { return ReadRecords(n, 1); }

std::string RecordChannel::ReadRecords(int64_t first, size_t count) {
  std::string records;
  ReadRecords(first, count, records);
  return records;
}

void RecordChannel::ReadRecords(int64_t first, size_t count, std::string& records) {
  if (!file_) throw Failure(FailureCode::kBadFileNameOrNumber);
  if (first < 1) throw Failure(FailureCode::kBadRecordNumber);
  const size_t wanted = count * record_length_;
  records.resize(wanted);
  // With length 4, record 3 starts at byte 8. The check above keeps the subtraction from going
  // negative before the cast.
  uint64_t offset = static_cast<uint64_t>(first - 1) * record_length_;
  size_t done = 0;
  while (done < wanted) {
    size_t got = file_->ReadAt(offset + done, records.data() + done, wanted - done);
    // A short read is not taken for the end; only 0 stops the loop.
    if (got == 0) break;
    done += got;
  }
  // resize keeps old bytes of a reused string, so the unread tail must be cleared.
  std::fill(records.begin() + static_cast<std::ptrdiff_t>(done), records.end(), '\0');
}

void RecordChannel::WriteRecordPart(int64_t n, size_t offset, std::string_view bytes) {
  if (!file_) throw Failure(FailureCode::kBadFileNameOrNumber);
  if (n < 1) throw Failure(FailureCode::kBadRecordNumber);
  // Past this check the subtraction below cannot wrap. With length 4 and offset 2, "zzzz" is cut
  // to "zz".
  if (offset >= record_length_) return;
  file_->WriteAt(static_cast<uint64_t>(n - 1) * record_length_ + offset,
                 bytes.substr(0, record_length_ - offset));
}

void RecordChannel::CheckWritable() {
  if (!file_) throw Failure(FailureCode::kBadFileNameOrNumber);
  file_->CheckWritable();
}

FileStamp RecordChannel::Stamp() {
  if (!file_) throw Failure(FailureCode::kBadFileNameOrNumber);
  return file_->Stamp();
}

bool RecordChannel::StillNamed() {
  if (!file_) throw Failure(FailureCode::kBadFileNameOrNumber);
  return file_->StillNamed();
}

std::optional<uint64_t> RecordChannel::LengthWhileNamed() {
  if (!file_) throw Failure(FailureCode::kBadFileNameOrNumber);
  return file_->LengthWhileNamed();
}

void RecordChannel::Sync() {
  if (!file_) throw Failure(FailureCode::kBadFileNameOrNumber);
  file_->Sync();
}

void RecordChannel::Close() {
  if (!file_) return;
  // Moving the pointer out first leaves the channel closed even when the file's own Close throws.
  std::unique_ptr<RecordFile> file = std::move(file_);
  file->Close();
}

}  // namespace kovisk::platform
