// Starts several real kovisk runs at the same moment on one sample host of each version, many
// times over: one run at a time holds the message base, so the tree afterwards is the tree of
// one clean run and every request is answered exactly once among them.
//
// KOVISK_CONCURRENCY_ROUNDS=N runs N rounds for each version in place of the usual number.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/disk_files.h"
#include "testing/host_tree.h"
#include "testing/process.h"

namespace kovisk::test_support {
namespace {

namespace fs = std::filesystem;

constexpr int kRunsAtOnce = 4;
constexpr int kRounds = 25;

// How often each message number stands in a request line "  (Msg # N)" of the output.
void CountAnswers(const std::string& output, std::map<std::string, int>& answers) {
  const std::string mark = "  (Msg # ";
  for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1)) {
    size_t start = at + mark.size();
    ++answers[output.substr(start, output.find(')', start) - start)];
  }
}

class ConcurrentRuns : public ::testing::TestWithParam<int> {
 public:
  void SetUp() override {
    root_ = NewTemporaryDirectory("kovisk-concurrent");
    drive_ = root_ / "c";
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  fs::path root_;
  fs::path drive_;
};

TEST_P(ConcurrentRuns, TreeOfOneCleanRunAndEachRequestAnsweredOnce) {
  const char* rounds_text = std::getenv("KOVISK_CONCURRENCY_ROUNDS");
  const int rounds = rounds_text != nullptr ? std::atoi(rounds_text) : kRounds;

  ProcessSpec spec;
  spec.program = KOVISK_BINARY;
  spec.environment = KoviskEnvironment(drive_);
  spec.working_directory = drive_.string();
  spec.output = Output::kFile;

  BuildSampleHost(drive_, {"--version", std::to_string(GetParam())});
  const Tree initial = ReadTree(drive_);
  spec.output_file = (root_ / "clean.txt").string();
  ProcessResult clean = RunProcess(spec);
  ASSERT_EQ(clean.status, 0) << clean.output;
  const Tree answered = ReadTree(drive_);
  std::map<std::string, int> expected_answers;
  CountAnswers(clean.output, expected_answers);
  ASSERT_FALSE(expected_answers.empty());

  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    WriteTree(drive_, initial);
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<StartedProcess> runs;
    spec.start_gate = gate[0];
    for (int i = 0; i < kRunsAtOnce; ++i) {
      spec.output_file = (root_ / ("run" + std::to_string(i) + ".txt")).string();
      runs.push_back(StartProcess(spec));
    }
    spec.start_gate = -1;
    close(gate[0]);
    close(gate[1]);  // lets every run go at once

    std::map<std::string, int> answers;
    for (StartedProcess& run : runs) {
      ProcessResult end = WaitProcess(std::move(run));
      EXPECT_EQ(end.status, 0) << DescribeEnd(end) << "\n" << end.output;
      EXPECT_TRUE(end.output.ends_with("  DONE\n")) << end.output;
      CountAnswers(end.output, answers);
    }
    EXPECT_EQ(answers, expected_answers);
    EXPECT_EQ(TreeDifference(answered, ReadTree(drive_)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(HostVersions, ConcurrentRuns, ::testing::Values(15, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "V" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kovisk::test_support
