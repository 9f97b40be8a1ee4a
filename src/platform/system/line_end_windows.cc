/*
 * Gives CR LF as the line end on Windows.
 */
#include "platform/system/line_end.h"

namespace kovisk::platform {

std::string_view SystemLineEnd() { return "\r\n"; }

}  // namespace kovisk::platform
