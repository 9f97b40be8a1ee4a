#include "report/message_text.h"

#include "platform/system/ascii.h"
#include "text/text.h"

namespace kovisk::report {

namespace {

constexpr std::string_view kBodyDirectory = "GTMSGS\\";
constexpr std::string_view kMarkerWord = "SOM";
constexpr size_t kMarkerLength = 5;
constexpr int kSlotsPerBundle = 10;

}  // namespace

// The host may put more text after the five bytes.
int MarkerSlot(std::string_view line) {
  if (line.size() < kMarkerLength || line[0] != kSlotMarkerLead ||
      line.substr(1, kMarkerWord.size()) != kMarkerWord) {
    return -1;
  }
  const char digit = line[kMarkerLength - 1];
  return platform::IsAsciiDigit(digit) ? digit - '0' : -1;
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

SlotPlace SlotWalk::Next(std::string_view line) {
  const int marker = MarkerSlot(line);
  switch (place_) {
    case SlotPlace::kBefore:
      if (marker == slot_) place_ = SlotPlace::kMarker;
      break;
    case SlotPlace::kMarker:
    case SlotPlace::kText:
      // The text ends at the first marker of any other slot, so that a bundle whose next
      // marker is missing or whose markers are out of order loses no other message's text.
      place_ = marker >= 0 && marker != slot_ ? SlotPlace::kAfter : SlotPlace::kText;
      break;
    case SlotPlace::kAfter:
      break;
  }
  return place_;
}

}  // namespace kovisk::report
