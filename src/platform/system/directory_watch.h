#ifndef KOVISK_PLATFORM_DIRECTORY_WATCH_H_
#define KOVISK_PLATFORM_DIRECTORY_WATCH_H_

#include <chrono>
#include <memory>
#include <string>

#include "platform/system/signals.h"

namespace kovisk::platform {

// Waits for a change in one directory: a file made, written, renamed or deleted there.
class DirectoryWatch {
 public:
  virtual ~DirectoryWatch() = default;
  // Returns when something in the directory may have changed, when `most` has passed, or
  // soon after `stop` (may be null) asks to stop, whichever comes first.
  virtual void WaitForChange(std::chrono::milliseconds most, const StopRequest* stop) = 0;
};

// The directory at host path `dir`, watched by the system's own notices where it gives them
// (inotify on Linux); elsewhere, and where the notices cannot be had, each wait lasts its
// whole time, so that the caller looks again.
std::unique_ptr<DirectoryWatch> WatchDirectory(const std::string& dir);

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_DIRECTORY_WATCH_H_
