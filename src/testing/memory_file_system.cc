/*
 * Keeps a whole file system in maps, so tests can run file code without a disk. Public calls turn
 * their path into a key, a full upper-case path with a drive, and look up files, directories and
 * locks by it. Each file's content is a shared string: opening for writing or adding a file puts a
 * new string under the name, while record files opened earlier hold on to the old one. Parent
 * directories must exist before a file is opened, which AddFile sees to by itself.
 */
#include "testing/memory_file_system.h"

#include "platform/errors/failure.h"
#include "platform/files/dos_path.h"
#include "platform/files/string_file.h"

namespace kovisk::test_support {

using platform::Failure;
using platform::FailureCode;

namespace {

// Works on keys only: "C:\GT\A.TXT" gives "C:\GT", and "C:\GT", whose last backslash is at index
// 2, gives "C:\". The root is its own parent.
std::string ParentKey(const std::string& key) {
  size_t slash = key.rfind('\\');
  if (slash == std::string::npos || slash <= 2) return key.substr(0, 3);
  return key.substr(0, slash);
}

class MemoryFileLock : public platform::FileLock {
 public:
  MemoryFileLock(std::shared_ptr<std::set<std::string>> locked, std::string key)
      : locked_(std::move(locked)), key_(std::move(key)) {}
  // Destroying the lock is what releases it. The set is shared, so this works even after the file
  // system is gone.
  ~MemoryFileLock() override { locked_->erase(key_); }

 private:
  std::shared_ptr<std::set<std::string>> locked_;
  std::string key_;
};

}  // namespace

namespace {

// A record file that knows whether its name still leads to it: a file added or replaced under
// the name since is another file.
class NamedRecordFile : public platform::StringRecordFile {
 public:
  using Files = std::map<std::string, std::shared_ptr<std::string>>;
  NamedRecordFile(std::shared_ptr<std::string> content, const Files& files, std::string key)
      : StringRecordFile(content),
        content_(std::move(content)),
        files_(files),
        key_(std::move(key)) {}
  bool StillNamed() override {
    auto named = files_.find(key_);
    // Compares pointers, not bytes: a file added again with the same content is still another
    // file.
    return named != files_.end() && named->second == content_;
  }

 private:
  std::shared_ptr<std::string> content_;
  // A reference to the file system's own map, so that later changes show; the file system must
  // outlive the file.
  const Files& files_;
  std::string key_;
};

// A record file that the file system let open for reading only.
class ReadOnlyRecordFile : public NamedRecordFile {
 public:
  using NamedRecordFile::NamedRecordFile;
  void WriteAt(uint64_t, std::string_view) override { throw Failure(FailureCode::kBadFileMode); }
  void CheckWritable() override { throw Failure(FailureCode::kPermissionDenied); }
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() = default;

// A path without a drive is taken from the root of C:, so "gt\a.txt" and "C:\GT\A.TXT" give the
// same key.
std::string MemoryFileSystem::Key(std::string_view path) {
  std::string key;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    key += rest[0];
    rest.remove_prefix(2);
  } else {
    key += 'C';
  }
  key += ':';
  for (std::string_view component : platform::NormalizeDosPath(rest).components) {
    key += '\\';
    key += component;
  }
  // Gives the root its backslash, "C:\". Its length of 3 is how the other methods recognize a
  // root.
  if (key.size() == 2) key += '\\';
  return platform::ToUpperAscii(key);
}

void MemoryFileSystem::AddDirectory(std::string_view path) {
  std::string key = Key(path);
  // Adds the missing ancestors as well: "C:\GT\LOG" also adds "C:\GT". Roots are never stored,
  // since they count as existing.
  while (key.size() > 3) {
    directories_.insert(key);
    key = ParentKey(key);
  }
}

void MemoryFileSystem::AddFile(std::string_view path, std::string content) {
  std::string key = Key(path);
  AddDirectory(ParentKey(key));
  files_[key] = std::make_shared<std::string>(std::move(content));
}

// Files below keep their entries and Contents still finds them, but opening one directly in it
// then fails with kPathNotFound.
void MemoryFileSystem::RemoveDirectory(std::string_view path) { directories_.erase(Key(path)); }

std::optional<std::string> MemoryFileSystem::Contents(std::string_view path) const {
  auto found = files_.find(Key(path));
  if (found == files_.end()) return std::nullopt;
  return *found->second;
}

bool MemoryFileSystem::Exists(std::string_view path) const { return files_.count(Key(path)) > 0; }

std::map<std::string, std::string> MemoryFileSystem::Files() const {
  std::map<std::string, std::string> files;
  for (const auto& [key, content] : files_) files[key] = *content;
  return files;
}

void MemoryFileSystem::RequireParent(const std::string& key) const {
  std::string parent = ParentKey(key);
  if (parent.size() > 3 && directories_.count(parent) == 0) {
    throw Failure(FailureCode::kPathNotFound);
  }
  // The key may be a directory itself, which cannot be opened as a file.
  if (directories_.count(key) > 0) throw Failure(FailureCode::kPathFileAccessError);
}

std::unique_ptr<platform::InputFile> MemoryFileSystem::OpenForReading(
    std::string_view path, platform::IfMissing if_missing) {
  std::string key = Key(path);
  RequireParent(key);
  auto found = files_.find(key);
  if (found == files_.end()) {
    if (if_missing == platform::IfMissing::kReturnNull) return nullptr;
    throw Failure(FailureCode::kFileNotFound);
  }
  return std::make_unique<platform::StringInputFile>(found->second);
}

std::unique_ptr<platform::RecordFile> MemoryFileSystem::OpenRecordFile(
    std::string_view path, platform::RecordAccess, platform::IfRecordFileMissing if_missing) {
  std::string key = Key(path);
  RequireParent(key);
  auto found = files_.find(key);
  if (found == files_.end()) {
    if (if_missing == platform::IfRecordFileMissing::kReturnNull) return nullptr;
    if (if_missing == platform::IfRecordFileMissing::kFail)
      throw Failure(FailureCode::kFileNotFound);
    // The remaining choice creates an empty file, whose name exists from here on.
    found = files_.emplace(key, std::make_shared<std::string>()).first;
  }
  if (read_only_.count(key) > 0) {
    return std::make_unique<ReadOnlyRecordFile>(found->second, files_, key);
  }
  return std::make_unique<NamedRecordFile>(found->second, files_, key);
}

std::unique_ptr<platform::OutputFile> MemoryFileSystem::OpenForWriting(std::string_view path) {
  std::string key = Key(path);
  RequireParent(key);
  if (read_only_.count(key) > 0) throw Failure(FailureCode::kPermissionDenied);
  auto content = std::make_shared<std::string>();
  // The name leads to an empty file at once, before any write. The read-only check comes earlier
  // so that a refused open keeps the old content.
  files_[key] = content;
  return std::make_unique<platform::StringOutputFile>(content);
}

std::unique_ptr<platform::OutputFile> MemoryFileSystem::CreateWorkFile(std::string_view path,
                                                                       std::string_view) {
  return OpenForWriting(path);
}

std::unique_ptr<platform::FileLock> MemoryFileSystem::LockExclusive(std::string_view path,
                                                                    std::chrono::milliseconds,
                                                                    const platform::StopRequest*) {
  std::string key = Key(path);
  const bool directory = directories_.count(key) > 0 || key.size() == 3;
  if (!directory) {
    RequireParent(key);
    if (files_.count(key) == 0) throw Failure(FailureCode::kFileNotFound);
  }
  // A key already in the set means the lock is held; the answer is null at once, without waiting.
  if (!locked_->insert(key).second) return nullptr;
  return std::make_unique<MemoryFileLock>(locked_, key);
}

std::string MemoryFileSystem::CanonicalName(std::string_view path) {
  std::string key = Key(path);
  std::string parent = ParentKey(key);
  if (parent.size() > 3 && directories_.count(parent) == 0) {
    throw Failure(FailureCode::kPathNotFound);
  }
  // A text that names a directory ("C:\GT\", "C:\GT\.") needs the directory itself.
  const bool names_directory =
      path.ends_with("\\") || path.ends_with("/") || path.ends_with("\\.") || path.ends_with("/.");
  if (names_directory && key.size() > 3 && directories_.count(key) == 0) {
    throw Failure(FailureCode::kPathNotFound);
  }
  // The file itself need not exist: "c:\gt\new.txt" gives "C:\GT\NEW.TXT" as long as C:\GT does.
  return key;
}

void MemoryFileSystem::Delete(std::string_view path) {
  std::string key = Key(path);
  RequireParent(key);
  if (files_.erase(key) == 0) throw Failure(FailureCode::kFileNotFound);
}

void MemoryFileSystem::Replace(std::string_view from, std::string_view to) {
  std::string source = Key(from);
  std::string target = Key(to);
  RequireParent(source);
  RequireParent(target);
  auto found = files_.find(source);
  if (found == files_.end()) throw Failure(FailureCode::kFileNotFound);
  std::shared_ptr<std::string> content = found->second;
  // Erasing the source before setting the target keeps the file when both names are the same; the
  // other order would delete it. The checks above throw before anything changes.
  files_.erase(found);
  files_[target] = content;
}

}  // namespace kovisk::test_support
