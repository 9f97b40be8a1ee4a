#ifndef KOVISK_PLATFORM_FILES_OVERLAY_FILE_SYSTEM_H_
#define KOVISK_PLATFORM_FILES_OVERLAY_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/files/file_system.h"

namespace kovisk::platform {

// Reads the files of another file system and keeps every change in memory: files written,
// created or replaced through it look changed to later calls, while the other file
// system is only read. A file is copied into memory the first time it is opened for record
// access. Files are known by the other file system's canonical names, so every text that
// reaches a file there reaches its changed copy here. Missing directories fail as they do in
// the other file system.
class OverlayFileSystem : public FileSystem {
 public:
  explicit OverlayFileSystem(FileSystem& base) : base_(base) {}

  std::unique_ptr<InputFile> OpenForReading(std::string_view path, IfMissing if_missing) override;
  std::unique_ptr<RecordFile> OpenRecordFile(std::string_view path, RecordAccess access,
                                             IfRecordFileMissing if_missing) override;
  std::unique_ptr<OutputFile> OpenForWriting(std::string_view path) override;
  std::unique_ptr<OutputFile> CreateWorkFile(std::string_view path,
                                             std::string_view replaces) override;
  void Replace(std::string_view from, std::string_view to) override;
  // Changes only memory, so it holds back no other run: the lock is always free and the other
  // file system is not locked.
  std::unique_ptr<FileLock> LockExclusive(std::string_view path, std::chrono::milliseconds wait,
                                          const StopRequest* stop) override;
  std::string CanonicalName(std::string_view path) override;

  // What a file holds as seen through the overlay; nothing when it is missing.
  std::optional<std::string> Contents(std::string_view path);

 private:
  // Takes the file away: later calls find it missing. Fails with 53 when it is missing.
  void Remove(std::string_view path);
  // Keeps `contents` as the file of `key` from now on; returns the kept bytes.
  std::shared_ptr<std::string> Change(const std::string& key, std::string contents);
  // Reads a whole file of the other file system; nothing when it is missing.
  std::optional<std::string> BaseContents(std::string_view path);

  FileSystem& base_;
  // Files written, created, replaced or opened for record access, by canonical name.
  std::map<std::string, std::shared_ptr<std::string>> changed_;
  // Files replaced away, by canonical name; none of them is in changed_.
  std::set<std::string> removed_;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_FILES_OVERLAY_FILE_SYSTEM_H_
