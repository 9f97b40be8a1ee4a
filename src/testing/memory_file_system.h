#ifndef KOVISK_TESTING_MEMORY_FILE_SYSTEM_H_
#define KOVISK_TESTING_MEMORY_FILE_SYSTEM_H_

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace kovisk::test_support {

// A file tree held in memory, for tests. Paths are case-blind DOS texts: "\" and "/" alike,
// empty components dropped, "." and ".." worked out on the text without going above the root,
// a path without a drive taken from the root of drive C:. Files lie in directories, which must
// exist (AddFile makes them); the root of every drive exists. What a file holds is visible at
// once, also while it is open for writing.
class MemoryFileSystem : public platform::FileSystem {
 public:
  MemoryFileSystem();

  void AddDirectory(std::string_view path);
  // Adds or replaces a file, making the directories on its way.
  void AddFile(std::string_view path, std::string content);
  void RemoveDirectory(std::string_view path);
  // Removes a file; fails with 53 when it is missing, 76 when its directory is.
  void Delete(std::string_view path);
  std::optional<std::string> Contents(std::string_view path) const;
  // Cuts the file to `size` bytes (or fills it with zero bytes up to it), in place: files open
  // on it see the change.
  void Truncate(std::string_view path, size_t size) { files_.at(Key(path))->resize(size); }
  bool Exists(std::string_view path) const;
  // Makes the file read-only: it opens for reading only (its record file's CheckWritable fails
  // with 70 and its writes with 54) and OpenForWriting fails with 70.
  void SetReadOnly(std::string_view path) { read_only_.insert(Key(path)); }
  // Every file, by its normalized name ("C:\GT\MM\MM.CNF").
  std::map<std::string, std::string> Files() const;

  // Normalizes a path text as this file system keys it.
  static std::string Key(std::string_view path);

  std::unique_ptr<platform::InputFile> OpenForReading(std::string_view path,
                                                      platform::IfMissing if_missing) override;
  std::unique_ptr<platform::RecordFile> OpenRecordFile(
      std::string_view path, platform::RecordAccess access,
      platform::IfRecordFileMissing if_missing) override;
  std::unique_ptr<platform::OutputFile> OpenForWriting(std::string_view path) override;
  std::unique_ptr<platform::OutputFile> CreateWorkFile(std::string_view path,
                                                       std::string_view replaces) override;
  void Replace(std::string_view from, std::string_view to) override;
  // A lock held through this file system, on a file or a directory, is busy for every other
  // caller at once: it never waits.
  std::unique_ptr<platform::FileLock> LockExclusive(std::string_view path,
                                                    std::chrono::milliseconds wait,
                                                    const platform::StopRequest* stop) override;
  // The key of the path (see Key); 76 when its directory is missing, or for a text that names a
  // directory (it ends in a separator or in "\."), the directory itself.
  std::string CanonicalName(std::string_view path) override;

 private:
  // Fails with 76 when the directory of `key` is missing.
  void RequireParent(const std::string& key) const;

  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::set<std::string> directories_;
  std::set<std::string> read_only_;
  std::shared_ptr<std::set<std::string>> locked_ = std::make_shared<std::set<std::string>>();
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_MEMORY_FILE_SYSTEM_H_
