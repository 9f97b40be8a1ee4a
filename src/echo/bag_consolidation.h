#ifndef KOVISK_ECHO_BAG_CONSOLIDATION_H_
#define KOVISK_ECHO_BAG_CONSOLIDATION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_settings.h"
#include "platform/files/file_system.h"

namespace kovisk::echo {

// Whether a requester is set up for bag consolidation.
struct BagConsolidation {
  bool consolidated = false;  // a node line for the requester after the header
  bool f_flag = false;        // the node line holds "F" or "f"
};

// The bag-consolidation section of one run's routing file, home_directory + routing_file_name,
// read at the first check and kept: the program never writes the routing file.
class BagConsolidationSection {
 public:
  BagConsolidationSection(platform::FileSystem& fs, const host::HostSettings& settings);

  // The requester's line: read from the file's first line on, the first line that begins
  // (after leading blanks) with "BAG CONSOLIDATION", case-exact, then the first later line that
  // begins (after leading blanks) with the requester address followed by a character that is
  // not a digit, or by nothing. Without either line the requester is not consolidated and has
  // no F. A missing routing file fails with 53; a check after a failure reads the file anew.
  BagConsolidation Check(std::string_view requester_address);

 private:
  struct Entry {
    std::string_view trimmed;  // the line without its leading blanks
    uint32_t index = 0;        // where the line stands below the header
  };

  platform::FileSystem& fs_;
  std::string path_;
  // The lines below the header, as read; empty without a header. Unset until read.
  std::optional<std::vector<std::string>> lines_;
  // Every line of lines_ sorted by its text without leading blanks, then by where it stands:
  // the lines that begin with an address lie side by side.
  std::vector<Entry> sorted_;
};

}  // namespace kovisk::echo

#endif  // KOVISK_ECHO_BAG_CONSOLIDATION_H_
