// A whole run over a host tree held in memory. The input is a small host:
//
//   GTPATH value            (first line; no line means GTPATH is not set)
//   argument                (each further line up to the first file is one argument)
//   \n==> C:\GT\MM\MM.CNF   (each file: the separator, its DOS path, a line feed, its bytes)
//   gc=16 ...
//
// A path that ends in "\" is a directory. The run must end normally whatever the tree holds;
// a dry run or a report changes no file, no run loses a file, and a run changes only the
// netmail base: the answered requests' records (recipient and subject) and message texts.
// KOVISK_FUZZ_SHOW=1 in the environment shows each run's console on standard error.

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/memory_file_system.h"
#include "report/message_header.h"

namespace {

constexpr std::string_view kSeparator = "\n==> ";
constexpr size_t kMaxFiles = 64;
constexpr size_t kMaxArguments = 4;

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kovisk;
  std::string_view input = fuzz::AsText(data, size);
  size_t cut = input.find(kSeparator);
  std::string_view preamble = input.substr(0, cut);
  input = cut == std::string_view::npos ? std::string_view() : input.substr(cut);

  platform::MapEnvironment environment;
  std::vector<std::string> arguments;
  bool first = true;
  while (!preamble.empty()) {
    size_t end = preamble.find('\n');
    std::string_view line = preamble.substr(0, end);
    preamble = end == std::string_view::npos ? std::string_view() : preamble.substr(end + 1);
    if (first) {
      environment.Set("GTPATH", std::string(line));
      first = false;
    } else if (arguments.size() < kMaxArguments) {
      arguments.emplace_back(line);
    }
  }

  platform::MemoryFileSystem fs;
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
  platform::CapturingTerminal terminal;
  platform::FixedClock clock(platform::LocalTime{1991, 3, 5, 4, 0, 0, 0});
  const int status = app::Main(arguments, terminal, environment, clock, fs);
  if (std::getenv("KOVISK_FUZZ_SHOW"))
    std::fwrite(terminal.text().data(), 1, terminal.text().size(), stderr);
  fuzz::Check(status == 0, "every run ends with status 0");

  const std::map<std::string, std::string> after = fs.Files();
  const bool preview =
      !arguments.empty() && (arguments[0] == "--dry-run" || arguments[0] == "--report");
  if (preview) fuzz::Check(after == before, "a dry run or a report changes no file");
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
  return 0;
}
