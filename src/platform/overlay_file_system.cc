/*
 * Layers changes held in memory over a base file system that is only ever read. A lookup asks the
 * changed files first, then the set of deleted names, and only then the base, so a changed copy
 * hides the base file and a deleted name hides it too. Code that adds a changed file must also
 * take its key out of the deleted set, since both record the state of one path.
 */
#include "platform/overlay_file_system.h"

#include "platform/failure.h"

namespace kovisk::platform {

bool OverlayFileSystem::Deleted(std::string_view path) const {
  return deleted_.count(MemoryFileSystem::Key(path)) > 0;
}

// Returns nothing only when the base reports the file missing; an empty file gives an empty
// string, and other failures of the base pass through to the caller.
std::optional<std::string> OverlayFileSystem::BaseContents(std::string_view path) {
  std::unique_ptr<InputFile> file = base_.OpenForReading(path, IfMissing::kReturnNull);
  if (!file) return std::nullopt;
  std::string contents;
  char buffer[1 << 16];
  while (size_t got = file->Read(buffer, sizeof buffer)) contents.append(buffer, got);
  return contents;
}

std::optional<std::string> OverlayFileSystem::Contents(std::string_view path) {
  if (changed_.Exists(path)) return changed_.Contents(path);
  if (Deleted(path)) return std::nullopt;
  return BaseContents(path);
}

std::unique_ptr<InputFile> OverlayFileSystem::OpenForReading(std::string_view path,
                                                             IfMissing if_missing) {
  if (changed_.Exists(path)) return changed_.OpenForReading(path, if_missing);
  if (Deleted(path)) {
    if (if_missing == IfMissing::kReturnNull) return nullptr;
    throw Failure(FailureCode::kFileNotFound);
  }
  return base_.OpenForReading(path, if_missing);
}

std::unique_ptr<RecordFile> OverlayFileSystem::OpenRecordFile(std::string_view path,
                                                              RecordAccess access,
                                                              IfMissing if_missing) {
  // A file opened only for reading is read where it lies, not copied into memory whole.
  if (access == RecordAccess::kRead && if_missing != IfMissing::kCreate && !changed_.Exists(path)) {
    if (!Deleted(path)) return base_.OpenRecordFile(path, access, if_missing);
    if (if_missing == IfMissing::kReturnNull) return nullptr;
    throw Failure(FailureCode::kFileNotFound);
  }
  // The first open that may write copies the whole base file into memory, and later opens find
  // that copy. A deleted file counts as missing, so kCreate starts it empty instead of bringing
  // the old bytes back.
  if (!changed_.Exists(path)) {
    std::optional<std::string> contents;
    if (!Deleted(path)) contents = BaseContents(path);
    if (!contents) {
      if (if_missing == IfMissing::kReturnNull) return nullptr;
      if (if_missing == IfMissing::kFail) throw Failure(FailureCode::kFileNotFound);
      contents.emplace();
    }
    changed_.AddFile(path, std::move(*contents));
    deleted_.erase(MemoryFileSystem::Key(path));
  }
  return changed_.OpenRecordFile(path, access, if_missing);
}

std::unique_ptr<OutputFile> OverlayFileSystem::OpenForWriting(std::string_view path) {
  // Opening the real file for reading tells whether its directory exists, without a change.
  if (!changed_.Exists(path)) (void)base_.OpenForReading(path, IfMissing::kReturnNull);
  changed_.AddFile(path, "");
  deleted_.erase(MemoryFileSystem::Key(path));
  return changed_.OpenForWriting(path);
}

std::unique_ptr<OutputFile> OverlayFileSystem::CreateWorkFile(std::string_view path) {
  return OpenForWriting(path);
}

// Takes no lock on the host and ignores the wait, so it never returns null for a timeout.
std::unique_ptr<FileLock> OverlayFileSystem::LockExclusive(std::string_view path,
                                                           std::chrono::milliseconds) {
  if (!Contents(path)) throw Failure(FailureCode::kFileNotFound);
  return std::make_unique<FileLock>();
}

void OverlayFileSystem::Delete(std::string_view path) {
  if (!Contents(path)) throw Failure(FailureCode::kFileNotFound);
  if (changed_.Exists(path)) changed_.Delete(path);
  // Dropping the changed copy alone would let a base file of the same name show through again.
  deleted_.insert(MemoryFileSystem::Key(path));
}

void OverlayFileSystem::Replace(std::string_view from, std::string_view to) {
  std::optional<std::string> contents = Contents(from);
  if (!contents) throw Failure(FailureCode::kFileNotFound);
  // This probe may throw, so it runs before the source is deleted.
  if (!changed_.Exists(to)) (void)base_.OpenForReading(to, IfMissing::kReturnNull);
  Delete(from);
  changed_.AddFile(to, std::move(*contents));
  // Needed also when both names are the same, because Delete has just marked that key.
  deleted_.erase(MemoryFileSystem::Key(to));
}

}  // namespace kovisk::platform
