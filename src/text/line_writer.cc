/*
 * Passes text on to one owned output file and adds CR LF where a line ends. Writes and syncs reach
 * the file through File(), which throws when there is none.
 */
#include "text/line_writer.h"

#include "platform/errors/failure.h"

namespace kovisk::text {

LineWriter::LineWriter(std::unique_ptr<platform::OutputFile> file) : file_(std::move(file)) {}

platform::OutputFile& LineWriter::File() {
  if (!file_) throw platform::Failure(platform::FailureCode::kBadFileNameOrNumber);
  return *file_;
}

void LineWriter::Write(std::string_view text) { File().Write(text); }

void LineWriter::Write(std::initializer_list<std::string_view> pieces) {
  File().WritePieces(pieces);
}

void LineWriter::EndLine() { File().Write("\r\n"); }

void LineWriter::WriteLine(std::string_view text) { File().WritePieces({text, "\r\n"}); }

void LineWriter::Sync() { File().Sync(); }

void LineWriter::Close() {
  if (!file_) return;
  // Reset comes second, so a Close that throws leaves file_ set.
  file_->Close();
  file_.reset();
}

}  // namespace kovisk::text
