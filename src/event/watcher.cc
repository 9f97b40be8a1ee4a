#include "event/watcher.h"

#include <utility>

#include "platform/errors/failure.h"

namespace kovisk::event {

namespace {

// As much of the file as tells what it holds: a request is shorter, and a taken file or an
// answer says so in its first lines.
constexpr size_t kHead = 4 * kLongestRequest;

std::string Head(platform::RecordFile& file) {
  std::string bytes(kHead, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const size_t read = file.ReadAt(got, bytes.data() + got, bytes.size() - got);
    if (read == 0) break;
    got += read;
  }
  bytes.resize(got);
  return bytes;
}

// Whether the text holds nothing but escape sequences ("\x1b[0m").
bool OnlySequences(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '\x1b' || i + 1 >= text.size() || text[i + 1] != '[') return false;
    i += 2;
    while (i < text.size() && !(text[i] >= 0x40 && text[i] <= 0x7E)) ++i;
    if (i == text.size()) return false;
    ++i;
  }
  return true;
}

// A run's standard output or error as lines of a DOS screen: every line end CR LF, the last
// line ended too. Sequences after the last line end (the console putting its colours back)
// go before it, so that they make no line of their own.
std::string DosLines(std::string_view text) {
  if (const size_t last = text.rfind('\n'); last != std::string_view::npos &&
                                            last + 1 < text.size() &&
                                            OnlySequences(text.substr(last + 1))) {
    const size_t end = last > 0 && text[last - 1] == '\r' ? last - 1 : last;
    return DosLines(std::string(text.substr(0, end)) + std::string(text.substr(last + 1)) + "\n");
  }
  std::string lines;
  lines.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      lines += "\r\n";
      continue;
    }
    lines += text[i];
  }
  if (!lines.empty() && !lines.ends_with("\r\n")) lines += "\r\n";
  return lines;
}

// The DOS text that names a directory itself, the root of a drive too: "C:\." and "C:\GT\.".
std::string DirectoryText(std::string_view dir) {
  std::string text(dir);
  if (text.back() != '\\' && text.back() != '/') text += '\\';
  return text + ".";
}

}  // namespace

Watcher::Watcher(WatcherSettings settings, WatcherServices& services)
    : settings_(std::move(settings)),
      services_(services),
      path_(settings_.home_directory + std::string(kHandoffFileName)) {}

std::string Watcher::Words(const platform::Failure& failure) const {
  if (services_.words) return services_.words(failure);
  return std::string(platform::FailureMessage(failure.code()));
}

void Watcher::Say(bool failure, const std::string& text) {
  services_.errors.Emit("kovisk: " + text + "\n");
  if (services_.log) services_.log(failure, text);
}

void Watcher::SayOnce(const std::string& id, const std::string& text) {
  if (!said_.insert(id + "\n" + text).second) return;
  Say(true, text);
}

std::string Watcher::Describe(const Request& request) const {
  // What a request that cannot be read says of itself is not worth repeating.
  if (request.dir.empty()) return "the request " + request.id;
  // The text as far as a line of standard error shows it.
  constexpr size_t kShown = 60;
  const std::string text =
      request.arg.size() > kShown ? request.arg.substr(0, kShown) + "..." : request.arg;
  return "the request " + request.id + " (DIR " + request.dir + ", text \"" + text + "\")";
}

void Watcher::Rewrite(platform::RecordFile& file, const std::string& text) {
  // In place, so that the DOS side, which made the file, finds it by its name again.
  file.WriteAt(0, text);
  file.Truncate(text.size());
}

void Watcher::Refuse(platform::RecordFile& file, const Request& request, const std::string& why) {
  Rewrite(file,
          AnswerText(request.id, DosLines("kovisk --watch: " + why), settings_.exit_status, false));
  Say(true, "answered " + Describe(request) + " without a run: " + why);
}

void Watcher::Look() {
  // Looked at for reading only: a file closed after writing is a change the watch would wake
  // for again.
  std::unique_ptr<platform::RecordFile> file = services_.fs.OpenRecordFile(
      path_, platform::RecordAccess::kRead, platform::IfRecordFileMissing::kReturnNull);
  if (!file) return;
  HandoffFile seen = ReadHandoffFile(Head(*file));
  switch (seen.state) {
    case FileState::kUnfinished:
    case FileState::kAnswered:
      // The DOS side is writing its request, or has its answer still to read.
      return;
    case FileState::kOther:
      SayOnce("", path_ + " holds no request of the host's event: left as it is");
      return;
    case FileState::kNoId:
      SayOnce("", path_ + " holds a request without a readable ID line: left as it is");
      return;
    default:
      break;
  }
  std::unique_ptr<platform::FileLock> lock;
  try {
    lock = services_.fs.LockExclusive(path_, std::chrono::milliseconds(0), services_.stop);
  } catch (const platform::Failure& failure) {
    // The DOS side deleted its file since the look: there is nothing to answer.
    if (failure.code() == static_cast<int>(platform::FailureCode::kFileNotFound)) return;
    throw;
  }
  if (!lock) {
    SayOnce(seen.request.id, Describe(seen.request) + " is left: another kovisk --watch " +
                                 (seen.state == FileState::kTaken ? "runs it" : "answers it"));
    return;
  }
  // What the file holds now that no other watcher can take it.
  file = services_.fs.OpenRecordFile(path_, platform::RecordAccess::kReadWriteOrLess,
                                     platform::IfRecordFileMissing::kReturnNull);
  if (!file) return;
  file->CheckWritable();
  seen = ReadHandoffFile(Head(*file));
  const Request& request = seen.request;
  if (seen.state == FileState::kTaken) {
    Refuse(*file, request,
           "the kovisk --watch that took this run ended before it answered (it was stopped, or "
           "the machine went down); the next run answers what that run left");
    return;
  }
  if (seen.state != FileState::kRequest && seen.state != FileState::kMalformed &&
      seen.state != FileState::kTooLong) {
    return;
  }
  if (request.wait_seconds > 0) {
    const int64_t age = services_.seconds_now() - file->Stamp().changed_seconds;
    if (age > request.wait_seconds) {
      SayOnce(request.id, Describe(request) + " is left: it is " + std::to_string(age) +
                              " seconds old, older than its WAIT of " +
                              std::to_string(request.wait_seconds) +
                              " seconds, so the host's event has given up on it");
      return;
    }
  }
  if (seen.state == FileState::kTooLong) {
    Refuse(*file, request,
           "the request holds more than " + std::to_string(kLongestRequest) +
               " bytes before its GO line");
    return;
  }
  if (seen.state == FileState::kMalformed) {
    Refuse(*file, request, "the request cannot be read: " + seen.problem);
    return;
  }
  Answer(*file, request);
}

void Watcher::Answer(platform::RecordFile& file, const Request& request) {
  std::string working_directory;
  try {
    working_directory = services_.fs.CanonicalName(DirectoryText(request.dir));
  } catch (const platform::Failure& failure) {
    Refuse(file, request,
           "its DIR " + request.dir + " names no directory of a mapped drive (" + Words(failure) +
               ")");
    return;
  }
  Rewrite(file, TakenText(request));
  // The DOS side may have given the request up meanwhile, and another taken its place.
  if (!file.StillNamed()) return;
  Say(false, "took " + Describe(request));

  platform::ChildRun run{settings_.program, settings_.run_options, working_directory};
  run.arguments.insert(run.arguments.end(), {"--event", request.dir, "--exit-status", "--"});
  if (!request.arg.empty()) run.arguments.push_back(request.arg);
  const platform::ChildEnd end = services_.children.Run(
      run,
      [&file] {
        // Alive: the DOS side of another request does not take the file for a left-over.
        try {
          file.Touch();
        } catch (const platform::Failure&) {
        }
      },
      services_.stop);

  const bool done = end.started && end.status == 0 && end.signal == 0;
  std::string lines = DosLines(end.output);
  const platform::CodePage& code_page =
      settings_.code_page ? *settings_.code_page : platform::CodePage::Cp437();
  lines += DosLines(code_page.FromUtf8(end.errors));
  if (!end.started) {
    lines += DosLines("kovisk --watch: the run could not be started: " + end.problem);
  } else if (end.signal != 0) {
    lines += DosLines(
        "kovisk --watch: the run was stopped by a signal; the requests left wait for the next "
        "run");
  }
  // Only into the file that still holds this request.
  const HandoffFile now = ReadHandoffFile(Head(file));
  if (!file.StillNamed() || now.state != FileState::kTaken || now.request.id != request.id) {
    Say(true, "the answer to " + Describe(request) + " is not written: " + path_ +
                  " no longer holds the request");
    return;
  }
  Rewrite(file, AnswerText(request.id, lines, settings_.exit_status && !done ? 1 : 0, done));
  Say(!done, "answered " + Describe(request) + ": " + (done ? "DONE" : "FAILED"));
}

int Watcher::Run() {
  std::string host_path;
  try {
    host_path = services_.fs.CanonicalName(path_);
  } catch (const platform::Failure& failure) {
    Say(true, "cannot watch " + path_ + ": " + Words(failure));
    return 1;
  }
  const size_t separator = host_path.find_last_of("/\\");
  const std::string directory =
      separator == std::string::npos ? "." : host_path.substr(0, separator == 0 ? 1 : separator);
  Say(false, "watching " + path_ + " (host path " + host_path + ") for the host's event");
  std::unique_ptr<platform::DirectoryWatch> watch = services_.watch(directory);
  const auto stopped = [&] { return services_.stop && services_.stop->Requested(); };
  while (!stopped()) {
    try {
      Look();
      // A failure said before is said again should it come back after a good look.
      said_.erase(failure_said_);
    } catch (const platform::Failure& failure) {
      failure_said_ = "\ncannot answer through " + path_ + ": " + Words(failure);
      if (said_.insert(failure_said_).second) Say(true, failure_said_.substr(1));
    }
    if (stopped()) break;
    watch->WaitForChange(std::chrono::seconds(1), services_.stop);
  }
  return 0;
}

}  // namespace kovisk::event
