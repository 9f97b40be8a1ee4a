/*
 * Runs a RealFileSystem against symbolic links, hard links, FIFOs, devices and link loops laid out
 * straight on the host, and checks which failure codes come back and what is left on disk. The
 * tests set the scene with std::filesystem or mkfifo, act through DOS path texts, then look at the
 * host side again without going through the file system under test. The last test also watches
 * this process's open descriptors, so it needs /proc/self/fd and is skipped elsewhere.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/real_file_system.h"
#include "testing/real_file_system_fixture.h"
#include "testing/test_support.h"

// Links, FIFOs and devices as POSIX systems have them.
namespace kovisk::platform {
namespace {

namespace fs = std::filesystem;

using test_support::CodeOf;
using test_support::RealFileSystemTest;

TEST_F(RealFileSystemTest, WorkFileIsCreatedNewNeverThroughALink) {
  RealFileSystem files = Standard();
  Put("c/victim", "keep me");
  struct Case {
    const char* what;
    std::function<void()> lay_out;
  } cases[] = {
      {"a link to another file", [&] { fs::create_symlink(Host("c/victim"), Host("c/TEMP.BAK")); }},
      {"a link to nowhere", [&] { fs::create_symlink(Host("c/gone"), Host("c/TEMP.BAK")); }},
      {"a link in a loop", [&] { fs::create_symlink(Host("c/TEMP.BAK"), Host("c/TEMP.BAK")); }},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(Host("c/TEMP.BAK").c_str(), 0666), 0); }},
      {"an old work file", [&] { Put("c/temp.bak", "old work"); }},
      {"nothing", [] {}},
  };
  for (const Case& c : cases) {
    c.lay_out();
    std::unique_ptr<OutputFile> work = files.CreateWorkFile("C:\\TEMP.BAK", "C:\\TEMP.BAK");
    work->Write("new work");
    work->Close();
    // The old work file is laid out in small letters, so the new one may stand under either
    // spelling.
    std::string name = fs::exists(Host("c/temp.bak")) ? "c/temp.bak" : "c/TEMP.BAK";
    // symlink_status does not follow links, so a link left in place fails here even when it leads
    // to a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Host(name)))) << c.what;
    EXPECT_EQ(Get(name), "new work") << c.what;
    // Writing through the first link would change the victim; creating through the dangling one
    // would make c/gone.
    EXPECT_EQ(Get("c/victim"), "keep me") << c.what;
    EXPECT_FALSE(fs::exists(Host("c/gone"))) << c.what;
    // The next case lays out the same name, and create_symlink and mkfifo fail on a name that is
    // taken.
    fs::remove(Host(name));
  }
  // A directory under the work file's name is not cleared away: the call fails and the directory
  // stays.
  EXPECT_EQ(CodeOf([&] { files.CreateWorkFile("C:\\DIR.BBS", "C:\\DIR.BBS"); }), 75);
  EXPECT_TRUE(fs::is_directory(Host("c/dir.bbs")));
}

TEST_F(RealFileSystemTest, ReplaceBetweenTwoNamesOfOneFileLeavesBothFound) {
  if (names_ignore_case_) GTEST_SKIP() << "the file system itself finds names in any case";
  RealFileSystem files = Standard();
  Put("c/dup/One.Tmp", "one file");
  fs::create_hard_link(Host("c/dup/One.Tmp"), Host("c/dup/Two.Tmp"));
  // This lookup reads the directory's names before the rename, so a name wrongly dropped from them
  // by Replace would show below.
  EXPECT_EQ(files.Resolve("C:\\DUP\\ONE.TMP").path, Host("c/dup/One.Tmp"));

  // The system leaves both names where they are.
  files.Replace("C:\\DUP\\One.Tmp", "C:\\DUP\\Two.Tmp");
  EXPECT_EQ(Get("c/dup/One.Tmp"), "one file");
  EXPECT_EQ(files.Resolve("C:\\DUP\\ONE.TMP").path, Host("c/dup/One.Tmp"));
  EXPECT_EQ(files.Resolve("C:\\DUP\\TWO.TMP").path, Host("c/dup/Two.Tmp"));
}

TEST_F(RealFileSystemTest, OpenForWritingRewritesTheSameFileInPlace) {
  RealFileSystem files = Standard();
  fs::create_symlink(Host("c/GT/MM/MM.CNF"), Host("c/linked.cnf"));
  std::unique_ptr<OutputFile> file = files.OpenForWriting("C:\\LINKED.CNF");
  file->Write("rewritten");
  file->Close();
  // Read by the target's own name, which shows that the write went through the link.
  EXPECT_EQ(Get("c/GT/MM/MM.CNF"), "rewritten");
}

TEST_F(RealFileSystemTest, FilesThatAreNoRegularFilesFailWithoutBlocking) {
  RealFileSystem files = Standard();
  // Nothing holds the other end of the FIFO, so a plain blocking open of it would hang the test.
  ASSERT_EQ(::mkfifo(Host("c/FIFO").c_str(), 0666), 0);
  fs::create_symlink(Host("c/LOOP2"), Host("c/LOOP1"));
  fs::create_symlink(Host("c/LOOP1"), Host("c/LOOP2"));
  // The last path meets the loop on the way to its name, the one before it at the name itself.
  const std::vector<std::string> paths = {"C:\\FIFO", "/dev/null", "/dev/full", "C:\\LOOP1",
                                          "C:\\LOOP1\\X"};
  for (const std::string& path : paths) {
    // kReturnNull covers a missing file only; here the code must still be 75, as it must with
    // kCreate below.
    EXPECT_EQ(CodeOf([&] { files.OpenForReading(path, IfMissing::kReturnNull); }), 75) << path;
    EXPECT_EQ(CodeOf([&] { files.OpenForWriting(path); }), 75) << path;
    for (RecordAccess access : {RecordAccess::kRead, RecordAccess::kReadWriteOrLess}) {
      EXPECT_EQ(CodeOf([&] { files.OpenRecordFile(path, access, IfRecordFileMissing::kCreate); }),
                75)
          << path;
    }
  }
  EXPECT_EQ(fs::status(Host("c/FIFO")).type(), fs::file_type::fifo);
}

// How many of this process's descriptors are open on `path`.
int DescriptorsOn(const std::string& path) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // A link that cannot be read gives an empty path, which matches nothing, instead of throwing.
    if (fs::read_symlink(entry.path(), error) == path) ++count;
  }
  return count;
}

// The directory a rename is pushed through is opened at the first rename and kept for the
// others; one that the host puts in its place is the one pushed from then on, and the file
// system's end closes it.
TEST_F(RealFileSystemTest, RenamesArePushedThroughOneDescriptorOfTheirDirectory) {
  if (!fs::is_directory("/proc/self/fd")) GTEST_SKIP() << "the system shows no /proc/self/fd";
  const std::string messages = Host("c/MSGS");
  const std::string moved = Host("c/MSGS.OLD");
  Put("c/MSGS/00001.MES", "old");
  {
    // Declared in an inner block so that its destructor has run before the last count.
    RealFileSystem files = Standard();
    const auto answer = [&](const std::string& text) {
      std::unique_ptr<OutputFile> work =
          files.CreateWorkFile("C:\\MSGS\\TEMP.BAK", "C:\\MSGS\\00001.MES");
      work->Write(text);
      work->Close();
      files.Replace("C:\\MSGS\\TEMP.BAK", "C:\\MSGS\\00001.MES");
    };
    answer("one");
    answer("two");
    // Opening anew and keeping it at each rename would give 2 here, closing after each would give
    // 0.
    EXPECT_EQ(DescriptorsOn(messages), 1);
    // The host moves the directory away and puts a copy of it in its place.
    fs::rename(messages, moved);
    Put("c/MSGS/00001.MES", "two");
    answer("three");
    EXPECT_EQ(Get("c/MSGS/00001.MES"), "three");
    EXPECT_EQ(DescriptorsOn(messages), 1);
    // The system shows an open directory under its present name, so an old descriptor still held
    // would be counted under MSGS.OLD.
    EXPECT_EQ(DescriptorsOn(moved), 0);
  }
  EXPECT_EQ(DescriptorsOn(messages), 0);
}

}  // namespace
}  // namespace kovisk::platform
