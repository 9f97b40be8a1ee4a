#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system/directory_watch.h"

namespace kovisk::platform {

namespace {

// How often a wait looks whether it must stop.
constexpr std::chrono::milliseconds kStopLook(100);

class NoticedDirectory : public DirectoryWatch {
 public:
  // `fd` is the inotify descriptor, -1 when the system gives no notices.
  explicit NoticedDirectory(int fd) : fd_(fd) {}
  ~NoticedDirectory() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void WaitForChange(std::chrono::milliseconds most, const StopRequest* stop) override {
    const auto until = std::chrono::steady_clock::now() + most;
    for (;;) {
      if (stop != nullptr && stop->Requested()) return;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      struct pollfd watched = {fd_, POLLIN, 0};
      const int ready = ::poll(fd_ >= 0 ? &watched : nullptr, fd_ >= 0 ? 1 : 0,
                               static_cast<int>(std::min(left, kStopLook).count()));
      if (ready > 0) {
        // The notices themselves say no more than that something changed.
        char events[4096];
        while (::read(fd_, events, sizeof events) > 0) {
        }
        return;
      }
    }
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<DirectoryWatch> WatchDirectory(const std::string& dir) {
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd >= 0 && ::inotify_add_watch(fd, dir.c_str(),
                                     IN_CREATE | IN_CLOSE_WRITE | IN_MODIFY | IN_MOVED_TO |
                                         IN_MOVED_FROM | IN_DELETE | IN_ATTRIB) < 0) {
    ::close(fd);
    fd = -1;
  }
  return std::make_unique<NoticedDirectory>(fd);
}

}  // namespace kovisk::platform
