#ifndef KOVISK_PLATFORM_HOST_FILES_H_
#define KOVISK_PLATFORM_HOST_FILES_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/file_system.h"

// The host system's own file calls under RealFileSystem, one form a system
// (host_files_posix.cc, host_files_windows.cc). Paths here are host paths, never DOS texts;
// RealFileSystem turns the one into the other. Every call fails by throwing Failure.
namespace kovisk::platform::internal {

// What a refused access means: refused opens are 70 "Permission denied", a refused delete or
// rename is 75 "Path/File access error".
enum class Refusal { kOpen, kDeleteOrRename };

// Maps an error of the system's file calls to the failure code the program reports: errno on
// POSIX (FailureCodeFromErrno), GetLastError() on Windows (FailureCodeFromWindowsError). The
// one place on each system that knows its error numbers.
FailureCode FailureCodeFromErrno(int error, Refusal refusal);
FailureCode FailureCodeFromWindowsError(unsigned long error, Refusal refusal);

// The host path of `name` in directory `dir`.
std::string JoinHostPath(const std::string& dir, std::string_view name);

// The host root that a host path text lies under: the root of the system ("/") or of its
// drive ("C:\"); nothing when the text is not absolute.
std::optional<std::string> HostRootOf(std::string_view host_path);

// The host directory of a DOS drive that no KOVISK_DRIVE_X maps: the system's own drive of
// that letter where there is one, otherwise nothing.
std::optional<std::string> UnmappedDrive(char letter);

// The directory with links, "." and ".." resolved and without a trailing separator (a root
// keeps its own); the text itself, less trailing separators, when the system cannot resolve it.
std::string CanonicalDirectory(const std::string& dir);

// True when `path` (canonical) is `dir` (canonical) or lies inside it, compared as the
// system compares paths.
bool DirectoryHolds(const std::string& dir, const std::string& path);

enum class EntryKind { kMissing, kFile, kDirectory, kOther };

// What the path names, following links.
EntryKind KindOf(const std::string& path);

// The names in a directory, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> DirectoryNames(const std::string& dir);

// Opens an existing file for reading. A directory or anything but a regular file is 75.
std::unique_ptr<InputFile> OpenInput(const std::string& path);

enum class Create { kNo, kYes };

// Opens a file for access by position, read and write when `access` says so and the system
// allows it, else as much as it allows.
std::unique_ptr<RecordFile> OpenRecord(const std::string& path, RecordAccess access, Create create);

// Opens a file for writing from its start, creating it or emptying the existing one.
std::unique_ptr<OutputFile> OpenOutput(const std::string& path);

void RemoveFile(const std::string& path);

// Renames `from` onto `to` in one step, replacing `to`, and pushes the change to the disk.
void RenameOver(const std::string& from, const std::string& to);

}  // namespace kovisk::platform::internal

#endif  // KOVISK_PLATFORM_HOST_FILES_H_
