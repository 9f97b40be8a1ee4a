// A whole run over a host tree held in memory. The input is a small host:
//
//   GTPATH value            (first line; no line means GTPATH is not set)
//   argument                (each further line up to the first file is one argument)
//   \n==> C:\GT\MM\MM.CNF   (each file: the separator, its DOS path, a line feed, its bytes)
//   gc=16 ...
//
// A line "!tty" among the arguments makes the console a terminal (colours, the key wait), and a
// line "!CALL N CODE" makes the nth call of a kind fail (see ParseFault).
//
// A path that ends in "\" is a directory. The run must end normally whatever the tree holds;
// a dry run, a report or an overview changes no file, no run loses a file, and a run changes
// only the netmail base: the answered requests' records (recipient and subject) and message
// texts. An overview's page is kept in memory.
// KOVISK_FUZZ_SHOW=1 in the environment shows each run's console on standard error.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "fuzz/fuzz_support.h"
#include "platform/console/console.h"
#include "platform/system/clock.h"
#include "platform/system/environment.h"
#include "report/message_header.h"
#include "testing/capturing_output.h"
#include "testing/faulty_file_system.h"
#include "testing/fixed_clock.h"
#include "testing/map_environment.h"
#include "testing/memory_file_system.h"
#include "testing/memory_user_files.h"

namespace {

constexpr std::string_view kSeparator = "\n==> ";
constexpr size_t kMaxFiles = 64;
constexpr size_t kMaxArguments = 4;
constexpr size_t kMaxFaults = 4;

// A failure to inject: the nth call of one kind fails with one of the codes a disk gives.
struct Fault {
  kovisk::test_support::FileCall call;
  int n;
  kovisk::platform::FailureCode code;
};

// Reads "CALL N CODE": three numbers, the call's place in FileCall, the count from 1, and the
// place of the code in a short list of disk failures.
std::optional<Fault> ParseFault(std::string_view text) {
  using kovisk::platform::FailureCode;
  constexpr FailureCode kCodes[] = {FailureCode::kDiskFull, FailureCode::kDeviceIoError,
                                    FailureCode::kPermissionDenied,
                                    FailureCode::kPathFileAccessError, FailureCode::kDiskNotReady};
  int numbers[3] = {0, 0, 0};
  for (int& number : numbers) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc()) return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
  }
  const int last_call = static_cast<int>(kovisk::test_support::FileCall::kRecordWrite);
  if (numbers[0] < 0 || numbers[0] > last_call || numbers[1] < 1 || numbers[2] < 0 ||
      numbers[2] >= static_cast<int>(std::size(kCodes))) {
    return std::nullopt;
  }
  return Fault{static_cast<kovisk::test_support::FileCall>(numbers[0]), numbers[1],
               kCodes[numbers[2]]};
}

// A run changes only the recipient and subject of the message base's records, and no record
// but a request.
void CheckMessageBase(const std::string& before, const std::string& after) {
  using kovisk::report::MessageHeaderRecord;
  kovisk::fuzz::Check(after.size() == before.size(), "the message base keeps its length");
  constexpr size_t kFirst = MessageHeaderRecord::kToNameOffset;
  constexpr size_t kEnd =
      MessageHeaderRecord::kSubjectOffset + MessageHeaderRecord::kTextFieldLength;
  for (size_t offset = 0; offset < before.size(); offset += MessageHeaderRecord::kSize) {
    std::string_view old_record =
        std::string_view(before).substr(offset, MessageHeaderRecord::kSize);
    std::string_view new_record =
        std::string_view(after).substr(offset, MessageHeaderRecord::kSize);
    if (old_record == new_record) continue;
    kovisk::fuzz::Check(old_record.size() == MessageHeaderRecord::kSize &&
                            MessageHeaderRecord(std::string(old_record)).IsRequest(),
                        "only a request's record is written");
    kovisk::fuzz::Check(old_record.substr(0, kFirst) == new_record.substr(0, kFirst) &&
                            old_record.substr(kEnd) == new_record.substr(kEnd),
                        "an answer changes only the recipient and the subject");
  }
}

// Console lines that begin with `head`, or end with `tail`. A host text never holds a line end
// (the console shows control bytes as glyphs), so a Sysop name can forge neither.
size_t LinesWith(std::string_view text, std::string_view head, std::string_view tail = {}) {
  size_t count = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.starts_with(head) && line.ends_with(tail)) ++count;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  std::string_view input = fuzz::AsText(data, size);
  size_t cut = input.find(kSeparator);
  std::string_view preamble = input.substr(0, cut);
  input = cut == std::string_view::npos ? std::string_view() : input.substr(cut);

  test_support::MapEnvironment environment;
  std::vector<std::string> arguments;
  std::vector<Fault> faults;
  bool interactive = false;
  bool first = true;
  while (!preamble.empty()) {
    size_t end = preamble.find('\n');
    std::string_view line = preamble.substr(0, end);
    preamble = end == std::string_view::npos ? std::string_view() : preamble.substr(end + 1);
    if (first) {
      environment.Set("GTPATH", std::string(line));
      first = false;
    } else if (line == "!tty") {
      interactive = true;
    } else if (line.starts_with("!") && faults.size() < kMaxFaults) {
      if (std::optional<Fault> fault = ParseFault(line.substr(1))) faults.push_back(*fault);
    } else if (arguments.size() < kMaxArguments) {
      arguments.emplace_back(line);
    }
  }

  test_support::MemoryFileSystem fs;
  for (size_t files = 0; !input.empty() && files < kMaxFiles; ++files) {
    input.remove_prefix(kSeparator.size());
    size_t next = input.find(kSeparator);
    std::string_view file = input.substr(0, next);
    input = next == std::string_view::npos ? std::string_view() : input.substr(next);
    auto [path, content] = fuzz::SplitFirstLine(file);
    if (path.empty()) continue;
    if (path.back() == '\\') {
      fs.AddDirectory(path);
    } else {
      fs.AddFile(path, std::string(content));
    }
  }

  const std::map<std::string, std::string> before = fs.Files();
  test_support::FaultyFileSystem faulty(fs);
  for (const Fault& fault : faults) faulty.FailNth(fault.call, fault.n, fault.code);
  test_support::CapturingTerminal terminal(interactive);
  test_support::FixedClock clock(platform::LocalTime{1991, 3, 5, 4, 0, 0, 0});
  test_support::CapturingErrorOutput errors;
  // The user's files (a page, a log, a DOSBox configuration) stay in memory: the fuzzer reads
  // and writes nothing of its own system.
  test_support::MemoryUserFiles user_files;
  const int status = app::Main(arguments, {terminal, errors, environment, clock, user_files,
                                           app::OneHostTree(faulty), 0, nullptr});
  if (std::getenv("KOVISK_FUZZ_SHOW"))
    std::fwrite(terminal.text().data(), 1, terminal.text().size(), stderr);
  const std::map<std::string, std::string> after = fs.Files();
  // A command line kovisk cannot take is no run: status 2, nothing read or written. With
  // --exit-status a run that did not come to "  DONE" may end with 1.
  const bool exit_status =
      std::find(arguments.begin(), arguments.end(), "--exit-status") != arguments.end();
  // The watcher is no run: one that cannot start (here it has no program to start runs with)
  // ends with 1, so that a service manager sees it fail.
  const bool watch = std::find(arguments.begin(), arguments.end(), "--watch") != arguments.end();
  fuzz::Check(status == 0 || (status == 2 && after == before && terminal.text().empty()) ||
                  (status == 1 && exit_status && !terminal.text().ends_with("  DONE\n")) ||
                  (status == 1 && watch && after == before),
              "every run ends with status 0, or 1 with --exit-status or a watcher that cannot "
              "start");

  // Wherever it stands among the options (--quiet --dry-run, --exit-status --report=370/5).
  const bool preview = std::any_of(arguments.begin(), arguments.end(), [](const std::string& a) {
    return a == "--dry-run" || a.starts_with("--report") || a == "--overview";
  });
  if (preview) fuzz::Check(after == before, "a dry run, a report or an overview changes no file");
  for (const auto& [name, content] : before) {
    if (name.ends_with("\\TEMP.BAK")) continue;
    auto found = after.find(name);
    fuzz::Check(found != after.end(), "a run loses no file");
    if (name.ends_with("\\MESSAGE.CTL")) {
      CheckMessageBase(content, found->second);
    } else if (name.find("\\GTMSGS\\") == std::string::npos) {
      fuzz::Check(found->second == content, "a run changes no host file but the netmail base");
    }
  }

  // A run that answered every request it could leaves none: the next run changes nothing.
  const bool done = terminal.text().ends_with("  DONE\n");
  if (done && !preview && faults.empty()) {
    test_support::CapturingTerminal again;
    test_support::CapturingErrorOutput again_errors;
    app::Main(arguments, {again, again_errors, environment, clock, user_files, app::OneHostTree(fs),
                          0, nullptr});
    // Only the requests left as they stand come up again.
    fuzz::Check(LinesWith(again.text(), "      Net/Node: ") ==
                    LinesWith(terminal.text(), "", ") -- not answered: bad message number"),
                "a reply is not answered again");
    fuzz::Check(fs.Files() == after, "a run with nothing to answer changes nothing");
  }
  return 0;
}
