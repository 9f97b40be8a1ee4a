#ifndef KOVISK_PLATFORM_FILES_REAL_FILE_SYSTEM_H_
#define KOVISK_PLATFORM_FILES_REAL_FILE_SYSTEM_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "platform/errors/failure.h"
#include "platform/errors/failure_facts.h"
#include "platform/files/buffered_output_file.h"
#include "platform/files/directory_cache.h"
#include "platform/files/file_system.h"
#include "platform/system/environment.h"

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

// Who owns a file and what it allows, where the system tells (`known`): a file that takes the
// place of another is given the same.
struct FileOwnership {
  bool known = false;
  // The mode bits, set-user-ID, set-group-ID and sticky among them (POSIX); the file's
  // attributes (Windows).
  uint32_t permissions = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
};

class SyncedDirectories;

}  // namespace internal

// Stands between each output file the real file system opens and the file's buffer: it is
// given the system's own channel and the file's host path, and returns the channel to use.
// Empty: the system's channel itself. Tests hand in one that fails chosen calls.
using OutputChannelWrapper = std::function<std::unique_ptr<OutputChannel>(
    std::unique_ptr<OutputChannel> channel, const std::string& host_path)>;

// What a real file system works with besides the drives.
struct RealFileSystemSetup {
  // Standard error, for what the sysop should know of a call that fails nothing (a directory
  // that could not be opened to push a rename to the disk); null says nothing.
  ErrorOutput* notices = nullptr;
  OutputChannelWrapper output_channels;
};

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
//   to the root of the current drive at most. Both are worked out on the text before anything
//   is looked up, so "C:\NOSUCH\..\MAIL" is "C:\MAIL" whether or not NOSUCH exists; a text
//   that ends in "." or ".." names a directory.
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
                 std::optional<char> home_drive = std::nullopt, RealFileSystemSetup setup = {});
  ~RealFileSystem() override;

  // Makes `letter` the current drive, when it is mapped, whatever holds the working directory:
  // for a run whose caller knows which drive is current (the host's event says so).
  void SetCurrentDrive(std::optional<char> letter) { current_drive_ = letter; }

  // Reads KOVISK_DRIVE_A to KOVISK_DRIVE_Z.
  static std::map<char, std::string> DrivesFromEnvironment(const Environment& environment);

  std::unique_ptr<InputFile> OpenForReading(std::string_view path, IfMissing if_missing) override;
  std::unique_ptr<RecordFile> OpenRecordFile(std::string_view path, RecordAccess access,
                                             IfRecordFileMissing if_missing) override;
  std::unique_ptr<OutputFile> OpenForWriting(std::string_view path) override;
  std::unique_ptr<OutputFile> CreateWorkFile(std::string_view path,
                                             std::string_view replaces) override;
  void Replace(std::string_view from, std::string_view to) override;
  // An advisory lock on the whole file (flock; on Windows LockFileEx on one byte far past its
  // end, so the records stay free to read and write), which closing another descriptor of it
  // does not drop; it is polled while another process holds it.
  std::unique_ptr<FileLock> LockExclusive(std::string_view path, std::chrono::milliseconds wait,
                                          const StopRequest* stop) override;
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
    internal::FileOwnership ownership;
    bool is_link = false;  // the name itself is a symbolic link
  };
  // Turns a DOS path text into the host path of the file it names. Fails with 76 when a
  // directory on the way is missing or the drive is not mapped, 64 for an empty name.
  HostPath Resolve(std::string_view dos_path) const;

 private:
  struct CurrentDrive {
    std::string root;            // the drive's directory as it was given
    std::string canonical_root;  // the same as the system names it
    // Why the drive is current.
    CurrentDriveFacts::Why why = CurrentDriveFacts::Why::kHostRoot;
    char letter = 0;  // the drive letter, for a mapped drive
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
  // `name` ("." when the text names a directory, which is then the one returned); the
  // directory lives in `storage` or in the run's cache until the next lookup. Fails as Resolve
  // does.
  const std::string& DirectoryOf(std::string_view dos_path, std::string_view* name,
                                 std::string* storage) const;
  // The output file over a channel the system opened, through the setup's wrapper.
  std::unique_ptr<OutputFile> OutputFileOn(std::unique_ptr<OutputChannel> channel,
                                           std::string_view dos_path,
                                           const std::string& host_path) const;
  // What is known of a directory missing on the way to `dos_path`, which Resolve began at
  // `root`: a drive mapped to no directory, or which directory is missing where, and for a
  // rooted text the current drive it lay on.
  FailureFacts MissingDirectoryFacts(std::string_view dos_path, const std::string& root,
                                     MissingDirectory missing) const;

  // A work file made for a `replaces` that is a symbolic link: where it was made, beside the
  // file the link leads to, and that file. By the DOS text it was made by.
  struct WorkFile {
    std::string path;
    std::string replaces;
  };

  std::map<char, std::string> drives_;
  std::map<std::string, WorkFile, std::less<>> work_files_;
  std::string working_directory_;
  std::optional<char> home_drive_;
  std::optional<char> current_drive_;
  RealFileSystemSetup setup_;
  // Whether the notice of a directory that could not be pushed to the disk was given.
  bool said_unsynced_ = false;
  // The directories of the renames, kept open to push each rename to the disk in one call;
  // closed with the file system.
  std::unique_ptr<internal::SyncedDirectories> synced_;
  // Filled by lookups, so kept by const Resolve too.
  mutable DirectoryCache directories_;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_FILES_REAL_FILE_SYSTEM_H_
