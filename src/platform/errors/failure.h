#ifndef KOVISK_PLATFORM_ERRORS_FAILURE_H_
#define KOVISK_PLATFORM_ERRORS_FAILURE_H_

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/errors/failure_facts.h"

namespace kovisk::platform {

// The failure codes of the host's runtime, and the only ones the program reports. The code is
// what the error lines of a reply show after "Err: "; the message is what an unhandled failure
// shows on the console.
enum class FailureCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kAdvancedFeatureUnavailable = 73,
  kRenameAcrossDisks = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// Each failure code with its message, for example "File not found" for kFileNotFound.
struct FailureEntry {
  FailureCode code;
  std::string_view message;
};
inline constexpr FailureEntry kFailureTable[] = {
    {FailureCode::kIllegalFunctionCall, "Illegal function call"},
    {FailureCode::kOverflow, "Overflow"},
    {FailureCode::kOutOfMemory, "Out of memory"},
    {FailureCode::kOutOfStringSpace, "Out of string space"},
    {FailureCode::kBadFileNameOrNumber, "Bad file name or number"},
    {FailureCode::kFileNotFound, "File not found"},
    {FailureCode::kBadFileMode, "Bad file mode"},
    {FailureCode::kFileAlreadyOpen, "File already open"},
    {FailureCode::kDeviceIoError, "Device I/O error"},
    {FailureCode::kFileAlreadyExists, "File already exists"},
    {FailureCode::kDiskFull, "Disk full"},
    {FailureCode::kInputPastEndOfFile, "Input past end of file"},
    {FailureCode::kBadRecordNumber, "Bad record number"},
    {FailureCode::kBadFileName, "Bad file name"},
    {FailureCode::kTooManyFiles, "Too many files"},
    {FailureCode::kPermissionDenied, "Permission denied"},
    {FailureCode::kDiskNotReady, "Disk not ready"},
    {FailureCode::kDiskMediaError, "Disk-media error"},
    {FailureCode::kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
    {FailureCode::kRenameAcrossDisks, "Rename across disks"},
    {FailureCode::kPathFileAccessError, "Path/File access error"},
    {FailureCode::kPathNotFound, "Path not found"},
};

// Returns the message of a failure code, for example "File not found" for 53; a code outside the
// table gives "Unprintable error".
constexpr std::string_view FailureMessage(int code) {
  for (const FailureEntry& entry : kFailureTable) {
    if (static_cast<int>(entry.code) == code) return entry.message;
  }
  return "Unprintable error";
}

// The one exception type of the program. It carries the failure code, the name of the
// operation that was running when it was raised (see OperationScope), the file it concerns
// (see PathScope), what the system said, what the file layer found out (FailureFacts), and
// what the layers above know (see AdviceScope, CauseScope).
//
// Where the program catches a Failure, and why; no other place of it does (the tests catch
// them to look at them):
// - app/run.cc Run: the driver's end of every failure the traps below leave, the unhandled
//   failure ending.
// - app/run.cc DiscoverHost: the version-file trap, whatever keeps MM.CNF from being read
//   means the host cannot be identified.
// - report/request_scan.cc AnswerRequest: the error trap, a reply that failed gets the
//   failure's error lines.
// - report/request_scan.cc RecordBlocks: a block of records that cannot be read whole is read
//   a record at a time, so that a failure comes at the record it concerns.
// - app/run.cc ShowOverview, app/drive_mapping.cc MapDrives, app/run_log.cc RunLog: a user's
//   file (the page, the DOSBox configuration, the log) that fails is said in a line of its
//   own, and ends the run with status 1, ends the program with status 2, or is left. The
//   configuration's owner that cannot be looked up leaves "~" to HOME, which is said.
// - app/show_drives.cc ShowDrives: each check that fails is said, and the status is then 1.
// - event/watcher.cc Watcher: the watcher goes on after a look at the hand-off file that
//   failed (said once), answers a request whose directory cannot be found with what failed,
//   takes a hand-off file the DOS side deleted since the look for nothing to answer, and keeps
//   the run going when the file's time cannot be set.
// - platform/files/real_file_system.cc OpenForReading, OpenRecordFile: a file that went between
//   its lookup and its open is a missing one.
// - platform/files/real_file_system.cc CreateWorkFile, buffered_output_file.cc Close, Flush
//   and user_files_*.cc Replace: what the failure left is put in order, and it goes on.
// - platform/files/buffered_output_file.cc ~BufferedOutputFile: a file dropped closes quietly.
class Failure : public std::exception {
 public:
  explicit Failure(FailureCode code);

  int code() const { return code_; }
  // The innermost operation in force when the failure was raised; empty when none was.
  const std::string& operation() const { return operation_; }
  // The file the failure concerns, as the DOS text the program computed and as the host path
  // it maps to (see PathScope); each empty when not known.
  const std::string& dos_path() const { return dos_path_; }
  const std::string& host_path() const { return host_path_; }
  // What the system itself said of the call that failed ("No space left on device"); empty
  // when the failure did not come from a system call.
  const std::string& system_message() const { return system_message_; }
  Failure& WithSystemMessage(std::string message) {
    system_message_ = std::move(message);
    return *this;
  }
  // What the file layer found out: why the call failed and the facts around it.
  const FailureFacts& facts() const { return facts_; }
  Failure& WithFacts(FailureFacts facts) {
    facts_ = std::move(facts);
    return *this;
  }
  Failure& WithReason(FailureReason reason) {
    facts_.reason = reason;
    return *this;
  }
  // What the sysop can do about it, from a layer above the file layer that knows (the request
  // scan, the driver); empty when none does. The file layer's facts come before it.
  const std::string& hint() const { return hint_; }
  Failure& WithHint(std::string hint) {
    hint_ = std::move(hint);
    return *this;
  }
  // What became of the run's work ("nothing was answered"), for the end of the hint; empty
  // when no layer said.
  const std::string& consequence() const { return consequence_; }
  // The failure that this one struck while it was being handled (the error trap's own
  // failure carries the reply's), or null.
  const Failure* cause() const { return cause_.get(); }
  Failure& WithCause(const Failure& cause);
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int code_;
  std::string operation_;
  std::string dos_path_;
  std::string host_path_;
  std::string system_message_;
  FailureFacts facts_;
  std::string hint_;
  std::string consequence_;
  std::shared_ptr<const Failure> cause_;
  std::string what_;
};

// Names the operation that runs while the scope lives, for the unhandled-failure ending
// ("File not found in LoadEchoTable"). Scopes nest; a Failure records the innermost one.
class OperationScope {
 public:
  explicit OperationScope(const char* name);
  ~OperationScope();
  OperationScope(const OperationScope&) = delete;
  OperationScope& operator=(const OperationScope&) = delete;

 private:
  const char* previous_;
};

// Names the file that the file layer works on while the scope lives; a Failure raised meanwhile
// carries the innermost scope's paths. Scopes nest.
class PathScope {
 public:
  explicit PathScope(std::string_view dos_path, std::string_view host_path = {});
  ~PathScope();
  PathScope(const PathScope&) = delete;
  PathScope& operator=(const PathScope&) = delete;
  // Records the host path once the DOS text has been mapped.
  void SetHostPath(std::string_view host_path) { host_path_ = host_path; }

 private:
  friend class Failure;
  std::string dos_path_;
  std::string host_path_;
  const PathScope* previous_;
};

// Adds what the layer above the file layer knows to every Failure raised while the scope
// lives: what to do (`hint`, see Failure::hint) and what became of the run's work
// (`consequence`). Scopes nest; a Failure records the innermost one.
class AdviceScope {
 public:
  AdviceScope(std::string_view hint, std::string_view consequence);
  ~AdviceScope();
  AdviceScope(const AdviceScope&) = delete;
  AdviceScope& operator=(const AdviceScope&) = delete;

 private:
  friend class Failure;
  std::string_view hint_;
  std::string_view consequence_;
  const AdviceScope* previous_;
};

// Names the failure that the work done while the scope lives handles (the error trap's lines
// for a reply that failed): a Failure raised meanwhile carries it as its cause. Scopes nest; a
// Failure records the innermost one. `handled` must outlive the scope.
class CauseScope {
 public:
  explicit CauseScope(const Failure& handled);
  ~CauseScope();
  CauseScope(const CauseScope&) = delete;
  CauseScope& operator=(const CauseScope&) = delete;

 private:
  friend class Failure;
  const Failure& handled_;
  const CauseScope* previous_;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_ERRORS_FAILURE_H_
