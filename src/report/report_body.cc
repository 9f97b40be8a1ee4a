#include "report/report_body.h"

#include "platform/errors/failure.h"
#include "text/text.h"

namespace kovisk::report {

namespace {

constexpr std::string_view kWorkFileName = "GTMSGS\\TEMP.BAK";

}  // namespace

ReportBody::ReportBody(platform::FileSystem& fs, const host::HostSettings& settings)
    : fs_(fs), settings_(settings) {}

ReportBody::~ReportBody() { CloseAll(); }

void ReportBody::Open(int64_t message_number) {
  platform::OperationScope scope("OpenReportBody");
  CloseAll();
  bundle_path_.clear();
  not_kept_.clear();
  if (settings_.host_version == host::HostVersion::k15) {
    channel_path_ = MessageTextPath(settings_, message_number);
    channel_ = text::LineWriter(fs_.OpenForWriting(channel_path_));
    return;
  }

  walk_ = SlotWalk(BundleSlotOf(message_number).slot);
  bundle_path_ = MessageTextPath(settings_, message_number);
  channel_path_ = host::NetmailPath(settings_) + std::string(kWorkFileName);
  // The bundle is opened first so that a missing bundle leaves no work file behind.
  bundle_.emplace(text::OpenTextFile(fs_, bundle_path_));
  std::unique_ptr<platform::OutputFile> work_file = fs_.CreateWorkFile(channel_path_, bundle_path_);
  not_kept_ = work_file->NotKept();
  channel_ = text::LineWriter(std::move(work_file));

  // A bundle without this slot's marker ends in failure 62 from ReadLine, with every line
  // of it already in the work file. Runs of lines that are no marker, and that go over as
  // they stand, are copied whole.
  for (;;) {
    if (const std::string_view run = bundle_->TakeCrLfLines(kSlotMarkerLead); !run.empty()) {
      channel_.Write(run);
      continue;
    }
    const std::string_view line = bundle_->ReadLineView();
    channel_.WriteLine(line);
    if (walk_.Next(line) == SlotPlace::kMarker) return;
  }
}

void ReportBody::Finish() {
  platform::OperationScope scope("FinishReportBody");
  if (bundle_) {
    // The old text is dropped up to the first marker of another slot, which stays; a run of
    // lines that are no marker is the slot's text.
    bool other_text = false;
    while (!other_text && !bundle_->AtEnd()) {
      if (!bundle_->TakeCrLfLines(kSlotMarkerLead).empty()) continue;
      const std::string_view line = bundle_->ReadLineView();
      other_text = walk_.Next(line) == SlotPlace::kAfter;
      if (other_text) channel_.WriteLine(line);
    }
    if (other_text) {
      while (!bundle_->AtEnd()) {
        if (const std::string_view run = bundle_->TakeCrLfLines(); !run.empty()) {
          channel_.Write(run);
        } else {
          channel_.WriteLine(bundle_->ReadLineView());
        }
      }
    }
    bundle_->Close();
    bundle_.reset();
  }
  // The text must be complete on the disk before the work file replaces the bundle, and
  // before the header record that points to it is written back.
  channel_.Sync();
  channel_.Close();
}

void ReportBody::Install() {
  platform::OperationScope scope("FinishReportBody");
  if (settings_.host_version == host::HostVersion::k15) return;
  fs_.Replace(channel_path_, bundle_path_);
}

void ReportBody::CloseAll() {
  // The platform files close quietly when dropped; nothing here may throw, since the error
  // trap and the destructor call it.
  channel_ = text::LineWriter();
  bundle_.reset();
}

}  // namespace kovisk::report
