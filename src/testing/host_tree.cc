/*
 * Gives end-to-end tests a small host on the real disk and runs the built program on it. The
 * HostTree constructor makes a temporary root and calls LayOut, which writes the files under
 * drive_ and sets environment_; Run then starts the program with that environment and returns its
 * result. The destructor removes the whole root, with whatever the runs left there.
 */
#include "testing/host_tree.h"

#include <stdexcept>

namespace kovisk::test_support {

namespace {

// The time of every test run, 2026-12-23 13:05:07 UTC, as SOURCE_DATE_EPOCH gives it, and
// its date as the sample host's builder takes it.
constexpr const char* kEpoch = "1798031107";
constexpr const char* kSampleDate = "12-23-2026";

}  // namespace

EnvironmentVariables KoviskEnvironment(const fs::path& drive) {
  return {{"GTPATH", "C:\\GT"},
          {"KOVISK_DRIVE_C", drive.string()},
          {"SOURCE_DATE_EPOCH", kEpoch},
          {"TZ", "UTC"}};
}

void BuildSampleHost(const fs::path& drive, const std::vector<std::string>& options) {
  ProcessSpec spec;
  spec.program = KOVISK_SAMPLE_HOST_BINARY;
  spec.arguments = {"build", drive.string(), "--date", kSampleDate};
  // The caller's options follow the fixed arguments, so they can add to the build but not come
  // before its command and drive.
  spec.arguments.insert(spec.arguments.end(), options.begin(), options.end());
  ProcessResult built = RunProcess(spec);
  if (built.status != 0) {
    throw std::runtime_error("kovisk-sample-host: " + DescribeEnd(built) + "\n" + built.output);
  }
}

HostTree::HostTree() {
  root_ = NewTemporaryDirectory("kovisk-e2e");
  // Must be set before LayOut, which writes each file below it.
  drive_ = root_ / "c";
  LayOut();
}

HostTree::~HostTree() { fs::remove_all(root_); }

void HostTree::LayOut() {
  // Lower-case names on disk: the program's capital DOS names find them.
  WriteFile(drive_ / "gt/mm/mm.cnf", "name=demo\r\ngc=15\r\n");
  WriteFile(drive_ / "gt/gtmdir.bbs", "1 C:\\GT\\FILES\\ Files\r\n3 ~C:\\GT\\NETMAIL\\ Mail\r\n");
  WriteFile(drive_ / "gt/schedule.bbs", "NET=370\r\nNODE=500\r\n");
  // Node 370/5 also stands in the routing file and in the message records, so these entries must
  // change together.
  WriteFile(drive_ / "gt/nodelist.bbs",
            NodelistFileLine("370/500", "Demo BBS", "Own Sysop") +
                NodelistFileLine("370/5", "Alpha", "Ann \x1b[31mSmith"));
  WriteFile(drive_ / "gt/routing.bbs",
            "MESSAGE DISTRIBUTION\r\nE01/001 -> 370/5, First\r\nEND\r\n"
            "BAG CONSOLIDATION\r\n370/005 F\r\n");
  // The length is given because the bytes include zeros; without it the string would end at the
  // first one, after 3 bytes.
  WriteFile(drive_ / "MAILOUT/GCONSOL.CTL", std::string("\x72\x01\x05\x00\x01\x00\x01\x00"
                                                        "\x64\x01",
                                                        10));
  WriteFile(drive_ / "gt/netmail/message.ctl",
            MessageRecord(2, "Hello", 370, 5) + MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
  fs::create_directories(drive_ / "gt/netmail/gtmsgs");
  WriteFile(drive_ / "gt/netmail/gtmsgs/00003.msg", "old text\r\n");
  // Replaces the whole set, so variables a test changed before calling LayOut again are lost.
  environment_ = KoviskEnvironment(drive_);
}

Result HostTree::Run(std::vector<std::string> arguments, bool on_terminal,
                     const std::function<void(const RunningProcess&, const std::string&)>& watch) {
  ProcessSpec spec;
  spec.program = KOVISK_BINARY;
  spec.arguments = std::move(arguments);
  spec.environment = environment_;
  spec.working_directory = (working_directory_.empty() ? drive_ : working_directory_).string();
  spec.output = on_terminal ? Output::kTerminal : Output::kPipe;
  spec.errors = on_terminal ? Errors::kWithOutput : Errors::kApart;
  spec.watch = watch;
  Result result = RunProcess(spec);
  // Done after the run has ended, so `watch` gets the text before this conversion.
  result.output = WithNewlines(std::move(result.output));
  result.errors = WithNewlines(std::move(result.errors));
  return result;
}

}  // namespace kovisk::test_support
