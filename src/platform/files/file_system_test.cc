/*
 * Exercises RecordChannel with records of four bytes over two kinds of file. An in-memory file
 * lets the tests compare its whole contents after writes, and a file that trickles its bytes out
 * makes the channel join several reads. The last test covers refused record numbers and the closed
 * state, comparing failures by their numeric code.
 */
#include "platform/files/file_system.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/errors/failure.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::platform {
namespace {

using test_support::MemoryFileSystem;

using test_support::CodeOf;

// Hands out at most two bytes a read, as a file may.
class TrickleRecordFile : public RecordFile {
 public:
  explicit TrickleRecordFile(std::string content) : content_(std::move(content)) {}
  uint64_t Length() override { return content_.size(); }
  size_t ReadAt(uint64_t offset, char* buffer, size_t size) override {
    if (offset >= content_.size()) return 0;
    // The check above keeps the subtraction from wrapping. Of ten bytes, offset 9 leaves one to
    // give.
    size_t n = std::min<size_t>({size, 2, content_.size() - offset});
    content_.copy(buffer, n, offset);
    return n;
  }
  void WriteAt(uint64_t, std::string_view) override {}
  void Truncate(uint64_t) override {}
  void Touch() override {}
  void Sync() override {}
  void Close() override {}

 private:
  std::string content_;
};

TEST(RecordChannelTest, RecordsCountFromOneAndReadZerosPastTheEnd) {
  MemoryFileSystem files;
  files.AddFile("C:\\REC", "AAAABBBBC");
  // Nine bytes make two whole records and one byte of a third.
  RecordChannel channel(
      files.OpenRecordFile("C:\\REC", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kFail),
      4);
  EXPECT_EQ(channel.Length(), 9u);
  EXPECT_EQ(channel.ReadRecord(1), "AAAA");
  EXPECT_EQ(channel.ReadRecord(2), "BBBB");
  // The explicit length keeps the zero bytes, since a string built from the literal alone would
  // stop at the first.
  EXPECT_EQ(channel.ReadRecord(3), std::string("C\0\0\0", 4));
  // Record 9 would start at byte 32, far past the end, and still reads as zeros instead of
  // failing.
  EXPECT_EQ(channel.ReadRecord(9), std::string(4, '\0'));
  EXPECT_EQ(channel.ReadRecords(2, 2), std::string("BBBBC\0\0\0", 8));
  EXPECT_EQ(channel.ReadRecords(1, 0), "");
  // A block read into the room of the one before keeps nothing of it past the file's end.
  std::string block;
  channel.ReadRecords(1, 2, block);
  channel.ReadRecords(3, 2, block);
  EXPECT_EQ(block, std::string("C\0\0\0\0\0\0\0", 8));

  channel.WriteRecordPart(2, 0, "xxxx");
  // Record 5 starts at byte 16, so the file grows to 20 bytes and the gap from byte 9 to 15 must
  // hold zeros.
  channel.WriteRecordPart(5, 0, "yyyy");
  EXPECT_EQ(files.Contents("C:\\REC"), std::string("AAAAxxxxC\0\0\0\0\0\0\0yyyy", 20));
  // A part of a record is cut at the record's end, and leaves the bytes before it.
  channel.WriteRecordPart(1, 2, "zzzz");
  EXPECT_EQ(files.Contents("C:\\REC")->substr(0, 8), "AAzzxxxx");
}

TEST(RecordChannelTest, ReadsARecordThatArrivesInPieces) {
  RecordChannel channel(std::make_unique<TrickleRecordFile>("0123456789"), 4);
  EXPECT_EQ(channel.ReadRecord(2), "4567");
  // Starting at byte 8, one read gives "89" and the next gives 0, which leaves two bytes to be
  // zeroed.
  EXPECT_EQ(channel.ReadRecord(3), std::string("89\0\0", 4));
  EXPECT_EQ(channel.ReadRecords(1, 3), std::string("0123456789\0\0", 12));
}

TEST(RecordChannelTest, BadRecordNumbersAndClosedChannelsFail) {
  MemoryFileSystem files;
  files.AddFile("C:\\REC", "AAAA");
  RecordChannel channel(
      files.OpenRecordFile("C:\\REC", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kFail),
      4);
  for (int64_t n : {0, -1}) {
    EXPECT_EQ(CodeOf([&] { channel.ReadRecord(n); }), 63) << n;
    EXPECT_EQ(CodeOf([&] { channel.ReadRecords(n, 2); }), 63) << n;
    EXPECT_EQ(CodeOf([&] { channel.WriteRecordPart(n, 0, "zzzz"); }), 63) << n;
  }
  EXPECT_TRUE(channel.is_open());
  channel.Close();
  EXPECT_FALSE(channel.is_open());
  // Record 1 is a valid number, so the 52 comes from the closed channel alone.
  EXPECT_EQ(CodeOf([&] { channel.ReadRecord(1); }), 52);
  EXPECT_EQ(CodeOf([&] { channel.WriteRecordPart(1, 0, "zzzz"); }), 52);
  EXPECT_EQ(CodeOf([&] { channel.Length(); }), 52);
  // Closing twice is allowed: the second call returns without throwing.
  EXPECT_EQ(CodeOf([&] { channel.Close(); }), 0);
  // The refused writes, before and after closing, left the file untouched.
  EXPECT_EQ(files.Contents("C:\\REC"), "AAAA");
}

}  // namespace
}  // namespace kovisk::platform
