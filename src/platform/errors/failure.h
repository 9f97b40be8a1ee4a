#ifndef KOVISK_PLATFORM_ERRORS_FAILURE_H_
#define KOVISK_PLATFORM_ERRORS_FAILURE_H_

#include <exception>
#include <memory>
#include <string>
#include <string_view>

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

// Each failure code with its message, for example "File not found" for kFileNotFound, and what
// the sysop can do about it in general, for standard error where the failure's own hint says
// nothing more (empty where there is nothing general to say).
struct FailureEntry {
  FailureCode code;
  std::string_view message;
  std::string_view hint = {};
};
inline constexpr FailureEntry kFailureTable[] = {
    {FailureCode::kIllegalFunctionCall, "Illegal function call"},
    {FailureCode::kOverflow, "Overflow"},
    {FailureCode::kOutOfMemory, "Out of memory"},
    {FailureCode::kOutOfStringSpace, "Out of string space"},
    {FailureCode::kBadFileNameOrNumber, "Bad file name or number"},
    {FailureCode::kFileNotFound, "File not found",
     "the file is missing: check its name, GTPATH and the drive mapping"},
    {FailureCode::kBadFileMode, "Bad file mode"},
    {FailureCode::kFileAlreadyOpen, "File already open"},
    {FailureCode::kDeviceIoError, "Device I/O error",
     "the disk reported an I/O error: check the disk and its connection (the system log names "
     "the device), then run kovisk again"},
    {FailureCode::kFileAlreadyExists, "File already exists"},
    {FailureCode::kDiskFull, "Disk full", "the disk is full: make room and run kovisk again"},
    {FailureCode::kInputPastEndOfFile, "Input past end of file"},
    {FailureCode::kBadRecordNumber, "Bad record number"},
    {FailureCode::kBadFileName, "Bad file name"},
    {FailureCode::kTooManyFiles, "Too many files"},
    {FailureCode::kPermissionDenied, "Permission denied",
     "the file may not be opened: check its owner and permissions"},
    {FailureCode::kDiskNotReady, "Disk not ready"},
    {FailureCode::kDiskMediaError, "Disk-media error"},
    {FailureCode::kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
    {FailureCode::kRenameAcrossDisks, "Rename across disks"},
    {FailureCode::kPathFileAccessError, "Path/File access error",
     "it is a directory or no regular file, or the change was refused"},
    {FailureCode::kPathNotFound, "Path not found", "a directory on the way is missing"},
};

// Returns the message of a failure code, for example "File not found" for 53; a code outside the
// table gives "Unprintable error".
constexpr std::string_view FailureMessage(int code) {
  for (const FailureEntry& entry : kFailureTable) {
    if (static_cast<int>(entry.code) == code) return entry.message;
  }
  return "Unprintable error";
}

// Returns what the sysop can do about a failure of that code in general; empty when the table
// has nothing.
constexpr std::string_view FailureHint(int code) {
  for (const FailureEntry& entry : kFailureTable) {
    if (static_cast<int>(entry.code) == code) return entry.hint;
  }
  return {};
}

// The one exception type of the program. It carries the failure code and the name of the
// operation that was running when it was raised (see OperationScope), and is caught only by the
// driver and by the request handler.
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
  // What the sysop can do about it, for standard error; empty when the file layer has no
  // more to say than the code.
  const std::string& hint() const { return hint_; }
  Failure& WithHint(std::string hint) {
    hint_ = std::move(hint);
    return *this;
  }
  // What the system itself said of the call that failed ("No space left on device"); empty
  // when the failure did not come from a system call.
  const std::string& system_message() const { return system_message_; }
  Failure& WithSystemMessage(std::string message) {
    system_message_ = std::move(message);
    return *this;
  }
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
  std::string hint_;
  std::string system_message_;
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

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_ERRORS_FAILURE_H_
