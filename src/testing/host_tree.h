#ifndef KOVISK_TESTING_HOST_TREE_H_
#define KOVISK_TESTING_HOST_TREE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/disk_files.h"
#include "testing/process.h"
#include "testing/test_support.h"

// Host trees on the real disk that the end-to-end tests of every system run the built
// programs on.
namespace kovisk::test_support {

namespace fs = std::filesystem;

// The environment of a kovisk run on a host laid out as drive C: in `drive`: GTPATH C:\GT,
// the drive mapped, and the time of every test run, 2026-12-23 13:05:07 UTC.
EnvironmentVariables KoviskEnvironment(const fs::path& drive);

// Lays out a sample host as drive C: in `drive`, built for the date of the test runs with the
// builder's `options` besides (such as "--version", "15"); fails unless the builder does it.
void BuildSampleHost(const fs::path& drive, const std::vector<std::string>& options);

using Result = ProcessResult;

// A small version-15 host with one request, as drive C: in a fresh temporary directory that
// goes again when the test ends.
class HostTree : public ::testing::Test {
 public:
  HostTree();
  ~HostTree() override;

  // Lays the host out in `drive_`, over whatever is there, and sets `environment_` for it.
  void LayOut();

  // Runs kovisk in `working_directory_` (the drive's root unless a test sets it) with stdout on
  // a pipe and stderr apart, or both on a terminal. `watch` sees the output so far each time
  // more arrives. Console line ends come back as "\n".
  Result Run(std::vector<std::string> arguments = {}, bool on_terminal = false,
             const std::function<void(const RunningProcess&, const std::string&)>& watch = {});

  fs::path root_;
  fs::path drive_;
  fs::path working_directory_;
  EnvironmentVariables environment_;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_HOST_TREE_H_
