#ifndef KOVISK_PLATFORM_FILES_OS_FILES_H_
#define KOVISK_PLATFORM_FILES_OS_FILES_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/console.h"
#include "platform/errors/failure.h"
#include "platform/files/buffered_output_file.h"
#include "platform/files/directory_cache.h"
#include "platform/files/file_system.h"
#include "platform/files/real_file_system.h"

// The operating system's own file calls under RealFileSystem and its DirectoryCache, one form a
// system (os_files_posix.cc, os_files_windows.cc). Paths here are host paths, never DOS
// texts; RealFileSystem turns the one into the other. Every call that opens or changes a file
// fails by throwing Failure.
namespace kovisk::platform::internal {

// The host path of `name` in directory `dir`.
std::string JoinHostPath(const std::string& dir, std::string_view name);

// The directory and the name of a host path; nothing when it has no separator.
std::optional<std::pair<std::string, std::string>> SplitHostPath(const std::string& path);

// The directory without trailing separators; a root ("/", "C:\") keeps its own.
std::string WithoutTrailingSeparators(const std::string& dir);

// The host path as the system tells names apart: as it is where names keep their case, with
// the ASCII letters in capitals where names are compared ignoring case (Windows).
std::string ComparablePath(const std::string& path);

// The host root that a host path text lies under: the root of the system ("/") or of its
// drive ("C:\"); nothing when the text is not absolute.
std::optional<std::string> HostRootOf(std::string_view host_path);

// The host directory of a DOS drive that no KOVISK_DRIVE_X maps: the system's own drive of
// that letter where the system has drive letters, otherwise nothing.
std::optional<std::string> UnmappedDrive(char letter);

// The drive letter (a capital) of the system's own drive that a host path lies on, where the
// system has drive letters; nothing elsewhere.
std::optional<char> OwnDriveOf(std::string_view host_path);

// The directory with links, "." and ".." resolved and without a trailing separator (a root
// keeps its own); the text itself, less trailing separators, when the system cannot resolve it.
std::string CanonicalDirectory(const std::string& dir);

// True when `path` is `dir` or lies inside it, both canonical, compared as the system compares
// paths (ignoring case on Windows).
bool DirectoryHolds(std::string_view dir, std::string_view path);

// What the path names, following links; `identity` and `ownership` (each may be null) get the
// file's identity and ownership where the system tells them, and are left as they are otherwise.
// `is_link` (may be null) is set when the name itself is a symbolic link, where the system has
// them.
EntryKind KindOf(const std::string& path, FileIdentity* identity = nullptr,
                 FileOwnership* ownership = nullptr, bool* is_link = nullptr);

// True when the name itself exists, a link whether or not it leads anywhere.
bool NameExists(const std::string& path);

// When the directory last changed, and which one it is; nothing when it cannot be told.
std::optional<DirectoryStamp> StampOf(const std::string& dir);

// The names in a directory, "." and ".." left out; nothing when it cannot be read.
std::optional<std::vector<std::string>> DirectoryNames(const std::string& dir);

// Opens a file for reading that the caller found to be a regular file, without blocking on
// anything else (one put in its place by now is 75). The failures of its reads name `dos_path`
// and `path`.
std::unique_ptr<InputFile> OpenInput(const std::string& path, std::string_view dos_path);
// Looks at what the name is first: nullptr when nothing is there or the system will not open it
// (LastSystemError() says why), 75 for anything but a regular file, which is not opened.
std::unique_ptr<InputFile> TryOpenInput(const std::string& path, std::string_view dos_path);

// Whether the file is there: a file that is not there is made, and given its directory's
// group (and owner when the program runs as root) so that the host can go on using it.
enum class Create { kNo, kYes };

// Opens a regular file for access by position, read and write when `access` says so and the
// system allows it, else as much as it allows (CheckWritable then names why). Its failures name
// `dos_path` and `path`.
std::unique_ptr<RecordFile> OpenRecord(const std::string& path, std::string_view dos_path,
                                       RecordAccess access, Create create);

// Opens a regular file for writing from its start, emptying it, or making it when `create`
// says it is not there; an existing file stays the same file.
std::unique_ptr<OutputChannel> OpenOutput(const std::string& path, Create create);

// The host path of the file that `path` leads to when `path` itself is a symbolic link, every
// link on the way followed; nothing when it is no link (or the system has none).
std::optional<std::string> LinkTarget(const std::string& path);

// A file made new, and what it could not be given of the file it is to replace.
struct NewFile {
  std::unique_ptr<OutputChannel> channel;
  std::vector<std::string> not_kept;
};

// Makes the file new: what had the name before is removed (the name, never what a link under
// it leads to) and nothing is written through a link. A directory of that name is 75. The new
// file takes after `like`, the file at `like_path` (see TakeAfter; Windows: its hidden, system
// and archive attributes); without it, its directory's group, as Create::kYes.
NewFile CreateNewFile(const std::string& path, const FileOwnership& like,
                      const std::string& like_path);

// Fails 70, with what to do, when the system will not let `path` be replaced (on Windows a
// file with the read-only attribute, as `ownership` tells); returns otherwise.
void CheckReplaceable(const std::string& path, const FileOwnership& ownership);

// Gives an open new file the permissions, owner and group of `like`, and the access control
// list and the extended attributes (of the kinds a program sets, not the system's own labels)
// of the file at `like_path`, as far as the running user may; only what differs is changed, so
// a file that already has it all is left alone. Returns what it could not give, one phrase
// each ("its owner, user 4321"). Windows keeps these with the replace itself.
std::vector<std::string> TakeAfter(intptr_t file, const FileOwnership& like,
                                   const std::string& like_path);

// What a push of a directory to the disk tells besides its failures.
struct DirectoryPush {
  // What the system said of a directory that the running user may not open, which was not
  // pushed; nothing when it was.
  std::optional<std::string> unopened;
  // The directory's stamp, taken after the rename that the push is for; nothing when the push
  // took none.
  std::optional<DirectoryStamp> stamp;
};

// The directories whose renames are pushed to the disk, each kept open by its host path from
// its first push until this ends, so that a push after the first is an fsync on a descriptor
// already open, after a status call of the path that tells it is still that directory: a
// RealFileSystem keeps one for the run, whose renames all lie in the message directory.
// Windows pushes no directory and keeps none.
class SyncedDirectories {
 public:
  SyncedDirectories() = default;
  SyncedDirectories(const SyncedDirectories&) = delete;
  SyncedDirectories& operator=(const SyncedDirectories&) = delete;
  // Closes every directory kept.
  ~SyncedDirectories();

  // Pushes the entries of `dir` to the disk after a rename in it, as RenameOver says.
  DirectoryPush Sync(const std::string& dir);

 private:
  // A directory as it was opened: its descriptor, and which directory it is.
  struct Kept {
    intptr_t descriptor = -1;
    FileIdentity identity;
  };
  std::map<std::string, Kept, std::less<>> kept_;
};

// Renames `from` onto `to` in one step, replacing `to`, and pushes the change to the disk
// through `directories` (Windows: `to` keeps its security, attributes and streams). A failure
// to push it fails (57, 61, 70...) after the rename, naming the directory, except where the
// file system cannot push a directory at all. A directory that the running user may not open
// for the push fails nothing: what the system said of it is returned, for the sysop, with the
// directory's stamp where the push took it.
DirectoryPush RenameOver(const std::string& from, const std::string& to,
                         SyncedDirectories& directories);

// Takes the exclusive lock between runs on an existing file or directory, waiting up to `wait`
// while another holds it; nullptr when it is still held then. A file is locked with flock, or
// where the file system has none with an open-file-description lock (POSIX); a directory with
// flock, and not at all where the file system has none. A file system without any lock fails
// 70 with what to do.
std::unique_ptr<FileLock> LockFile(const std::string& path, std::chrono::milliseconds wait,
                                   const StopRequest* stop);

}  // namespace kovisk::platform::internal

#endif  // KOVISK_PLATFORM_FILES_OS_FILES_H_
