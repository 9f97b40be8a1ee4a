#include <windows.h>

#include "platform/system/directory_watch.h"

namespace kovisk::platform {

namespace {

// A look once a second: a DOS emulator's own writes reach the disk as any program's do.
class LookedAtDirectory : public DirectoryWatch {
 public:
  void WaitForChange(std::chrono::milliseconds most, const StopRequest* stop) override {
    const auto until = std::chrono::steady_clock::now() + most;
    while (std::chrono::steady_clock::now() < until) {
      if (stop != nullptr && stop->Requested()) return;
      ::Sleep(100);
    }
  }
};

}  // namespace

std::unique_ptr<DirectoryWatch> WatchDirectory(const std::string&) {
  return std::make_unique<LookedAtDirectory>();
}

}  // namespace kovisk::platform
