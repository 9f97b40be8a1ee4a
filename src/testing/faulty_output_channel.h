#ifndef KOVISK_TESTING_FAULTY_OUTPUT_CHANNEL_H_
#define KOVISK_TESTING_FAULTY_OUTPUT_CHANNEL_H_

#include <functional>
#include <string>

#include "platform/files/real_file_system.h"

namespace kovisk::test_support {

// The calls of an output file's channel, below its buffer.
enum class ChannelCall { kWrite, kSync, kClose };

// Decides whether a call of an output channel fails: asked before each one with the host path
// of the file, it returns 0 to let the call go ahead, or the failure code the call fails with
// instead (with the system message "injected"). A close that fails so leaves the file open.
using ChannelFault = std::function<int(ChannelCall call, const std::string& host_path)>;

// For platform::RealFileSystemSetup::output_channels: puts each channel the real file system opens
// behind one that asks `fault` first.
platform::OutputChannelWrapper FaultyOutputChannels(ChannelFault fault);

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_FAULTY_OUTPUT_CHANNEL_H_
