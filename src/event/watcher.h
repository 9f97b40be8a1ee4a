#ifndef KOVISK_EVENT_WATCHER_H_
#define KOVISK_EVENT_WATCHER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "event/handoff_file.h"
#include "platform/console/code_page.h"
#include "platform/console/console.h"
#include "platform/errors/failure.h"
#include "platform/files/file_system.h"
#include "platform/system/child_process.h"
#include "platform/system/directory_watch.h"
#include "platform/system/signals.h"

namespace kovisk::event {

// What the watcher reaches the outside world through.
struct WatcherServices {
  platform::FileSystem& fs;  // the host's files, through the drive mapping
  platform::ChildProcesses& children;
  // Watches the host directory the hand-off file lies in.
  std::function<std::unique_ptr<platform::DirectoryWatch>(const std::string& host_dir)> watch;
  // The system's time as files carry it, in seconds since 1970.
  std::function<int64_t()> seconds_now;
  // The watcher's own lines: when it starts, and each request answered or left.
  platform::ErrorOutput& errors;
  // The same lines for the log, with whether each tells of a failure; may be empty.
  std::function<void(bool failure, std::string_view text)> log;
  // Asked between looks, and passed on to a run that is under way; may be null.
  const platform::StopRequest* stop = nullptr;
  // A failure in words for the sysop: what failed, with the system's words, and what to do.
  std::function<std::string(const platform::Failure&)> words = {};
};

// How the watcher runs.
struct WatcherSettings {
  // The host's home directory as DOS text, ending in "\": the hand-off file lies in it.
  std::string home_directory;
  // The host path of the program each run is, and the options it gets before its own (the
  // watcher's --log, --dosbox-conf and --codepage).
  std::string program;
  std::vector<std::string> run_options;
  // Whether a run that FAILED ends with errorlevel 1 (the watcher's --exit-status).
  bool exit_status = false;
  // The code page of the host, which the runs' standard-error lines are turned back into.
  const platform::CodePage* code_page = nullptr;
};

// Answers the requests of the host's event program in home_directory + "KOVISK.RUN" (see
// handoff_file.h):
// - a whole request is taken (the file rewritten as taken, under a lock on it, so that two
//   watchers answer it once), then answered with one run: a child process of `program` with
//   the run options, "--event DIR --exit-status --" and the request's text; while it runs the
//   file's time is set to the present each second. Its console and standard-error lines and
//   the END line are written over the file while it still holds the request. A run that failed
//   (its exit status not 0, or a signal) is FAILED.
// - a request older than its WAIT, one without a readable ID, and one another watcher holds
//   are left, and said once;
// - a malformed request, one over kLongestRequest bytes, one whose DIR is no directory of a
//   mapped drive, and one taken by a watcher that ended before it answered are answered at once
//   with a line that says so, FAILED.
class Watcher {
 public:
  Watcher(WatcherSettings settings, WatcherServices& services);

  // The DOS text of the hand-off file.
  const std::string& path() const { return path_; }

  // Looks at the file once and does what it calls for.
  void Look();

  // Says that the watcher starts, then looks at the file whenever its directory changes, and
  // at least once a second, until `stop` asks to stop. Returns 0; 1, after saying why, when
  // the home directory cannot be found.
  int Run();

 private:
  void Say(bool failure, const std::string& text);
  // Says `text` of the request `id` once for each reason.
  void SayOnce(const std::string& id, const std::string& text);
  // Takes and answers the whole request in the file, which the caller holds the lock of.
  void Answer(platform::RecordFile& file, const Request& request);
  // Answers the request at once, FAILED, with `why`.
  void Refuse(platform::RecordFile& file, const Request& request, const std::string& why);
  // Writes `text` over the whole file.
  void Rewrite(platform::RecordFile& file, const std::string& text);
  std::string Describe(const Request& request) const;
  std::string Words(const platform::Failure& failure) const;

  WatcherSettings settings_;
  WatcherServices& services_;
  std::string path_;
  std::set<std::string> said_;
  // The last failure of a look, as said_ keeps it.
  std::string failure_said_;
};

}  // namespace kovisk::event

#endif  // KOVISK_EVENT_WATCHER_H_
