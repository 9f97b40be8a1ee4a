/*
 * Runs LoadControlTable on files held in memory and compares the records returned, the console
 * text and the files left behind. File images are built from records with Encode, so the input
 * table is also the expected one and a load is a round trip through Decode. The fixture is made
 * anew for each test, but within one test the console text piles up.
 */
#include "echo/control_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/errors/failure.h"
#include "testing/capturing_output.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::echo {
namespace {

// Net, node, group and day vary at different rates, so a record lost, doubled or moved changes the
// table. The node wraps past 32767: record 65536 has node 0 again, like record 0, but its net is
// 65536 % 700 - 350 = 86 and not -350.
std::vector<ControlRecord> SampleRecords(size_t count) {
  std::vector<ControlRecord> records;
  for (size_t i = 0; i < count; ++i) {
    int n = static_cast<int>(i);
    records.push_back({static_cast<int16_t>(n % 700 - 350), static_cast<int16_t>(n),
                       static_cast<int16_t>(n % 100), static_cast<int16_t>(-n),
                       static_cast<int16_t>(i % 7 == 0 ? ControlRecord::kNoDay : 1000 + n)});
  }
  return records;
}

std::string FileOf(const std::vector<ControlRecord>& records, std::string_view trailing = "") {
  std::string bytes;
  for (const ControlRecord& record : records) bytes += record.Encode();
  bytes += trailing;
  return bytes;
}

class ControlTableTest : public ::testing::Test {
 protected:
  std::vector<ControlRecord> Load() { return LoadControlTable(fs_, console_); }

  test_support::MemoryFileSystem fs_;
  test_support::CapturingTerminal terminal_;
  platform::Console console_{terminal_, platform::Colours::kOff};
};

TEST_F(ControlTableTest, LoadsEveryWholeRecordAndIgnoresATrailingPiece) {
  const ControlRecord kEcho = {370, 12, 4, 1, 3650};
  const ControlRecord kNegative = {-1, -370, -32768, 32767, -5};  // signed fields load as they are
  // The count is the file size divided by 10, rounded down: the nine stray bytes alone give 0
  // records, and two records with five more bytes (25) give 2.
  struct Case {
    std::vector<ControlRecord> records;
    std::string trailing;
  } cases[] = {
      {{}, ""},
      {{}, "123456789"},
      {{kNegative}, ""},
      {{kEcho, kNegative}, "\xFF\xFF\xFF\xFF\xFF"},
  };
  for (const Case& c : cases) {
    const std::string file = FileOf(c.records, c.trailing);
    SCOPED_TRACE(testing::Message() << "file of " << file.size() << " bytes");
    fs_.AddFile(kControlFilePath, file);
    // The terminal keeps the text of the earlier cases, so only what is written from here on is
    // compared.
    const size_t before = terminal_.text().size();

    EXPECT_EQ(Load(), c.records);
    EXPECT_EQ(terminal_.text().substr(before),
              "  CONTROL = " + std::to_string(c.records.size()) + " entries\n");
    // The file is opened for writing where possible, yet a load must leave its bytes alone,
    // trailing piece included.
    EXPECT_EQ(fs_.Contents(kControlFilePath), file);
  }
}

TEST_F(ControlTableTest, LoadsALargeFileInFileOrder) {
  // 100,000 records and 7 stray bytes: more than a thousand times the host's own table.
  std::vector<ControlRecord> records = SampleRecords(100000);
  // 1,000,007 bytes hold 100,000 whole records, read as 15 chunks of 6400 and a last one of 4000,
  // so the joins between chunks are covered too.
  fs_.AddFile(kControlFilePath, FileOf(records, "1234567"));

  EXPECT_EQ(Load(), records);
  EXPECT_EQ(terminal_.text(), "  CONTROL = 100000 entries\n");
}

TEST_F(ControlTableTest, AMissingFileIsCreatedEmpty) {
  // Only the file may be missing here; without the directory the load would fail with 76.
  fs_.AddDirectory("\\MAILOUT");

  EXPECT_TRUE(Load().empty());
  EXPECT_EQ(fs_.Contents("C:\\MAILOUT\\GCONSOL.CTL"), "");
  EXPECT_EQ(terminal_.text(), "  CONTROL = 0 entries\n");
}

TEST_F(ControlTableTest, AMissingMailoutDirectoryFailsWithPathNotFound) {
  fs_.AddFile("C:\\GT\\MAILOUT\\GCONSOL.CTL", FileOf(SampleRecords(3)));  // not at the root
  const test_support::CaughtFailure failure = test_support::FailureOf([&] { Load(); });
  EXPECT_EQ(failure.code, 76);
  EXPECT_EQ(failure.operation, "LoadControlTable");
  // The one file is the decoy added above: the failed load created nothing. The count line is
  // written after the last read, so the console stays empty too.
  EXPECT_EQ(fs_.Files().size(), 1u);
  EXPECT_FALSE(fs_.Exists(kControlFilePath));
  EXPECT_EQ(terminal_.text(), "");
}

}  // namespace
}  // namespace kovisk::echo
