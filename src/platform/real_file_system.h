#ifndef KOVISK_PLATFORM_REAL_FILE_SYSTEM_H_
#define KOVISK_PLATFORM_REAL_FILE_SYSTEM_H_

#include <map>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/failure.h"
#include "platform/file_system.h"

namespace kovisk::platform {

// The host's files, reached through the DOS path texts the program computes:
// - "\" and "/" separate components; empty components are dropped.
// - A text beginning with "/" is a host absolute path (on Windows rooted on the working
//   directory's drive).
// - A text beginning with a drive "X:" lies under the directory given by KOVISK_DRIVE_X; an
//   unmapped drive is the Windows drive of that letter, and failure 76 on other systems.
// - A text beginning with "\" lies under the root of the current drive: the mapped drive whose
//   directory holds the working directory (the longest such), or the root of the working
//   directory ("/", "C:\") when none does. Windows compares the directories ignoring case.
// - Any other text is relative to the working directory.
// - Each component is taken as written when it exists, otherwise the first entry of its
//   directory (in byte order) that matches it ignoring ASCII case. A new file gets the name as
//   the text writes it.
class RealFileSystem : public FileSystem {
 public:
  // `drives` maps capital drive letters to host directories.
  RealFileSystem(std::map<char, std::string> drives, std::string working_directory);

  // Reads KOVISK_DRIVE_A to KOVISK_DRIVE_Z.
  static std::map<char, std::string> DrivesFromEnvironment(const Environment& environment);

  std::unique_ptr<InputFile> OpenForReading(std::string_view path, IfMissing if_missing) override;
  std::unique_ptr<RecordFile> OpenRecordFile(std::string_view path, RecordAccess access,
                                             IfMissing if_missing) override;
  std::unique_ptr<OutputFile> OpenForWriting(std::string_view path) override;
  void Delete(std::string_view path) override;
  void Replace(std::string_view from, std::string_view to) override;

  struct HostPath {
    std::string path;
    bool exists = false;
  };
  // Turns a DOS path text into the host path of the file it names. Fails with 76 when a
  // directory on the way is missing or the drive is not mapped, 64 for an empty name.
  HostPath Resolve(std::string_view dos_path) const;

 private:
  std::map<char, std::string> drives_;
  std::string working_directory_;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_REAL_FILE_SYSTEM_H_
