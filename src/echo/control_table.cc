#include "echo/control_table.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/errors/failure.h"
#include "text/text.h"

namespace kovisk::echo {

namespace {

// Records read in one call: a control file of a million bytes takes 16 reads, not 100,000.
constexpr size_t kRecordsPerChunk = 6400;

}  // namespace

std::vector<ControlRecord> LoadControlTable(platform::FileSystem& fs, platform::Console& console,
                                            const std::function<void()>& missing) {
  platform::OperationScope scope("LoadControlTable");
  // A missing file is created empty, as the host's record open does; a missing \MAILOUT is the
  // file system's 76 and ends the run.
  std::unique_ptr<platform::RecordFile> file =
      fs.OpenRecordFile(kControlFilePath, platform::RecordAccess::kReadWriteOrLess,
                        platform::IfRecordFileMissing::kReturnNull);
  if (!file) {
    if (missing) missing();
    file = fs.OpenRecordFile(kControlFilePath, platform::RecordAccess::kReadWriteOrLess,
                             platform::IfRecordFileMissing::kCreate);
  }
  platform::RecordChannel channel(std::move(file), ControlRecord::kSize);
  const uint64_t count = channel.Length() / ControlRecord::kSize;

  std::vector<ControlRecord> table;
  table.reserve(static_cast<size_t>(count));
  while (table.size() < count) {
    const size_t records =
        static_cast<size_t>(std::min<uint64_t>(count - table.size(), kRecordsPerChunk));
    // Bytes the file no longer holds read as zero bytes, as past the end of any record file.
    const std::string chunk = channel.ReadRecords(static_cast<int64_t>(table.size()) + 1, records);
    std::string_view bytes(chunk);
    for (size_t i = 0; i < records; ++i) {
      table.push_back(ControlRecord::Decode(bytes.substr(i * ControlRecord::kSize)));
    }
  }
  channel.Close();

  console.WriteLine("  CONTROL = " + text::NumberText(static_cast<int64_t>(table.size())) +
                    " entries");
  return table;
}

}  // namespace kovisk::echo
