#include "platform/files/buffered_output_file.h"

namespace kovisk::platform {

BufferedOutputFile::BufferedOutputFile(std::unique_ptr<OutputChannel> channel, std::string dos_path,
                                       std::string host_path)
    : channel_(std::move(channel)),
      dos_path_(std::move(dos_path)),
      host_path_(std::move(host_path)),
      buffer_(new char[kBufferSize]) {}

BufferedOutputFile::~BufferedOutputFile() {
  if (!channel_) return;
  try {
    Flush();
  } catch (const Failure&) {
    // Closing quietly: what the disk does not take now is lost with the file.
  }
  try {
    channel_->Close();
  } catch (const Failure&) {
  }
}

void BufferedOutputFile::Write(std::string_view bytes) {
  // The common case, a piece that fits the buffer, cannot fail.
  if (channel_ && buffered_ + bytes.size() < kBufferSize) {
    Append(bytes);
    return;
  }
  PathScope scope(dos_path_, host_path_);
  if (!channel_) throw Failure(FailureCode::kBadFileNameOrNumber);
  // A piece that does not fit pushes the earlier ones out first; when that fails the piece
  // is not taken.
  if (buffered_ > 0 && buffered_ + bytes.size() > kBufferSize) Flush();
  if (bytes.size() < kBufferSize) {
    Append(bytes);
    return;
  }
  WriteOut(bytes.data(), bytes.size());
}

void BufferedOutputFile::WritePieces(std::initializer_list<std::string_view> pieces) {
  size_t total = 0;
  for (std::string_view piece : pieces) total += piece.size();
  // Pieces that all fit the buffer go in as they would one by one, without a push out.
  if (channel_ && buffered_ + total < kBufferSize) {
    for (std::string_view piece : pieces) Append(piece);
    return;
  }
  OutputFile::WritePieces(pieces);
}

void BufferedOutputFile::Sync() {
  PathScope scope(dos_path_, host_path_);
  if (!channel_) throw Failure(FailureCode::kBadFileNameOrNumber);
  Flush();
  channel_->Sync();
}

void BufferedOutputFile::Close() {
  if (!channel_) return;
  PathScope scope(dos_path_, host_path_);
  Flush();
  std::unique_ptr<OutputChannel> channel = std::move(channel_);
  try {
    channel->Close();
  } catch (const Failure&) {
    // The system's own close lets go of the file whatever it reports.
    if (channel->open()) channel_ = std::move(channel);
    throw;
  }
}

void BufferedOutputFile::WriteOut(const char* data, size_t size, size_t* written) {
  // What the channel took is counted as it goes, so that a failure leaves the count told.
  size_t done = 0;
  if (written) *written = 0;
  while (done < size) {
    size_t n = channel_->Write(data + done, size - done);
    if (n == 0) throw Failure(FailureCode::kDiskFull);
    done += n;
    if (written) *written = done;
  }
}

void BufferedOutputFile::Flush() {
  if (buffered_ == 0) return;
  size_t written = 0;
  try {
    WriteOut(buffer_.get(), buffered_, &written);
  } catch (const Failure&) {
    // What the file took leaves the buffer; the rest moves to its front.
    std::memmove(buffer_.get(), buffer_.get() + written, buffered_ - written);
    buffered_ -= written;
    throw;
  }
  buffered_ = 0;
}

}  // namespace kovisk::platform
