#ifndef KOVISK_ECHO_ECHO_TABLE_H_
#define KOVISK_ECHO_ECHO_TABLE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_settings.h"
#include "platform/console/console.h"
#include "platform/files/file_system.h"
#include "platform/system/clock.h"

namespace kovisk::echo {

// An echo conference as the report lists it: 55 blank-padded bytes, the echo tag in the first
// seven, then the distribution line's text up to its first "->", ".", and the text from the
// first "," after it.
using EchoEntry = std::string;
inline constexpr size_t kEchoEntryLength = 55;

// Builds the entry of one distribution line whose leading blanks are removed and whose first
// ten characters are in capitals.
EchoEntry MakeEchoEntry(std::string_view line);

// Reads the MESSAGE DISTRIBUTION section of home_directory + routing_file_name and returns its
// echoes in file order (not the closing line), after writing "  ECHOES  = <count>" without a
// line end. A missing routing file fails with 53; one without the header or without the
// closing line with 62.
std::vector<EchoEntry> LoadEchoTable(platform::FileSystem& fs, platform::Console& console,
                                     const host::HostSettings& settings);

// Sorts the entries into ascending byte order with the diminishing-gap exchange sort and
// completes the console line with " --SORTED-- (<whole seconds> secs.)" and a line end.
void SortEchoTable(std::vector<EchoEntry>& echoes, platform::Console& console,
                   platform::Clock& clock);

}  // namespace kovisk::echo

#endif  // KOVISK_ECHO_ECHO_TABLE_H_
