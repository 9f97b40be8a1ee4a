#ifndef KOVISK_PLATFORM_FILES_USER_FILES_H_
#define KOVISK_PLATFORM_FILES_USER_FILES_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/log_file.h"

namespace kovisk::platform {

// The files and directories the user names by a path of this system, taken as it is (no DOS
// text, no drive mapping): the DOSBox configuration kovisk reads and the directories its mount
// lines name, the overview page it writes and the log it appends to. What goes wrong with them
// fails with a Failure: the code and the system's own words of what went wrong, as the file
// layer's failures do.
// The user who owns a file, as the system's user database knows them.
struct FileOwner {
  std::string id;                   // the user's number: "1001"
  std::optional<std::string> name;  // nothing when the database has no entry for the number
  std::optional<std::string> home;  // the entry's home directory, when it names one
};

class UserFiles {
 public:
  virtual ~UserFiles() = default;
  // The whole file. Fails when it cannot be read; a directory in its place is 75.
  virtual std::string Read(const std::string& host_path) = 0;
  // Writes `bytes` as the whole content of the file: into a new file beside it, pushed to the
  // disk, then renamed over it in one step, so that `host_path` names either its old content or
  // all of `bytes`; the new file keeps the permissions and owner of the one it replaces. Fails
  // with the failure of what went wrong, after removing the new file again.
  virtual void Replace(const std::string& host_path, std::string_view bytes) = 0;
  // The log at `host_path`, appended to from its first line on. It is opened (and made when
  // missing) at its first line, which fails with 76 when its directory is missing.
  virtual std::unique_ptr<LogFile> OpenLog(const std::string& host_path) = 0;
  // True when `host_path` names a directory, following symbolic links.
  virtual bool IsDirectory(const std::string& host_path) = 0;
  // The absolute directory that holds the file `host_path`, with a separator at its end; a
  // relative path is taken from the working directory.
  virtual std::string FolderOf(std::string_view host_path) = 0;
  // The user who owns the file `host_path`, following symbolic links. Nothing on Windows, where
  // a leading "~" of a path stands for no one's home directory. Fails when the file cannot be
  // looked at.
  virtual std::optional<FileOwner> OwnerOf(const std::string& host_path) = 0;
  // The home directory of the user named `user_name` in the system's user database; nothing
  // when it knows no such user or names no home for them, and on Windows.
  virtual std::optional<std::string> HomeOf(const std::string& user_name) = 0;
};

// The system's own files.
class SystemUserFiles : public UserFiles {
 public:
  std::string Read(const std::string& host_path) override;
  void Replace(const std::string& host_path, std::string_view bytes) override;
  std::unique_ptr<LogFile> OpenLog(const std::string& host_path) override;
  bool IsDirectory(const std::string& host_path) override;
  std::string FolderOf(std::string_view host_path) override;
  std::optional<FileOwner> OwnerOf(const std::string& host_path) override;
  std::optional<std::string> HomeOf(const std::string& user_name) override;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_FILES_USER_FILES_H_
