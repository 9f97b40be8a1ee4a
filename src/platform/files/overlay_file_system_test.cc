/*
 * Runs the overlay over three bases: files in memory, a base whose calls can be made to fail, and
 * real files in a temporary directory. The tests change files through the overlay, read them back
 * under other spellings, and check that the base kept its own. Failures are compared by number: 53
 * for a missing file, 76 for a missing directory and 57 for a device error.
 */
#include "platform/files/overlay_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/real_file_system.h"
#include "testing/disk_files.h"
#include "testing/faulty_file_system.h"
#include "testing/memory_file_system.h"
#include "testing/test_support.h"

namespace kovisk::platform {
namespace {

namespace fs = std::filesystem;
using test_support::CodeOf;
using test_support::FaultyFileSystem;
using test_support::FileCall;
using test_support::MemoryFileSystem;
using test_support::ReadAll;

class OverlayFileSystemTest : public ::testing::Test {
 protected:
  // The snapshot is taken after both files are added, and the destructor compares against it once
  // the test body is done.
  OverlayFileSystemTest() {
    base_.AddFile("C:\\GT\\MM.CNF", "gc=16");
    base_.AddFile("C:\\MAILOUT\\GCONSOL.CTL", "0123456789");
    before_ = base_.Files();
  }
  // The other file system is only ever read.
  ~OverlayFileSystemTest() override { EXPECT_EQ(base_.Files(), before_); }

  MemoryFileSystem base_;
  std::map<std::string, std::string> before_;
  // Declared after base_, which it refers to, so that it is built later and destroyed earlier.
  OverlayFileSystem overlay_{base_};
};

TEST_F(OverlayFileSystemTest, ReadsThroughToTheOtherFileSystem) {
  EXPECT_EQ(ReadAll(*overlay_.OpenForReading("c:\\gt\\mm.cnf", IfMissing::kFail)), "gc=16");
  EXPECT_EQ(overlay_.Contents("C:\\GT\\MM.CNF"), "gc=16");
  EXPECT_EQ(overlay_.OpenForReading("C:\\GT\\NONE", IfMissing::kReturnNull), nullptr);
  EXPECT_EQ(CodeOf([&] { overlay_.OpenForReading("C:\\GT\\NONE", IfMissing::kFail); }), 53);
  // Read access to an unchanged file is answered by the base's own record file, without a copy.
  std::unique_ptr<RecordFile> records = overlay_.OpenRecordFile(
      "C:\\MAILOUT\\GCONSOL.CTL", RecordAccess::kRead, IfRecordFileMissing::kFail);
  EXPECT_EQ(records->Length(), 10u);
  EXPECT_NE(overlay_.LockExclusive("C:\\GT\\MM.CNF", {}, nullptr), nullptr);
  EXPECT_EQ(CodeOf([&] { overlay_.LockExclusive("C:\\GT\\NONE", {}, nullptr); }), 53);
}

TEST_F(OverlayFileSystemTest, ChangesShadowTheOtherFileSystemUnderEverySpelling) {
  std::unique_ptr<OutputFile> out = overlay_.OpenForWriting("C:\\GT\\MM.CNF");
  out->Write("gc=15");
  out->Close();
  EXPECT_EQ(ReadAll(*overlay_.OpenForReading("c:/GT//mm.cnf", IfMissing::kFail)), "gc=15");

  std::unique_ptr<RecordFile> records = overlay_.OpenRecordFile(
      "C:\\MAILOUT\\GCONSOL.CTL", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kFail);
  // Writing at 12 in a file of 10 bytes leaves a gap at 10 and 11, which is filled with zeros: 10
  // + 2 + 2 = 14 bytes. The length is given below because a plain literal would end at the first
  // zero. The record file is still open here, so its write shows at once.
  records->WriteAt(12, "ab");
  EXPECT_EQ(overlay_.Contents("c:\\mailout\\gconsol.ctl"), std::string("0123456789\0\0ab", 14));

  std::unique_ptr<RecordFile> made = overlay_.OpenRecordFile(
      "C:\\MAILOUT\\NEW.CTL", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kCreate);
  EXPECT_EQ(made->Length(), 0u);
  EXPECT_EQ(overlay_.OpenRecordFile("C:\\MAILOUT\\NONE.CTL", RecordAccess::kReadWriteOrLess,
                                    IfRecordFileMissing::kReturnNull),
            nullptr);

  // A file replaced away is missing to every later call.
  overlay_.Replace("C:\\GT\\MM.CNF", "C:\\GT\\MM.OLD");
  // The base still has this file; only the mark in removed_ hides it.
  EXPECT_EQ(overlay_.Contents("C:\\GT\\MM.CNF"), std::nullopt);
  EXPECT_EQ(CodeOf([&] { overlay_.OpenForReading("C:\\GT\\MM.CNF", IfMissing::kFail); }), 53);
  EXPECT_EQ(CodeOf([&] {
              overlay_.OpenRecordFile("C:\\GT\\MM.CNF", RecordAccess::kRead,
                                      IfRecordFileMissing::kFail);
            }),
            53);
  EXPECT_EQ(CodeOf([&] { overlay_.LockExclusive("C:\\GT\\MM.CNF", {}, nullptr); }), 53);
  EXPECT_EQ(CodeOf([&] { overlay_.Replace("C:\\GT\\MM.CNF", "C:\\GT\\X"); }), 53);
  // Making a file under a removed name clears the mark, so the name can be read again.
  overlay_.CreateWorkFile("C:\\GT\\MM.CNF", "C:\\GT\\MM.CNF")->Write("again");
  EXPECT_EQ(overlay_.Contents("C:\\GT\\MM.CNF"), "again");
}

TEST_F(OverlayFileSystemTest, ReplaceMovesTheContentAndLeavesNoSource) {
  // The source was never opened here, so its contents come straight from the base, and they take
  // the place of the target's ten digits.
  overlay_.Replace("C:\\GT\\MM.CNF", "C:\\MAILOUT\\GCONSOL.CTL");
  EXPECT_EQ(overlay_.Contents("C:\\MAILOUT\\GCONSOL.CTL"), "gc=16");
  EXPECT_EQ(overlay_.Contents("C:\\GT\\MM.CNF"), std::nullopt);

  overlay_.OpenForWriting("C:\\GT\\WORK.$$$")->Write("work");
  // The target was replaced away above, so this also brings a removed name back.
  overlay_.Replace("C:\\GT\\WORK.$$$", "C:\\GT\\MM.CNF");
  EXPECT_EQ(overlay_.Contents("c:\\gt\\mm.cnf"), "work");
  EXPECT_EQ(overlay_.Contents("C:\\GT\\WORK.$$$"), std::nullopt);
  // The work file existed only in memory; once moved, its name is as missing as one taken from the
  // base.
  EXPECT_EQ(CodeOf([&] { overlay_.Replace("C:\\GT\\WORK.$$$", "C:\\GT\\X"); }), 53);
}

TEST_F(OverlayFileSystemTest, AMissingDirectoryFailsAsInTheOtherFileSystem) {
  // One path lacks a directory at the drive's root, the other one level further down.
  for (const char* path : {"C:\\NONE\\FILE", "C:\\GT\\NONE\\FILE"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(CodeOf([&] { overlay_.OpenForWriting(path); }), 76);
    // kReturnNull excuses a missing file, not a missing directory.
    EXPECT_EQ(CodeOf([&] { overlay_.OpenForReading(path, IfMissing::kReturnNull); }), 76);
    EXPECT_EQ(CodeOf([&] {
                overlay_.OpenRecordFile(path, RecordAccess::kReadWriteOrLess,
                                        IfRecordFileMissing::kCreate);
              }),
              76);
    // Has to fail before the source is removed, which the check after the loop confirms.
    EXPECT_EQ(CodeOf([&] { overlay_.Replace("C:\\GT\\MM.CNF", path); }), 76);
  }
  EXPECT_EQ(overlay_.Contents("C:\\GT\\MM.CNF"), "gc=16");
}

TEST(OverlayOverFaultsTest, AFailedNamingFailsTheCallAndChangesNothing) {
  MemoryFileSystem files;
  files.AddFile("C:\\GT\\MM.CNF", "gc=16");
  FaultyFileSystem faulty(files);
  // Only the first naming fails, so the Contents call below gets its name and reads the base.
  faulty.FailNth(FileCall::kCanonicalName, 1, FailureCode::kDeviceIoError);
  OverlayFileSystem overlay(faulty);
  EXPECT_EQ(CodeOf([&] { overlay.OpenForWriting("C:\\GT\\MM.CNF"); }), 57);
  EXPECT_EQ(overlay.Contents("C:\\GT\\MM.CNF"), "gc=16");
  // One naming by OpenForWriting, which failed, and one by Contents.
  EXPECT_EQ(faulty.Count(FileCall::kCanonicalName), 2);
}

// Over the host's files the overlay names a file as the real file system does: a relative
// text lies in the working directory, and a name reaches the file whatever its case.
TEST(OverlayOverRealFilesTest, NamesFilesAsTheRealFileSystemDoes) {
  const fs::path root = test_support::NewTemporaryDirectory("kovisk-overlay");
  test_support::WriteFile(root / "c" / "GT" / "work" / "Reply.Msg", "host");
  // A second work directory, at the drive's root, makes C:\WORK\NEW.MSG a missing file instead of
  // a missing directory, so that looking for it gives nothing and does not throw.
  fs::create_directories(root / "c" / "work");
  // Drive C is root/c and the working directory is its GT, so the relative work\reply.msg means
  // C:\GT\work\reply.msg.
  RealFileSystem real({{'C', (root / "c").string()}}, (root / "c" / "GT").string());
  OverlayFileSystem overlay(real);

  EXPECT_EQ(overlay.CanonicalName("WORK\\REPLY.MSG"),
            overlay.CanonicalName("C:\\gt\\Work\\reply.msg"));
  overlay.OpenForWriting("work\\reply.msg")->Write("changed");
  EXPECT_EQ(overlay.Contents("C:\\GT\\WORK\\REPLY.MSG"), "changed");
  // With no such file on the host, the name takes its last part in upper case, which is how
  // new.msg and NEW.MSG meet under one key.
  overlay.OpenForWriting("work\\new.msg")->Write("new");
  // Without a drive letter, a leading separator starts at the root of the current drive, here C
  // because it holds the working directory.
  EXPECT_EQ(overlay.Contents("\\GT\\WORK\\NEW.MSG"), "new");
  EXPECT_EQ(overlay.Contents("C:\\WORK\\NEW.MSG"), std::nullopt);

  EXPECT_EQ(test_support::ReadFile(root / "c" / "GT" / "work" / "Reply.Msg"), "host");
  EXPECT_FALSE(fs::exists(root / "c" / "GT" / "work" / "new.msg"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace kovisk::platform
