#ifndef KOVISK_ECHO_CONTROL_TABLE_H_
#define KOVISK_ECHO_CONTROL_TABLE_H_

#include <functional>
#include <string_view>
#include <vector>

#include "echo/control_record.h"
#include "platform/console/console.h"
#include "platform/files/file_system.h"

namespace kovisk::echo {

// The control file, at the root of the current drive.
inline constexpr std::string_view kControlFilePath = "\\MAILOUT\\GCONSOL.CTL";

// Loads every whole record of the control file, in file order (a trailing piece under 10
// bytes is ignored), and writes "  CONTROL = <count> entries" with a line end. A missing file
// is created empty, after `missing` (may be empty) is called, which may throw a Failure to
// keep it from being made; a missing "\MAILOUT" fails with 76.
std::vector<ControlRecord> LoadControlTable(platform::FileSystem& fs, platform::Console& console,
                                            const std::function<void()>& missing = {});

}  // namespace kovisk::echo

#endif  // KOVISK_ECHO_CONTROL_TABLE_H_
