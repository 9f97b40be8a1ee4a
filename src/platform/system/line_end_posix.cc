/*
 * Gives the POSIX line end, a single line feed.
 */
#include "platform/system/line_end.h"

namespace kovisk::platform {

std::string_view SystemLineEnd() { return "\n"; }

}  // namespace kovisk::platform
