#ifndef KOVISK_REPORT_MESSAGE_TEXT_H_
#define KOVISK_REPORT_MESSAGE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_settings.h"

// Where the message base keeps a message's text: a file of its own (version 15) or a slot of a
// bundle of ten (version 16), each slot's text after its marker line.
namespace kovisk::report {

// Where a message's text lives in a version-16 bundle: bundle b holds messages
// (b - 1) * 10 + 1 to b * 10, slot s is the message's place in it (0 to 9).
struct BundleSlot {
  int64_t bundle = 0;
  int slot = 0;
};
BundleSlot BundleSlotOf(int64_t message_number);

// The byte every slot marker line begins with: a line that begins otherwise is no marker.
inline constexpr char kSlotMarkerLead = 24;

// The slot digit of a bundle's slot marker line (byte 24, "SOM", the digit; only these five
// bytes count), or -1 for any other line.
int MarkerSlot(std::string_view line);

// The number as five digits ("00300"); larger numbers in full.
std::string FiveDigitName(int64_t number);

// The file that holds a message's text: GTMSGS\nnnnn.MSG for version 15, the bundle
// GTMSGS\bbbbb.MES for version 16; both in the netmail directory.
std::string MessageTextPath(const host::HostSettings& settings, int64_t message_number);

// Where a line of a bundle stands, met in order, towards the text of one slot.
enum class SlotPlace {
  kBefore,  // before the slot's first marker
  kMarker,  // the slot's first marker
  kText,    // after it, up to the first marker of another slot: the slot's text, markers of
            // the slot itself among it
  kAfter,   // that marker of another slot, and every line after it
};

// Walks a bundle's lines towards the text of `slot`: Next() says where each line stands, the
// lines given in their order from the bundle's first.
class SlotWalk {
 public:
  explicit SlotWalk(int slot) : slot_(slot) {}
  SlotPlace Next(std::string_view line);

 private:
  int slot_;
  SlotPlace place_ = SlotPlace::kBefore;
};

}  // namespace kovisk::report

#endif  // KOVISK_REPORT_MESSAGE_TEXT_H_
