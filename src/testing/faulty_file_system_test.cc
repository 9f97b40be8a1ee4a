/*
 * Checks the wrapper that makes chosen file calls fail in front of a MemoryFileSystem. The tests
 * set failures by call number or by path on faulty_, make calls through it, and compare the
 * failure codes and call counts. They look at base_ directly to see whether a failed call changed
 * the files; the last test sets no failure and checks that the base's own answers come through.
 */
#include "testing/faulty_file_system.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::test_support {
namespace {

using platform::FailureCode;
using platform::IfMissing;

class FaultyFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_.AddFile("C:\\GT\\MM.CNF", "cnf");
    base_.AddFile("C:\\GT\\OTHER", "other");
  }
  MemoryFileSystem base_;
  // Declared after base_ because members are built in the order of declaration and this one needs
  // base_ built.
  FaultyFileSystem faulty_{base_};
};

TEST_F(FaultyFileSystemTest, FailNthFailsOnlyThatCallAndCountsEveryCall) {
  faulty_.FailNth(FileCall::kWrite, 2, FailureCode::kDiskFull);
  std::unique_ptr<platform::OutputFile> out = faulty_.OpenForWriting("C:\\GT\\OUT");
  EXPECT_EQ(CodeOf([&] { out->Write("a"); }), 0);
  EXPECT_EQ(CodeOf([&] { out->Write("b"); }), 61);
  EXPECT_EQ(CodeOf([&] { out->Write("c"); }), 0);
  // The third write goes through again, so of "a", "b" and "c" just the second is lost.
  EXPECT_EQ(base_.Contents("C:\\GT\\OUT"), "ac");
  // A failed call counts too: two writes that went through and one that failed make 3.
  EXPECT_EQ(faulty_.Count(FileCall::kWrite), 3);
  EXPECT_EQ(faulty_.Count(FileCall::kOpenForWriting), 1);
  EXPECT_EQ(faulty_.Count(FileCall::kReplace), 0);
}

TEST_F(FaultyFileSystemTest, AFailedOpenLeavesTheBaseUntouched) {
  faulty_.FailNth(FileCall::kOpenForWriting, 1, FailureCode::kTooManyFiles);
  EXPECT_EQ(CodeOf([&] { faulty_.OpenForWriting("C:\\GT\\MM.CNF"); }), 67);
  EXPECT_EQ(base_.Contents("C:\\GT\\MM.CNF"), "cnf");
}

TEST_F(FaultyFileSystemTest, FailPathFailsEveryCallOnThePathIncludingOpenFiles) {
  // The rules give part of the path in lower case, yet they match C:\GT\MM.CNF.
  faulty_.FailPath(FileCall::kRead, "mm.cnf", FailureCode::kDeviceIoError);
  faulty_.FailPath(FileCall::kRecordWrite, "mm.cnf", FailureCode::kDiskFull);
  faulty_.FailPath(FileCall::kLength, "mm.cnf", FailureCode::kDeviceIoError);
  faulty_.FailPath(FileCall::kClose, "OUT", FailureCode::kDiskFull);
  faulty_.FailPath(FileCall::kLock, "OTHER", FailureCode::kPathFileAccessError);

  char buffer[8];
  std::unique_ptr<platform::InputFile> in =
      faulty_.OpenForReading("C:\\GT\\MM.CNF", IfMissing::kFail);
  EXPECT_EQ(CodeOf([&] { in->Read(buffer, sizeof buffer); }), 57);
  // A path rule doesn't wear off after one call as FailNth does.
  EXPECT_EQ(CodeOf([&] { in->Read(buffer, sizeof buffer); }), 57);
  std::unique_ptr<platform::InputFile> other =
      faulty_.OpenForReading("C:\\GT\\OTHER", IfMissing::kFail);
  EXPECT_EQ(other->Read(buffer, sizeof buffer), 5u);

  std::unique_ptr<platform::RecordFile> record =
      faulty_.OpenRecordFile("c:\\gt\\mm.cnf", platform::RecordAccess::kReadWriteOrLess,
                             platform::IfRecordFileMissing::kFail);
  // The kRead rule on this path doesn't reach reads of a record file, so all 3 bytes of "cnf" come
  // back.
  EXPECT_EQ(record->ReadAt(0, buffer, sizeof buffer), 3u);
  EXPECT_EQ(CodeOf([&] { record->WriteAt(0, "x"); }), 61);
  EXPECT_EQ(CodeOf([&] { record->Length(); }), 57);
  EXPECT_EQ(base_.Contents("C:\\GT\\MM.CNF"), "cnf");

  std::unique_ptr<platform::OutputFile> out = faulty_.OpenForWriting("C:\\GT\\OUT");
  out->Write("kept");
  EXPECT_EQ(CodeOf([&] { out->Close(); }), 61);
  // The written bytes are in base_ although the close failed.
  EXPECT_EQ(base_.Contents("C:\\GT\\OUT"), "kept");

  EXPECT_EQ(CodeOf([&] { faulty_.LockExclusive("C:\\GT\\OTHER", {}, nullptr); }), 75);
  EXPECT_NE(faulty_.LockExclusive("C:\\GT\\OUT", {}, nullptr), nullptr);
}

TEST_F(FaultyFileSystemTest, AReplaceIsACallOnBothItsPaths) {
  faulty_.FailPath(FileCall::kReplace, "mm.cnf", FailureCode::kPathFileAccessError);
  EXPECT_EQ(CodeOf([&] { faulty_.Replace("C:\\GT\\OTHER", "C:\\GT\\MM.CNF"); }), 75);
  // Here the rule meets the source path; in the call above it met the target.
  EXPECT_EQ(CodeOf([&] { faulty_.Replace("C:\\GT\\MM.CNF", "C:\\GT\\NEW"); }), 75);
  EXPECT_EQ(base_.Contents("C:\\GT\\MM.CNF"), "cnf");
  faulty_.Replace("C:\\GT\\OTHER", "C:\\GT\\NEW");
  EXPECT_EQ(base_.Contents("C:\\GT\\NEW"), "other");
  EXPECT_EQ(faulty_.Count(FileCall::kReplace), 3);
}

TEST_F(FaultyFileSystemTest, PassesTheBaseFailuresAndNullThrough) {
  EXPECT_EQ(faulty_.OpenForReading("C:\\GT\\NONE", IfMissing::kReturnNull), nullptr);
  // The directory itself is missing, so the base fails with 76 and not with the 53 of a missing
  // file.
  EXPECT_EQ(CodeOf([&] { faulty_.OpenForReading("C:\\NOPE\\X", IfMissing::kFail); }), 76);
  EXPECT_EQ(faulty_.Count(FileCall::kOpenForReading), 2);
}

}  // namespace
}  // namespace kovisk::test_support
