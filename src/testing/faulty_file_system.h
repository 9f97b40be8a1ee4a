#ifndef KOVISK_TESTING_FAULTY_FILE_SYSTEM_H_
#define KOVISK_TESTING_FAULTY_FILE_SYSTEM_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/errors/failure.h"
#include "platform/files/file_system.h"

namespace kovisk::test_support {

// The calls a FaultyFileSystem counts and can fail.
enum class FileCall {
  kOpenForReading,
  kOpenRecordFile,
  kOpenForWriting,  // OpenForWriting and CreateWorkFile
  kLock,            // LockExclusive
  kReplace,
  kCanonicalName,
  kRead,         // InputFile::Read
  kWrite,        // OutputFile::Write
  kSync,         // OutputFile::Sync
  kClose,        // OutputFile::Close and RecordFile::Close
  kRecordRead,   // RecordFile::ReadAt
  kRecordWrite,  // RecordFile::WriteAt
  kRecordSync,   // RecordFile::Sync
  kLength,       // RecordFile::Length
  kStamp,        // RecordFile::Stamp and RecordFile::StillNamed
};

// Forwards every call to another file system, and fails the calls it is told to with a chosen
// failure code, for tests of what a failure leaves behind; or does what the host would do at
// a chosen call, for tests of a host that acts while a run is under way.
class FaultyFileSystem : public platform::FileSystem {
 public:
  explicit FaultyFileSystem(platform::FileSystem& base) : base_(base) {}

  // The nth call (counting from 1) of that kind fails, once.
  void FailNth(FileCall call, int n, platform::FailureCode code);
  // Just before the nth call of that kind on a path that contains `fragment` (ignoring ASCII
  // case; empty: any path), `action` runs, once; the call then goes on.
  void BeforeNth(FileCall call, std::string fragment, int n, std::function<void()> action);
  // Every call of that kind on a path that contains `fragment` (ignoring ASCII case) fails;
  // calls on open files count as calls on the path they were opened with, and a Replace is a
  // call on both of its paths.
  void FailPath(FileCall call, std::string fragment, platform::FailureCode code);
  // How many calls of that kind have been made so far, failed ones included.
  int Count(FileCall call) const;

  std::unique_ptr<platform::InputFile> OpenForReading(std::string_view path,
                                                      platform::IfMissing if_missing) override;
  std::unique_ptr<platform::RecordFile> OpenRecordFile(
      std::string_view path, platform::RecordAccess access,
      platform::IfRecordFileMissing if_missing) override;
  std::unique_ptr<platform::OutputFile> OpenForWriting(std::string_view path) override;
  std::unique_ptr<platform::OutputFile> CreateWorkFile(std::string_view path,
                                                       std::string_view replaces) override;
  void Replace(std::string_view from, std::string_view to) override;
  std::unique_ptr<platform::FileLock> LockExclusive(std::string_view path,
                                                    std::chrono::milliseconds wait,
                                                    const platform::StopRequest* stop) override;
  std::string CanonicalName(std::string_view path) override;

  // Counts the call and throws when it is one to fail. Used by the wrapped files too;
  // `other_path` is the second path of a call that has two.
  void Check(FileCall call, std::string_view path, std::string_view other_path = {});

 private:
  struct PathFault {
    FileCall call;
    std::string fragment;
    platform::FailureCode code;
  };
  struct NthFault {
    FileCall call;
    int n;
    platform::FailureCode code;
  };
  struct Action {
    FileCall call;
    std::string fragment;
    int n;
    std::function<void()> action;
    int seen = 0;
  };

  platform::FileSystem& base_;
  std::map<FileCall, int> counts_;
  std::vector<NthFault> nth_faults_;
  std::vector<PathFault> path_faults_;
  std::vector<Action> actions_;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_FAULTY_FILE_SYSTEM_H_
