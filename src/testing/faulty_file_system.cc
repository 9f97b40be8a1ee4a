/*
 * Puts a checkpoint in front of another file system so that tests can make chosen calls fail or
 * run an action just before them. Opening a file wraps the base's file in a class that remembers
 * its path, and counted operations on it go through the same Check as those on the file system
 * itself. Counts and faults therefore live in one FaultyFileSystem, which must outlive the files
 * it opened. Check comes before the forwarded call, so an injected failure leaves the base
 * untouched by that call.
 */
#include "testing/faulty_file_system.h"

#include "platform/files/dos_path.h"

namespace kovisk::test_support {

using platform::InputFile;
using platform::OutputFile;
using platform::RecordFile;

namespace {

class FaultyInputFile : public InputFile {
 public:
  FaultyInputFile(FaultyFileSystem& fs, std::string path, std::unique_ptr<InputFile> file)
      : fs_(fs), path_(std::move(path)), file_(std::move(file)) {}
  size_t Read(char* buffer, size_t size) override {
    fs_.Check(FileCall::kRead, path_);
    return file_->Read(buffer, size);
  }

 private:
  FaultyFileSystem& fs_;
  std::string path_;
  std::unique_ptr<InputFile> file_;
};

class FaultyOutputFile : public OutputFile {
 public:
  FaultyOutputFile(FaultyFileSystem& fs, std::string path, std::unique_ptr<OutputFile> file)
      : fs_(fs), path_(std::move(path)), file_(std::move(file)) {}
  void Write(std::string_view bytes) override {
    fs_.Check(FileCall::kWrite, path_);
    file_->Write(bytes);
  }
  void Sync() override {
    fs_.Check(FileCall::kSync, path_);
    file_->Sync();
  }
  void Close() override {
    // An injected failure throws before the wrapped file is closed, so that file stays as it was
    // until a later Close or its destruction.
    fs_.Check(FileCall::kClose, path_);
    file_->Close();
  }
  std::vector<std::string> NotKept() const override { return file_->NotKept(); }

 private:
  FaultyFileSystem& fs_;
  std::string path_;
  std::unique_ptr<OutputFile> file_;
};

class FaultyRecordFile : public RecordFile {
 public:
  FaultyRecordFile(FaultyFileSystem& fs, std::string path, std::unique_ptr<RecordFile> file)
      : fs_(fs), path_(std::move(path)), file_(std::move(file)) {}
  uint64_t Length() override {
    fs_.Check(FileCall::kLength, path_);
    return file_->Length();
  }
  platform::FileStamp Stamp() override {
    fs_.Check(FileCall::kStamp, path_);
    return file_->Stamp();
  }
  bool StillNamed() override {
    // Shares its count with Stamp: after one Stamp, a fault set for the second kStamp call strikes
    // here.
    fs_.Check(FileCall::kStamp, path_);
    return file_->StillNamed();
  }
  size_t ReadAt(uint64_t offset, char* buffer, size_t size) override {
    fs_.Check(FileCall::kRecordRead, path_);
    return file_->ReadAt(offset, buffer, size);
  }
  void WriteAt(uint64_t offset, std::string_view bytes) override {
    fs_.Check(FileCall::kRecordWrite, path_);
    file_->WriteAt(offset, bytes);
  }
  void Truncate(uint64_t size) override {
    fs_.Check(FileCall::kRecordWrite, path_);
    file_->Truncate(size);
  }
  void Touch() override {
    fs_.Check(FileCall::kRecordWrite, path_);
    file_->Touch();
  }
  // Forwarded without a Check, so it neither fails by injection nor shifts the numbering of other
  // calls.
  void CheckWritable() override { file_->CheckWritable(); }
  void Sync() override {
    fs_.Check(FileCall::kRecordSync, path_);
    file_->Sync();
  }
  void Close() override {
    fs_.Check(FileCall::kClose, path_);
    file_->Close();
  }

 private:
  FaultyFileSystem& fs_;
  std::string path_;
  std::unique_ptr<RecordFile> file_;
};

}  // namespace

// Here n counts from the creation of the file system, not from this call: after three writes, n =
// 5 hits the second write from now, and n = 3 never strikes.
void FaultyFileSystem::FailNth(FileCall call, int n, platform::FailureCode code) {
  nth_faults_.push_back({call, n, code});
}

void FaultyFileSystem::FailPath(FileCall call, std::string fragment, platform::FailureCode code) {
  path_faults_.push_back({call, platform::ToUpperAscii(fragment), code});
}

int FaultyFileSystem::Count(FileCall call) const {
  auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

// Unlike FailNth, this counts from its own registration and only calls whose path matches.
void FaultyFileSystem::BeforeNth(FileCall call, std::string fragment, int n,
                                 std::function<void()> action) {
  actions_.push_back({call, platform::ToUpperAscii(fragment), n, std::move(action)});
}

void FaultyFileSystem::Check(FileCall call, std::string_view path, std::string_view other_path) {
  // Taken before anything can throw, so failed calls count too, and kept in a local because an
  // action may make further calls that raise the counter.
  int n = ++counts_[call];
  // Only the first path is matched, so for a Replace the action looks at the source. An action
  // must not register another one, as growing the vector would invalidate this loop.
  for (Action& action : actions_) {
    if (action.call != call ||
        platform::ToUpperAscii(path).find(action.fragment) == std::string::npos) {
      continue;
    }
    // seen goes up before the action runs, so a matching call made inside the action sees n + 1
    // and does not start it again.
    if (++action.seen == action.n) action.action();
  }
  // Checked before the path faults, so its code wins when both apply.
  for (const NthFault& fault : nth_faults_) {
    if (fault.call == call && fault.n == n) throw platform::Failure(fault.code);
  }
  if (path_faults_.empty()) return;
  std::string capitals = platform::ToUpperAscii(path);
  std::string other_capitals = platform::ToUpperAscii(other_path);
  for (const PathFault& fault : path_faults_) {
    if (fault.call != call) continue;
    if (capitals.find(fault.fragment) != std::string::npos ||
        (!other_path.empty() && other_capitals.find(fault.fragment) != std::string::npos)) {
      throw platform::Failure(fault.code);
    }
  }
}

std::unique_ptr<InputFile> FaultyFileSystem::OpenForReading(std::string_view path,
                                                            platform::IfMissing if_missing) {
  Check(FileCall::kOpenForReading, path);
  std::unique_ptr<InputFile> file = base_.OpenForReading(path, if_missing);
  // A null for a missing file is passed on unwrapped; a wrapper around it would look like an open
  // file to the caller.
  if (!file) return nullptr;
  return std::make_unique<FaultyInputFile>(*this, std::string(path), std::move(file));
}

std::unique_ptr<RecordFile> FaultyFileSystem::OpenRecordFile(
    std::string_view path, platform::RecordAccess access,
    platform::IfRecordFileMissing if_missing) {
  Check(FileCall::kOpenRecordFile, path);
  std::unique_ptr<RecordFile> file = base_.OpenRecordFile(path, access, if_missing);
  if (!file) return nullptr;
  return std::make_unique<FaultyRecordFile>(*this, std::string(path), std::move(file));
}

std::unique_ptr<OutputFile> FaultyFileSystem::OpenForWriting(std::string_view path) {
  Check(FileCall::kOpenForWriting, path);
  return std::make_unique<FaultyOutputFile>(*this, std::string(path), base_.OpenForWriting(path));
}

std::unique_ptr<OutputFile> FaultyFileSystem::CreateWorkFile(std::string_view path,
                                                             std::string_view replaces) {
  // Counts together with OpenForWriting and checks only the work file's own path; a fragment found
  // only in `replaces` does not fail it.
  Check(FileCall::kOpenForWriting, path);
  return std::make_unique<FaultyOutputFile>(*this, std::string(path),
                                            base_.CreateWorkFile(path, replaces));
}

std::unique_ptr<platform::FileLock> FaultyFileSystem::LockExclusive(
    std::string_view path, std::chrono::milliseconds wait, const platform::StopRequest* stop) {
  Check(FileCall::kLock, path);
  return base_.LockExclusive(path, wait, stop);
}

void FaultyFileSystem::Replace(std::string_view from, std::string_view to) {
  Check(FileCall::kReplace, from, to);
  base_.Replace(from, to);
}

std::string FaultyFileSystem::CanonicalName(std::string_view path) {
  Check(FileCall::kCanonicalName, path);
  return base_.CanonicalName(path);
}

}  // namespace kovisk::test_support
