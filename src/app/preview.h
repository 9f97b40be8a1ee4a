#ifndef KOVISK_APP_PREVIEW_H_
#define KOVISK_APP_PREVIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_settings.h"
#include "platform/console/console.h"
#include "platform/files/file_system.h"
#include "report/message_header.h"

namespace kovisk::app {

// The lines of a message's text as the message base holds it: for version 15 its own .MSG
// file, for version 16 its slot's text in its bundle (see SlotWalk).
// A missing file or slot gives no lines.
std::vector<std::string> ReadMessageText(platform::FileSystem& fs,
                                         const host::HostSettings& settings,
                                         int64_t message_number);

// Shows a stored reply: a rule with the message number, "To:", "Subject:", an empty line and
// the text.
void ShowReply(platform::Console& console, const report::MessageHeaderRecord& record,
               int64_t message_number, const std::vector<std::string>& text);

}  // namespace kovisk::app

#endif  // KOVISK_APP_PREVIEW_H_
