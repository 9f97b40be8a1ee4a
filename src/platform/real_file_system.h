#ifndef KOVISK_PLATFORM_REAL_FILE_SYSTEM_H_
#define KOVISK_PLATFORM_REAL_FILE_SYSTEM_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_cache.h"
#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/file_system.h"

namespace kovisk::platform {

namespace internal {

// What a host path names.
enum class EntryKind { kMissing, kFile, kDirectory, kOther, kLoopOfLinks };

// Which file a name leads to, where the system tells it (`known`): two names of one known
// identity are links to one file.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool known = false;
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace internal

// What a refused access means: refused opens are 70 "Permission denied", a refused delete or
// rename is 75 "Path/File access error".
enum class Refusal { kOpen, kDeleteOrRename };

// The system calls of an open output file, below its buffer.
enum class SystemCall { kWrite, kSync, kClose };

// Decides for tests whether a system call of an output file fails: called before each one
// with the host path of the file, it returns 0 to let the call go ahead, or the errno value
// the call fails with instead (a failed close then leaves the file open).
using SystemCallFault = std::function<int(SystemCall call, const std::string& host_path)>;

// Maps an errno value (POSIX) or a GetLastError() value (Windows) to the failure code the
// program reports; each system's file layer has its own, the one place that knows its numbers.
FailureCode FailureCodeFromErrno(int error, Refusal refusal);
FailureCode FailureCodeFromWindowsError(unsigned long error, Refusal refusal);

// The host's files, reached through the DOS path texts the program computes:
// - "\" and "/" separate components; empty components are dropped.
// - A text beginning with "/" is a host absolute path (texts read from host files never reach
//   here so; see HostFileText). On Windows it is rooted on the current drive (see below).
// - A text beginning with a drive "X:" lies under the directory given by KOVISK_DRIVE_X; an
//   unmapped drive is the Windows drive of that letter, and failure 76 on other systems.
// - A text beginning with "\" lies under the root of the current drive: the mapped drive whose
//   directory holds the working directory (the longest such); when none does, the home drive
//   when it is mapped, otherwise the host root ("/", on Windows the root of the working
//   directory's own drive).
// - Any other text is relative to the working directory.
// - "." components are dropped; ".." goes back one directory but never above the root of
//   its drive ("C:\..\X" is "C:\X"); a relative text climbs from the working directory up
//   to the root of the current drive at most.
// - A component that is a loop of symbolic links fails with 75.
// - Each component is taken as written when it exists, otherwise the first entry of its
//   directory (in byte order) that matches it ignoring ASCII case. A new file gets the name as
//   the text writes it. Directory listings and the mapped drives' resolved directories are
//   kept for the run (see DirectoryCache).
class RealFileSystem : public FileSystem {
 public:
  // `drives` maps capital drive letters to host directories. `home_drive` is the drive of the
  // host's home directory (see DriveOf), the current drive of a run started outside every drive
  // when it is mapped.
  RealFileSystem(std::map<char, std::string> drives, std::string working_directory,
                 std::optional<char> home_drive = std::nullopt);

  // The capital drive letter a DOS path text begins with ("c:\GT" gives 'C'), or nothing.
  static std::optional<char> DriveOf(std::string_view dos_path);

  // Makes the output files opened from now on check `fault` before each system call.
  void InjectFaults(SystemCallFault fault);

  // Reads KOVISK_DRIVE_A to KOVISK_DRIVE_Z.
  static std::map<char, std::string> DrivesFromEnvironment(const Environment& environment);

  std::unique_ptr<InputFile> OpenForReading(std::string_view path, IfMissing if_missing) override;
  std::unique_ptr<RecordFile> OpenRecordFile(std::string_view path, RecordAccess access,
                                             IfRecordFileMissing if_missing) override;
  std::unique_ptr<OutputFile> OpenForWriting(std::string_view path) override;
  std::unique_ptr<OutputFile> CreateWorkFile(std::string_view path) override;
  void Replace(std::string_view from, std::string_view to) override;
  // An advisory lock on the whole file (flock; on Windows LockFileEx on one byte far past its
  // end, so the records stay free to read and write), which closing another descriptor of it
  // does not drop; it is polled while another process holds it.
  std::unique_ptr<FileLock> LockExclusive(std::string_view path,
                                          std::chrono::milliseconds wait) override;
  // The host path of the file as the system tells names apart: the one of an existing file,
  // otherwise the directory's with the name in ASCII capitals, since every spelling of it
  // reaches the file once it is made.
  std::string CanonicalName(std::string_view path) override;

  struct HostPath {
    std::string path;
    bool exists = false;
    // What the path names, as Resolve found it, and which file where the system tells.
    internal::EntryKind kind = internal::EntryKind::kMissing;
    internal::FileIdentity identity;
  };
  // Turns a DOS path text into the host path of the file it names. Fails with 76 when a
  // directory on the way is missing or the drive is not mapped, 64 for an empty name.
  HostPath Resolve(std::string_view dos_path) const;

 private:
  struct CurrentDrive {
    // Why the drive is current.
    enum class Why { kHoldsWorkingDirectory, kHomeDrive, kHostRoot };
    std::string root;            // the drive's directory as it was given
    std::string canonical_root;  // the same as the system names it
    Why why = Why::kHostRoot;
  };
  // The mapped drive whose directory holds the working directory (the longest such); when none
  // does, the home drive when it is mapped, otherwise the host root (on Windows the root of the
  // working directory's own drive).
  CurrentDrive FindCurrentDrive() const;
  // The root of the host system that the working directory lies under ("/", "C:\").
  std::string HostRoot() const;
  // The directories from the current drive's root down to the working directory.
  std::vector<std::string> WorkingDirectoryChain() const;
  // The host directory that the last component of `dos_path` lies in, that component in
  // `name`; the directory lives in `storage` or in the run's cache until the next lookup.
  // Fails as Resolve does.
  const std::string& DirectoryOf(std::string_view dos_path, std::string_view* name,
                                 std::string* storage) const;
  // What to do about a directory missing on the way to `dos_path`, which Resolve began at
  // `root`.
  std::string MissingDirectoryHint(std::string_view dos_path, const std::string& root) const;

  std::map<char, std::string> drives_;
  std::string working_directory_;
  std::optional<char> home_drive_;
  std::shared_ptr<const SystemCallFault> fault_;
  // Filled by lookups, so kept by const Resolve too.
  mutable DirectoryCache directories_;
  // The host directory of each directory part of a text on a mapped drive ("C:\GT\NETMAIL\")
  // whose walk found every directory, while directories_ has forgotten none since.
  mutable std::map<std::string, std::string, std::less<>> located_;
  mutable uint64_t located_forgotten_ = 0;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_REAL_FILE_SYSTEM_H_
