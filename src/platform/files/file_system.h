#ifndef KOVISK_PLATFORM_FILES_FILE_SYSTEM_H_
#define KOVISK_PLATFORM_FILES_FILE_SYSTEM_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/signals.h"

namespace kovisk::platform {

// Every path handed to a FileSystem is the DOS text the program computes ("C:\GT\MM\MM.CNF",
// "\MAILOUT\GCONSOL.CTL", "GTMSGS\00300.MSG"); only the file system turns it into a file.
// Every call fails by throwing Failure with one of the failure codes.

// A path text read from a host file (a directory named in GTMDIR.BBS), in the form a
// FileSystem takes it. DOS reads a leading "/" as the root of the current drive, while the
// file system takes it as a host path (as GTPATH and the command line may give one); the text
// comes back with that "/" written "\", so no host file names a place outside the drives.
std::string HostFileText(std::string_view text);

// A file open for reading its bytes from the start to the end.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes into `buffer`; returns how many, 0 only at the end of the file.
  virtual size_t Read(char* buffer, size_t size) = 0;
};

// A file open for writing. Bytes are written in order; Close() reports the failures that
// closing can bring, the destructor closes quietly.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // For a work file (see FileSystem::CreateWorkFile): what it could not take over from the file
  // it is to replace, one phrase each ("its owner, user 4321"); empty for every other file.
  virtual std::vector<std::string> NotKept() const { return {}; }
  virtual void Write(std::string_view bytes) = 0;
  // Writes the pieces in order, exactly as one Write call for each would, failures included;
  // a file that buffers takes them in one step when they fit.
  virtual void WritePieces(std::initializer_list<std::string_view> pieces);
  // Pushes everything written so far to the disk itself.
  virtual void Sync() = 0;
  virtual void Close() = 0;
};

// What an open file is at one moment: its size and when it was last changed, as far as the
// system tells. Two equal stamps of one file mean that nothing changed it in between, short of
// a change of the same size within one tick of the system's clock.
struct FileStamp {
  uint64_t size = 0;
  int64_t changed_seconds = 0;
  int64_t changed_nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

// A file open for access by byte position, the layer under the host's record files. Its
// failures name the file, by the DOS text it was opened with and its host path.
class RecordFile {
 public:
  virtual ~RecordFile() = default;
  virtual uint64_t Length() = 0;
  // The file's stamp as it is now; a file that cannot tell when it changed gives its length
  // alone.
  virtual FileStamp Stamp() { return FileStamp{Length()}; }
  // Whether the name the file was opened by still leads to this open file: false once another
  // program has deleted it, renamed it away, or renamed another file over it. True where the
  // system cannot tell.
  virtual bool StillNamed() { return true; }
  // The file's length when its name still leads to it (see StillNamed), nothing otherwise: one
  // look at the open file serves both where the system allows.
  virtual std::optional<uint64_t> LengthWhileNamed() {
    if (!StillNamed()) return std::nullopt;
    return Length();
  }
  // Reads up to `size` bytes at `offset`; returns how many were there (fewer at the end).
  virtual size_t ReadAt(uint64_t offset, char* buffer, size_t size) = 0;
  virtual void WriteAt(uint64_t offset, std::string_view bytes) = 0;
  // Cuts the file to `size` bytes (or makes it that long with zero bytes); the file stays the
  // same file.
  virtual void Truncate(uint64_t size) = 0;
  // Sets the file's last change to the present, its bytes unchanged.
  virtual void Touch() = 0;
  // Fails as opening the file for writing did when the system let it be opened for reading
  // only (a read-only file, mount or attribute), so that nothing is changed on its account
  // before its first write fails; returns when the file can be written.
  virtual void CheckWritable() {}
  // Pushes everything written so far to the disk itself.
  virtual void Sync() = 0;
  virtual void Close() = 0;
};

// An exclusive lock on a file, held until the object goes. The system drops it too when the
// process ends, however it ends.
class FileLock {
 public:
  virtual ~FileLock() = default;
  // False for the lock of a directory where the system locks no directories: it holds nothing
  // back.
  virtual bool Holds() const { return true; }
};

// What opening a file for reading does when the file is missing.
enum class IfMissing {
  kFail,        // failure 53 (76 when a directory on the way is missing)
  kReturnNull,  // nullptr; a missing directory on the way still fails 76
};

// What opening a record file does when the file is missing.
enum class IfRecordFileMissing {
  kFail,        // failure 53 (76 when a directory on the way is missing)
  kCreate,      // the file is created empty
  kReturnNull,  // nullptr; a missing directory on the way still fails 76
};

enum class RecordAccess {
  kRead,
  // Read and write; when the system refuses that, write only, and then read only.
  kReadWriteOrLess,
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::unique_ptr<InputFile> OpenForReading(std::string_view path,
                                                    IfMissing if_missing) = 0;
  virtual std::unique_ptr<RecordFile> OpenRecordFile(std::string_view path, RecordAccess access,
                                                     IfRecordFileMissing if_missing) = 0;
  // Creates the file, or discards the content of an existing one, which stays the same file.
  virtual std::unique_ptr<OutputFile> OpenForWriting(std::string_view path) = 0;
  // Creates a work file new, to take the place of the existing file `replaces` later:
  // whatever had the name before (a file, a link) is removed first, and nothing is written
  // through a link or onto something that is not a regular file. A directory of that name is
  // failure 75. The work file is given what `replaces` allows and who owns it, its access
  // control list and the extended attributes the running user may set, as far as the running
  // user may (on Windows its hidden, system and archive attributes); what it could not be given
  // it tells (OutputFile::NotKept). A `replaces` that is a symbolic link keeps being one: the
  // work file is made beside the file the link leads to, and Replace puts it there. A
  // `replaces` that carries the read-only attribute (Windows) cannot be replaced and fails 70
  // before anything is made.
  virtual std::unique_ptr<OutputFile> CreateWorkFile(std::string_view path,
                                                     std::string_view replaces) = 0;
  // Gives file `from` the name `to` in one step: `to` always names either its old content or
  // the whole of `from`. A `from` made by CreateWorkFile for `to` goes where that made it (for
  // a `to` that is a link, in the place of the file the link leads to). Refused is failure 75.
  virtual void Replace(std::string_view from, std::string_view to) = 0;
  // Takes the exclusive lock on an existing file or directory that every run of the program on
  // these files takes before it changes them. Other readers and writers are not held back.
  // While another holds the lock this waits for it up to `wait`, and returns nullptr when it is
  // still held then, or as soon as `stop` (may be null) asks the run to stop. A file system
  // that gives no locks fails 70, saying so; where it can lock files but not directories, a
  // directory's lock holds nothing back.
  virtual std::unique_ptr<FileLock> LockExclusive(std::string_view path,
                                                  std::chrono::milliseconds wait,
                                                  const StopRequest* stop) = 0;
  // Returns the name this file system knows the file of `path` by: every text that reaches
  // the same file gives the same name, whether the file exists or not. A directory on the way
  // that is missing fails as opening the file would.
  virtual std::string CanonicalName(std::string_view path) = 0;
};

// A record file of fixed-length records numbered from 1, over a RecordFile.
class RecordChannel {
 public:
  RecordChannel(std::unique_ptr<RecordFile> file, size_t record_length);

  uint64_t Length();
  // Record n; bytes past the end of the file read as zero bytes. n below 1 is failure 63.
  std::string ReadRecord(int64_t n);
  // Records `first` to first + count - 1 in one read, joined; bytes past the end of the file
  // read as zero bytes. `first` below 1 is failure 63.
  std::string ReadRecords(int64_t first, size_t count);
  // The same into `records`, whose room is used again: a scan reads block after block.
  void ReadRecords(int64_t first, size_t count, std::string& records);
  // Writes `bytes` into record n from its byte `offset` on, in one write, leaving the rest of
  // the record as it is on the disk. n below 1 is failure 63.
  void WriteRecordPart(int64_t n, size_t offset, std::string_view bytes);
  // See RecordFile::CheckWritable, RecordFile::Stamp, RecordFile::StillNamed and
  // RecordFile::LengthWhileNamed.
  void CheckWritable();
  FileStamp Stamp();
  bool StillNamed();
  std::optional<uint64_t> LengthWhileNamed();
  // Pushes the records written to the disk itself.
  void Sync();
  void Close();
  bool is_open() const { return file_ != nullptr; }

 private:
  std::unique_ptr<RecordFile> file_;
  size_t record_length_;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_FILES_FILE_SYSTEM_H_
