#include "echo/control_table.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/failure.h"
#include "text/text.h"

namespace kovisk::echo {

namespace {

// Records read in one call: a control file of a million bytes takes 16 reads, not 100,000.
constexpr size_t kRecordsPerChunk = 6400;

}  // namespace

std::vector<ControlRecord> LoadControlTable(platform::FileSystem& fs, platform::Console& console) {
  platform::OperationScope scope("LoadControlTable");
  // A missing file is created empty, as the host's record open does; a missing \MAILOUT is the
  // file system's 76 and ends the run.
  std::unique_ptr<platform::RecordFile> file = fs.OpenRecordFile(
      kControlFilePath, platform::RecordAccess::kReadWriteOrLess, platform::IfMissing::kCreate);
  const uint64_t count = file->Length() / ControlRecord::kSize;

  std::vector<ControlRecord> table;
  table.reserve(static_cast<size_t>(count));
  std::string chunk;
  uint64_t offset = 0;
  while (table.size() < count) {
    const size_t records =
        static_cast<size_t>(std::min<uint64_t>(count - table.size(), kRecordsPerChunk));
    const size_t wanted = records * ControlRecord::kSize;
    // Bytes the file no longer holds read as zero bytes, as past the end of any record file.
    chunk.assign(wanted, '\0');
    size_t done = 0;
    while (done < wanted) {
      size_t got = file->ReadAt(offset + done, chunk.data() + done, wanted - done);
      if (got == 0) break;
      done += got;
    }
    std::string_view bytes(chunk);
    for (size_t i = 0; i < records; ++i) {
      table.push_back(ControlRecord::Decode(bytes.substr(i * ControlRecord::kSize)));
    }
    offset += wanted;
  }
  file->Close();

  console.WriteLine("  CONTROL = " + text::NumberText(static_cast<int64_t>(table.size())) +
                    " entries");
  return table;
}

}  // namespace kovisk::echo
