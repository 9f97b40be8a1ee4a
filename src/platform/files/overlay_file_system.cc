/*
 * Answers each file call by turning the path into the base's canonical name and looking first in
 * changed_, then in removed_, and only then in the base. Anything that alters a file ends in
 * Change, which puts a new string under the key; the stream handed out shares that string, so its
 * writes show in later lookups without a step to store them. Checks that can throw run before the
 * maps are touched, so a refused call leaves the overlay as it was.
 */
#include "platform/files/overlay_file_system.h"

#include "platform/errors/failure.h"
#include "platform/files/string_file.h"

namespace kovisk::platform {

namespace {

// A file copied into memory that answers whether it can be written as the file it was copied
// from does, so that a dry run stops where a real run would.
class CopiedRecordFile : public StringRecordFile {
 public:
  CopiedRecordFile(std::shared_ptr<std::string> content, std::unique_ptr<RecordFile> original)
      : StringRecordFile(std::move(content)), original_(std::move(original)) {}
  void CheckWritable() override {
    // Without an original there is nothing to ask, and the file counts as writable: it was absent
    // from the base, removed here, or not opened for writing.
    if (original_) original_->CheckWritable();
  }

 private:
  std::unique_ptr<RecordFile> original_;
};

}  // namespace

std::optional<std::string> OverlayFileSystem::BaseContents(std::string_view path) {
  std::unique_ptr<InputFile> file = base_.OpenForReading(path, IfMissing::kReturnNull);
  if (!file) return std::nullopt;
  std::string contents;
  // Read returns 0 at the end of the file. With full reads, 100,000 bytes arrive as 65,536 and
  // then 34,464.
  char buffer[1 << 16];
  while (size_t got = file->Read(buffer, sizeof buffer)) contents.append(buffer, got);
  return contents;
}

std::optional<std::string> OverlayFileSystem::Contents(std::string_view path) {
  const std::string key = base_.CanonicalName(path);
  auto changed = changed_.find(key);
  if (changed != changed_.end()) return *changed->second;
  // The base still holds a removed file, so this has to be asked before reading there.
  if (removed_.count(key) > 0) return std::nullopt;
  return BaseContents(path);
}

std::shared_ptr<std::string> OverlayFileSystem::Change(const std::string& key,
                                                       std::string contents) {
  // Keeps a key from being in both maps, and brings a removed name back.
  removed_.erase(key);
  auto content = std::make_shared<std::string>(std::move(contents));
  // Swaps the pointer and leaves the old string alone: whoever still shares that one keeps the
  // earlier bytes.
  changed_[key] = content;
  return content;
}

std::unique_ptr<InputFile> OverlayFileSystem::OpenForReading(std::string_view path,
                                                             IfMissing if_missing) {
  const std::string key = base_.CanonicalName(path);
  auto changed = changed_.find(key);
  if (changed != changed_.end()) return std::make_unique<StringInputFile>(changed->second);
  if (removed_.count(key) > 0) {
    if (if_missing == IfMissing::kReturnNull) return nullptr;
    throw Failure(FailureCode::kFileNotFound);
  }
  return base_.OpenForReading(path, if_missing);
}

std::unique_ptr<RecordFile> OverlayFileSystem::OpenRecordFile(std::string_view path,
                                                              RecordAccess access,
                                                              IfRecordFileMissing if_missing) {
  const std::string key = base_.CanonicalName(path);
  auto changed = changed_.find(key);
  if (changed != changed_.end()) return std::make_unique<StringRecordFile>(changed->second);
  const bool removed = removed_.count(key) > 0;
  // A file opened only for reading is read where it lies, not copied into memory whole.
  if (access == RecordAccess::kRead && if_missing != IfRecordFileMissing::kCreate) {
    // A read that may create the file goes on to the copying below, since the base would make a
    // missing file for real.
    if (!removed) return base_.OpenRecordFile(path, access, if_missing);
    if (if_missing == IfRecordFileMissing::kReturnNull) return nullptr;
    throw Failure(FailureCode::kFileNotFound);
  }
  std::optional<std::string> contents;
  if (!removed) contents = BaseContents(path);
  if (!contents) {
    if (if_missing == IfRecordFileMissing::kReturnNull) return nullptr;
    if (if_missing == IfRecordFileMissing::kFail) throw Failure(FailureCode::kFileNotFound);
    contents.emplace();
  }
  // Opening the real file for writing changes nothing in it, and tells whether it may be
  // written; a missing one would be made.
  std::unique_ptr<RecordFile> original;
  if (!removed && access == RecordAccess::kReadWriteOrLess) {
    // Comes before Change, so that a refusal by the base leaves no copy behind. kReturnNull keeps
    // the base from creating the file.
    original = base_.OpenRecordFile(path, access, IfRecordFileMissing::kReturnNull);
  }
  return std::make_unique<CopiedRecordFile>(Change(key, std::move(*contents)), std::move(original));
}

std::unique_ptr<OutputFile> OverlayFileSystem::OpenForWriting(std::string_view path) {
  const std::string key = base_.CanonicalName(path);
  // Opening the real file for reading tells whether its directory exists, without a change.
  if (changed_.count(key) == 0) (void)base_.OpenForReading(path, IfMissing::kReturnNull);
  // The file is empty from this moment, before the first write.
  return std::make_unique<StringOutputFile>(Change(key, ""));
}

std::unique_ptr<OutputFile> OverlayFileSystem::CreateWorkFile(std::string_view path,
                                                              std::string_view) {
  return OpenForWriting(path);
}

std::unique_ptr<FileLock> OverlayFileSystem::LockExclusive(std::string_view path,
                                                           std::chrono::milliseconds,
                                                           const StopRequest*) {
  // A directory text ends in a separator.
  const bool directory = !path.empty() && (path.back() == '\\' || path.back() == '/');
  // Contents also throws for a missing directory. A directory text skips this test, having no
  // contents to read.
  if (!directory && !Contents(path)) throw Failure(FailureCode::kFileNotFound);
  return std::make_unique<FileLock>();
}

void OverlayFileSystem::Remove(std::string_view path) {
  if (!Contents(path)) throw Failure(FailureCode::kFileNotFound);
  const std::string key = base_.CanonicalName(path);
  changed_.erase(key);
  removed_.insert(key);
}

void OverlayFileSystem::Replace(std::string_view from, std::string_view to) {
  // Copied out first, because Remove drops the source's entry.
  std::optional<std::string> contents = Contents(from);
  if (!contents) throw Failure(FailureCode::kFileNotFound);
  const std::string to_key = base_.CanonicalName(to);
  if (changed_.count(to_key) == 0) (void)base_.OpenForReading(to, IfMissing::kReturnNull);
  // The target has been looked at by now, so a missing directory there cannot cost the source.
  // When both names are one file, Remove marks it missing and Change clears the mark, so it keeps
  // its contents.
  Remove(from);
  Change(to_key, std::move(*contents));
}

std::string OverlayFileSystem::CanonicalName(std::string_view path) {
  return base_.CanonicalName(path);
}

}  // namespace kovisk::platform
