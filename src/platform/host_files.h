#ifndef KOVISK_PLATFORM_HOST_FILES_H_
#define KOVISK_PLATFORM_HOST_FILES_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/directory_cache.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/real_file_system.h"

// The host system's own file calls under RealFileSystem and its DirectoryCache, one form a
// system (host_files_posix.cc, host_files_windows.cc). Paths here are host paths, never DOS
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

// What the path names, following links; `identity` (may be null) gets the file's identity
// where the system tells it, and is left as it is otherwise.
EntryKind KindOf(const std::string& path, FileIdentity* identity = nullptr);

// True when the name itself exists, a link whether or not it leads anywhere.
bool NameExists(const std::string& path);

// When the directory last changed, and which one it is; nothing when it cannot be told.
std::optional<DirectoryStamp> StampOf(const std::string& dir);

// The names in a directory, "." and ".." left out; nothing when it cannot be read.
std::optional<std::vector<std::string>> DirectoryNames(const std::string& dir);

// Opens an existing regular file for reading, without blocking on anything else; a directory,
// a FIFO or a device is 75.
std::unique_ptr<InputFile> OpenInput(const std::string& path);
// The same, but a name the system does not open gives nullptr (errno or GetLastError() says
// why) in place of the failure; what it opens that is no regular file still fails 75.
std::unique_ptr<InputFile> TryOpenInput(const std::string& path);

enum class Create { kNo, kYes };

// Opens a regular file for access by position, read and write when `access` says so and the
// system allows it, else as much as it allows.
std::unique_ptr<RecordFile> OpenRecord(const std::string& path, RecordAccess access, Create create);

// Opens a regular file for writing from its start, creating it or emptying the existing one,
// which stays the same file. `fault` (may be null) is asked before each system call under the
// output file's buffer; the file's failures name `dos_path` and `path`.
std::unique_ptr<OutputFile> OpenOutput(const std::string& path, std::string_view dos_path,
                                       std::shared_ptr<const SystemCallFault> fault);

// Creates the file new: what had the name before is removed (the name, never what a link under
// it leads to) and nothing is written through a link. A directory of that name is 75.
std::unique_ptr<OutputFile> CreateNewFile(const std::string& path, std::string_view dos_path,
                                          std::shared_ptr<const SystemCallFault> fault);

// Renames `from` onto `to` in one step, replacing `to`, and pushes the change to the disk.
void RenameOver(const std::string& from, const std::string& to);

// Takes the exclusive lock between runs on an existing file, waiting up to `wait` while another
// holds it; nullptr when it is still held then.
std::unique_ptr<FileLock> LockFile(const std::string& path, std::chrono::milliseconds wait);

}  // namespace kovisk::platform::internal

#endif  // KOVISK_PLATFORM_HOST_FILES_H_
