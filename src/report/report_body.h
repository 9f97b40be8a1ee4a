#ifndef KOVISK_REPORT_REPORT_BODY_H_
#define KOVISK_REPORT_REPORT_BODY_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_settings.h"
#include "platform/files/file_system.h"
#include "report/message_text.h"
#include "text/line_reader.h"
#include "text/line_writer.h"

namespace kovisk::report {

// The reply's text in the netmail base. For version 15 the body channel is the message's own
// file GTMSGS\nnnnn.MSG. For version 16 it is the work file GTMSGS\TEMP.BAK, which receives the
// bundle's lines up to and including the message's slot marker, then the report, then the
// bundle's lines from the next slot's marker on; the work file then replaces the bundle.
class ReportBody {
 public:
  ReportBody(platform::FileSystem& fs, const host::HostSettings& settings);
  ~ReportBody();

  // Opens the body channel for the message at the place where the report belongs. For version
  // 16 a bundle without the message's slot marker fails with 62, with the whole bundle copied
  // to the work file.
  void Open(int64_t message_number);

  // The body channel; not open when Open failed before opening it, or after Close.
  text::LineWriter& channel() { return channel_; }

  // Completes the body files and closes them: for version 16 the bundle's lines after the
  // message's old text are copied (from the first marker of any other slot on); the body
  // file is pushed to disk.
  void Finish();

  // For version 16, after Finish: the work file replaces the bundle file in one step. A
  // refused replace fails with 75 and leaves the old bundle.
  void Install();

  // Closes every file still open, quietly; for the error trap.
  void CloseAll();

  // The file that holds the body channel's text (for the error lines' reference).
  const std::string& channel_path() const { return channel_path_; }

  // For version 16, after Open: what the work file could not take over from the bundle it
  // replaces (see platform::OutputFile::NotKept).
  const std::vector<std::string>& not_kept() const { return not_kept_; }

 private:
  platform::FileSystem& fs_;
  const host::HostSettings& settings_;
  text::LineWriter channel_;
  std::optional<text::LineReader> bundle_;
  std::string bundle_path_;
  std::string channel_path_;
  std::vector<std::string> not_kept_;
  SlotWalk walk_{0};
};

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_REPORT_BODY_H_
