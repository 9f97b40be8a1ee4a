#ifndef KOVISK_TESTING_HOST_TREE_H_
#define KOVISK_TESTING_HOST_TREE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testing/disk_files.h"
#include "testing/process.h"
#include "testing/test_support.h"

// Host trees on the real disk that the end-to-end tests of every system run the built
// programs on.
namespace kovisk::test_support {

namespace fs = std::filesystem;

// The time of every test run, 2026-12-23 13:05:07 UTC, as SOURCE_DATE_EPOCH gives it.
inline constexpr const char* kEpoch = "1798031107";

// The environment of a kovisk run on a host laid out as drive C: in `drive`: GTPATH C:\GT,
// the drive mapped, the time of the test runs in UTC.
std::vector<std::string> KoviskEnvironment(const fs::path& drive);

// Lays out the sample host of the given version (15 or 16) as drive C: in `drive`, built for
// the date of the test runs.
void BuildSampleHost(const fs::path& drive, int version);

inline void WriteFile(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string NodelistFileLine(std::string_view address, std::string_view bbs,
                                    std::string_view sysop) {
  return NodelistLine(address, bbs, sysop) + "\r\n";
}

using Result = ProcessResult;

class HostTree : public ::testing::Test {
 public:
  HostTree() {
    root_ = NewTemporaryDirectory("kovisk-e2e");
    drive_ = root_ / "c";
    LayOut();
  }
  ~HostTree() override { fs::remove_all(root_); }

  // A small version-15 host with one request, as drive C:.
  void LayOut() {
    // Lower-case names on disk: the program's capital DOS names find them.
    WriteFile(drive_ / "gt/mm/mm.cnf", "name=demo\r\ngc=15\r\n");
    WriteFile(drive_ / "gt/gtmdir.bbs", "1 C:\\GT\\FILES\\ Files\r\n3 ~C:\\GT\\NETMAIL\\ Mail\r\n");
    WriteFile(drive_ / "gt/schedule.bbs", "NET=370\r\nNODE=500\r\n");
    WriteFile(drive_ / "gt/nodelist.bbs",
              NodelistFileLine("370/500", "Demo BBS", "Own Sysop") +
                  NodelistFileLine("370/5", "Alpha", "Ann \x1b[31mSmith"));
    WriteFile(drive_ / "gt/routing.bbs",
              "MESSAGE DISTRIBUTION\r\nE01/001 -> 370/5, First\r\nEND\r\n"
              "BAG CONSOLIDATION\r\n370/005 F\r\n");
    WriteFile(drive_ / "MAILOUT/GCONSOL.CTL", std::string("\x72\x01\x05\x00\x01\x00\x01\x00"
                                                          "\x64\x01",
                                                          10));
    WriteFile(drive_ / "gt/netmail/message.ctl",
              MessageRecord(2, "Hello", 370, 5) + MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
    fs::create_directories(drive_ / "gt/netmail/gtmsgs");
    WriteFile(drive_ / "gt/netmail/gtmsgs/00003.msg", "old text\r\n");
    environment_ = {{"GTPATH", "C:\\GT"},
                    {"KOVISK_DRIVE_C", drive_.string()},
                    {"SOURCE_DATE_EPOCH", kEpoch},
                    {"TZ", "UTC"}};
  }

  std::vector<std::string> EnvironmentStrings() const {
    std::vector<std::string> strings;
    for (const auto& [name, value] : environment_) strings.push_back(name + "=" + value);
    return strings;
  }

  // Runs kovisk in `working_directory_` (the drive's root unless a test sets it) with stdout on
  // a pipe and stderr apart, or both on a terminal. `watch` sees the output so far each time
  // more arrives. Console line ends come back as "\n".
  Result Run(std::vector<std::string> arguments = {}, bool on_terminal = false,
             const std::function<void(const RunningProcess&, const std::string&)>& watch = {}) {
    ProcessSpec spec;
    spec.program = KOVISK_BINARY;
    spec.arguments = std::move(arguments);
    spec.environment = EnvironmentStrings();
    spec.working_directory = (working_directory_.empty() ? drive_ : working_directory_).string();
    spec.output = on_terminal ? Output::kTerminal : Output::kPipe;
    spec.errors = on_terminal ? Errors::kWithOutput : Errors::kApart;
    spec.watch = watch;
    Result result = RunProcess(spec);
    result.output = WithNewlines(std::move(result.output));
    result.errors = WithNewlines(std::move(result.errors));
    return result;
  }

  // Every file of the tree with its bytes, by its path with "/" between names.
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (entry.is_regular_file()) files[entry.path().generic_string()] = ReadFile(entry.path());
    }
    return files;
  }

  fs::path root_;
  fs::path drive_;
  fs::path working_directory_;
  std::map<std::string, std::string> environment_;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_HOST_TREE_H_
