#include "report/body_storage.h"

#include "platform/errors/failure.h"
#include "text/text.h"

namespace kovisk::report {

namespace {

constexpr std::string_view kBodyDirectory = "GTMSGS\\";
constexpr std::string_view kWorkFileName = "TEMP.BAK";
constexpr char kMarkerLead = 24;
constexpr std::string_view kMarkerWord = "SOM";
constexpr size_t kMarkerLength = 5;
constexpr int kSlotsPerBundle = 10;

}  // namespace

// The host may put more text after the five bytes.
int MarkerSlot(std::string_view line) {
  if (line.size() < kMarkerLength || line[0] != kMarkerLead ||
      line.substr(1, kMarkerWord.size()) != kMarkerWord) {
    return -1;
  }
  char digit = line[kMarkerLength - 1];
  if (digit < '0' || digit > '9') return -1;
  return digit - '0';
}

BundleSlot BundleSlotOf(int64_t message_number) {
  // Floor division keeps the slot within 0 to 9 for every number, as the bundle rule reads.
  int64_t index = message_number - 1;
  int64_t bundle = index / kSlotsPerBundle;
  int64_t slot = index % kSlotsPerBundle;
  if (slot < 0) {
    slot += kSlotsPerBundle;
    --bundle;
  }
  return BundleSlot{bundle + 1, static_cast<int>(slot)};
}

std::string FiveDigitName(int64_t number) { return text::ZeroFill(text::NumberText(number), 5); }

std::string MessageTextPath(const host::HostSettings& settings, int64_t message_number) {
  std::string directory = host::NetmailPath(settings) + std::string(kBodyDirectory);
  if (settings.host_version == host::HostVersion::k15) {
    return directory + FiveDigitName(message_number) + ".MSG";
  }
  return directory + FiveDigitName(BundleSlotOf(message_number).bundle) + ".MES";
}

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

  slot_ = BundleSlotOf(message_number).slot;
  bundle_path_ = MessageTextPath(settings_, message_number);
  channel_path_ =
      host::NetmailPath(settings_) + std::string(kBodyDirectory) + std::string(kWorkFileName);
  // The bundle is opened first so that a missing bundle leaves no work file behind.
  bundle_.emplace(text::OpenTextFile(fs_, bundle_path_));
  std::unique_ptr<platform::OutputFile> work_file = fs_.CreateWorkFile(channel_path_, bundle_path_);
  not_kept_ = work_file->NotKept();
  channel_ = text::LineWriter(std::move(work_file));

  // A bundle without this slot's marker ends in failure 62 from ReadLine, with every line
  // of it already in the work file.
  for (;;) {
    const std::string_view line = bundle_->ReadLineView();
    channel_.WriteLine(line);
    if (MarkerSlot(line) == slot_) return;
  }
}

void ReportBody::Finish() {
  platform::OperationScope scope("FinishReportBody");
  if (bundle_) {
    // The old text ends at the first marker of any other slot, so that a bundle whose next
    // marker is missing or whose markers are out of order loses no other message's text.
    bool other_text = false;
    while (!bundle_->AtEnd()) {
      const std::string_view line = bundle_->ReadLineView();
      const int marker = MarkerSlot(line);
      if (marker >= 0 && marker != slot_) {
        channel_.WriteLine(line);
        other_text = true;
        break;
      }
    }
    if (other_text) {
      while (!bundle_->AtEnd()) channel_.WriteLine(bundle_->ReadLineView());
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
