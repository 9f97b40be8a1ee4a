#ifndef KOVISK_PLATFORM_ERRORS_FAILURE_FACTS_H_
#define KOVISK_PLATFORM_ERRORS_FAILURE_FACTS_H_

#include <optional>
#include <string>

// What the file layer found out about a failure beyond its code and the system's words: why
// it failed and the facts around it. The file layer says what failed and where; the program
// says what to do about it, from these facts (app/failure_words.cc).
namespace kovisk::platform {

// Why a call failed, where the code and the system's words do not say it all.
enum class FailureReason {
  kNone,
  // The text's drive, `drive`, is neither mapped nor a drive of the system itself.
  kDriveNotMapped,
  // Drive `drive` is mapped to `path`, which does not exist (`exists` false) or is no directory.
  kDriveNotADirectory,
  // A directory on the way to the file is missing (see FailureFacts::missing, ::current).
  kDirectoryMissing,
  // Another program holds the file open (Windows).
  kFileInUse,
  // Another program holds the new file `path` that was to replace the file (Windows).
  kNewFileInUse,
  // The file `path` has the read-only attribute, so it cannot be written (Windows).
  kReadOnly,
  // The file `path` has the read-only attribute, and Windows does not replace such a file.
  kReadOnlyNotReplaced,
  // Windows refused to replace the file and tells no more of why.
  kReplaceRefused,
  // The file was not replaced, for a reason the code tells.
  kNotReplaced,
  // The file would grow past the largest file the run may write: the run's file-size limit or
  // the file system's (POSIX).
  kFileSizeLimit,
  // The file would grow past the largest file the file system takes (Windows).
  kFileSystemSizeLimit,
  // The file system of the file gives no locks.
  kNoLocks,
  // The system took only part of a line that was written in one piece.
  kCutShort,
  // The file `path` belongs to the user `owner`, and the running user `user` may not write it
  // (POSIX).
  kOwnedByAnother,
};

// A directory missing on the way: `component` in the host directory `searched`, where
// something else has that name when `other_entry`; both empty when it is not known which.
struct MissingDirectory {
  std::string searched;
  std::string component;
  bool other_entry = false;
};

// The current drive that a rooted DOS text ("\MAILOUT\...") lay on, and why it is current:
// for a directory missing there, since the drive is then most likely what went wrong.
struct CurrentDriveFacts {
  enum class Why {
    kHoldsWorkingDirectory,  // the mapped drive `letter` holds the working directory
    kHomeDrive,              // none does; `letter` is the drive of GTPATH
    kHostRoot,               // none does, nor is GTPATH's drive mapped: the host root `root`
    kGiven,                  // the caller gave `letter`: the drive of the host's event
  };
  Why why = Why::kHostRoot;
  char letter = 0;
  std::string root;
  // With kHoldsWorkingDirectory: GTPATH's drive, when it is mapped and another one.
  std::optional<char> home_drive;
  // With kHostRoot: the Windows drive of the working directory, which stands for the host root.
  std::optional<char> own_drive;
  // The letters of every mapped drive, in order ("CD"); empty when none is.
  std::string mapped;
};

struct FailureFacts {
  FailureFacts() = default;
  explicit FailureFacts(FailureReason why) : reason(why) {}
  FailureFacts(FailureReason why, char drive_letter) : reason(why), drive(drive_letter) {}

  FailureReason reason = FailureReason::kNone;
  char drive = 0;
  std::string path;
  bool exists = false;
  // With kDirectoryMissing: which directory, and the current drive when the text was rooted
  // on it.
  MissingDirectory missing;
  std::optional<CurrentDriveFacts> current;
  // With a replace that failed: the host path of the new file when it is still there, and its
  // name when it lies beside the file it was to replace.
  std::string new_file;
  std::string new_file_name;
  // With kOwnedByAnother: the file's owner and the running user, by name ("user 4321" where
  // the system has none), and the running user as chown takes it (a name, else the number).
  std::string owner;
  std::string user;
  std::string user_account;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_ERRORS_FAILURE_FACTS_H_
