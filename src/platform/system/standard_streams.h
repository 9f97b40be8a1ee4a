#ifndef KOVISK_PLATFORM_SYSTEM_STANDARD_STREAMS_H_
#define KOVISK_PLATFORM_SYSTEM_STANDARD_STREAMS_H_

namespace kovisk::platform {

// Makes sure that standard input, output and error exist before anything else is opened. A
// program started with one of them closed (`>&-`, or a scheduler that closes them) would
// otherwise hand its number to the next file it opens, and the console would be written into
// that file. A closed one is opened on the null device (POSIX); on Windows, where files never
// take the standard handles' places, a missing standard handle is written to as discarded
// output.
void OpenMissingStandardStreams();

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_SYSTEM_STANDARD_STREAMS_H_
