/*
 * Checks the line writer against files held in memory, by comparing the file's bytes after writes,
 * failures and closing. A faulty wrapper around the same memory files makes a chosen write fail,
 * which shows what reached the file before it. CodeOf turns a call's failure into its number, and
 * the tests expect 0 from a call that does not fail.
 */
#include "text/line_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/errors/failure.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::text {
namespace {

using platform::FailureCode;
using test_support::FileCall;

using test_support::CodeOf;

TEST(LineWriterTest, WritesEachPieceAtOnceAndEndsLinesWithCrLf) {
  test_support::MemoryFileSystem files;
  LineWriter writer(files.OpenForWriting("C:\\OUT.TXT"));
  EXPECT_TRUE(writer.is_open());
  writer.Write("E04/004, ");
  EXPECT_EQ(files.Contents("C:\\OUT.TXT"), "E04/004, ");
  writer.Write("12");
  writer.EndLine();
  writer.WriteLine("");
  // The explicit length 3 keeps the zero byte, which would otherwise end the text.
  writer.WriteLine(std::string("\xc4\0\n", 3));
  writer.Sync();
  writer.Close();
  EXPECT_FALSE(writer.is_open());
  // 9 bytes of tag, 2 of "12", CR LF, the empty line's CR LF, 3 raw bytes and a last CR LF make
  // 20.
  EXPECT_EQ(files.Contents("C:\\OUT.TXT"), std::string("E04/004, 12\r\n\r\n\xc4\0\n\r\n", 20));
}

TEST(LineWriterTest, AFailedPieceLeavesTheOnesBeforeIt) {
  test_support::MemoryFileSystem files;
  test_support::FaultyFileSystem faulty(files);
  // The count starts at 1: the tag is write 1 and "day" is write 2.
  faulty.FailNth(FileCall::kWrite, 2, FailureCode::kDiskFull);
  LineWriter writer(faulty.OpenForWriting("C:\\OUT.TXT"));
  writer.Write("E04/004, ");
  EXPECT_EQ(CodeOf([&] { writer.Write("day"); }), 61);
  EXPECT_EQ(files.Contents("C:\\OUT.TXT"), "E04/004, ");

  // Pieces given at once are written one by one: the third fails, the two before it stay.
  test_support::MemoryFileSystem more_files;
  test_support::FaultyFileSystem more_faulty(more_files);
  more_faulty.FailNth(FileCall::kWrite, 3, FailureCode::kDiskFull);
  LineWriter pieces(more_faulty.OpenForWriting("C:\\OUT.TXT"));
  EXPECT_EQ(CodeOf([&] { pieces.Write({"E04", "/004", ", ", "12"}); }), 61);
  EXPECT_EQ(more_files.Contents("C:\\OUT.TXT"), "E04/004");
}

TEST(LineWriterTest, AWriterThatIsNotOpenFails52) {
  test_support::MemoryFileSystem files;
  LineWriter closed(files.OpenForWriting("C:\\OUT.TXT"));
  closed.Close();
  LineWriter never;
  for (LineWriter* writer : {&never, &closed}) {
    EXPECT_FALSE(writer->is_open());
    EXPECT_EQ(CodeOf([&] { writer->Write("x"); }), 52);
    EXPECT_EQ(CodeOf([&] { writer->EndLine(); }), 52);
    EXPECT_EQ(CodeOf([&] { writer->WriteLine("x"); }), 52);
    EXPECT_EQ(CodeOf([&] { writer->Sync(); }), 52);
    EXPECT_EQ(CodeOf([&] { writer->Close(); }), 0);
  }
  EXPECT_EQ(files.Contents("C:\\OUT.TXT"), "");
}

}  // namespace
}  // namespace kovisk::text
