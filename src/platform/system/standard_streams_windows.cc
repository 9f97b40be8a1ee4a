#include "platform/system/standard_streams.h"

namespace kovisk::platform {

// Host files are opened as handles of their own, never as the C runtime's numbers, and a
// write to a standard stream that is missing fails without effect, so nothing is to be done.
void OpenMissingStandardStreams() {}

}  // namespace kovisk::platform
