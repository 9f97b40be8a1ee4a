/*
 * Runs RealFileSystem against real files on Windows, where names ignore letter case, files carry
 * attributes and an open handle can shut others out. The first test builds its own directory tree
 * and drive map; the others use the fixture, which puts a file at a host path such as c/00001.MES
 * while the file system is given C:\00001.MES. The path under test is that CreateWorkFile makes
 * TEMP.BAK, the work file is written and closed, and Replace moves it over the bundle.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/real_file_system.h"
#include "platform/real_file_system_fixture.h"
#include "testing/test_support.h"

namespace kovisk::platform {
namespace {

namespace fs = std::filesystem;

TEST(RealFileSystemWindowsTest, CurrentDriveIsFoundInAnyLetterCaseFromASubdirectory) {
  fs::path root = test_support::NewTemporaryDirectory("kovisk-rfsw");
  fs::create_directories(root / "c" / "gt" / "netmail");
  fs::create_directories(root / "c" / "MAILOUT");
  std::ofstream(root / "c" / "MAILOUT" / "GCONSOL.CTL", std::ios::binary) << "ctl";
  std::string upper = root.string();
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  for (const std::string& drive : {upper + "\\C\\", root.string() + "/c", upper + "\\c"}) {
    // Both drives hold the working directory, so the longer one, C, must win: under D the text
    // would name MAILOUT directly below root, which does not exist.
    RealFileSystem files({{'C', drive}, {'D', root.string()}},
                         (root / "c" / "gt" / "netmail").string());
    RealFileSystem::HostPath resolved = files.Resolve("\\MAILOUT\\GCONSOL.CTL");
    EXPECT_TRUE(resolved.exists) << drive;
    // The spelling of the resolved path varies with the drive text, so the files are compared by
    // identity and not as strings.
    EXPECT_TRUE(fs::equivalent(resolved.path, root / "c" / "MAILOUT" / "GCONSOL.CTL")) << drive;
  }
  fs::remove_all(root);
}

using test_support::CodeOf;
using test_support::RealFileSystemTest;

TEST_F(RealFileSystemTest, WorkFileIsCreatedNewOverAnOldOneAndNeverOverADirectory) {
  RealFileSystem files = Standard();
  Put("c/temp.bak", "old work, longer than the new");
  // With no write permission left, the old work file is read-only on Windows, and creating the new
  // one must still succeed.
  fs::permissions(Host("c/temp.bak"), fs::perms::owner_read);
  std::unique_ptr<OutputFile> work = files.CreateWorkFile("C:\\TEMP.BAK", "C:\\00001.MES");
  work->Write("new work");
  work->Close();
  // The old text is longer than the new, so a file that was overwritten but not cut would show a
  // leftover tail here.
  EXPECT_EQ(Get("c/temp.bak"), "new work");
  EXPECT_EQ(CodeOf([&] { files.CreateWorkFile("C:\\DIR.BBS", "C:\\DIR.BBS"); }), 75);
  EXPECT_TRUE(fs::is_directory(Host("c/dir.bbs")));
}

TEST_F(RealFileSystemTest, AReadOnlyFileIsRefusedBeforeAnythingIsMadeOrChanged) {
  RealFileSystem files = Standard();
  Put("c/00001.MES", "bundle");
  Put("c/00003.MSG", "text");
  Put("c/MESSAGE.CTL", std::string(128, 'r'));
  for (const char* name : {"c/00001.MES", "c/00003.MSG", "c/MESSAGE.CTL"}) {
    ASSERT_TRUE(::SetFileAttributesW(fs::path(Host(name)).c_str(), FILE_ATTRIBUTE_READONLY));
  }
  const test_support::CaughtFailure work =
      test_support::FailureOf([&] { files.CreateWorkFile("C:\\TEMP.BAK", "C:\\00001.MES"); });
  EXPECT_EQ(work.code, 70);
  EXPECT_NE(work.hint.find("attrib -r"), std::string::npos) << work.hint;
  // The bundle's attribute has to be noticed before the work file is made, or a stray TEMP.BAK
  // would be left behind.
  EXPECT_FALSE(fs::exists(Host("c/TEMP.BAK")));
  const test_support::CaughtFailure text =
      test_support::FailureOf([&] { files.OpenForWriting("C:\\00003.MSG"); });
  EXPECT_EQ(text.code, 70);
  EXPECT_NE(text.hint.find("attrib -r"), std::string::npos) << text.hint;
  // An open that truncated first and failed afterwards would have emptied the file.
  EXPECT_EQ(Get("c/00003.MSG"), "text");
  // The message base opens for reading, and says why it cannot be written before a write.
  std::unique_ptr<RecordFile> base = files.OpenRecordFile(
      "C:\\MESSAGE.CTL", RecordAccess::kReadWriteOrLess, IfRecordFileMissing::kFail);
  const test_support::CaughtFailure writable =
      test_support::FailureOf([&] { base->CheckWritable(); });
  EXPECT_EQ(writable.code, 70);
  EXPECT_NE(writable.hint.find("attrib -r"), std::string::npos) << writable.hint;
  base.reset();
  for (const char* name : {"c/00001.MES", "c/00003.MSG", "c/MESSAGE.CTL"}) {
    ::SetFileAttributesW(fs::path(Host(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST_F(RealFileSystemTest, AWorkFileTakesTheHiddenSystemAndArchiveAttributesOfItsBundle) {
  RealFileSystem files = Standard();
  Put("c/00001.MES", "bundle");
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(::SetFileAttributesW(fs::path(Host("c/00001.MES")).c_str(), kept));
  std::unique_ptr<OutputFile> work = files.CreateWorkFile("C:\\TEMP.BAK", "C:\\00001.MES");
  work->Write("new bundle");
  work->Close();
  files.Replace("C:\\TEMP.BAK", "C:\\00001.MES");
  EXPECT_EQ(Get("c/00001.MES"), "new bundle");
  const DWORD attributes = ::GetFileAttributesW(fs::path(Host("c/00001.MES")).c_str());
  // Read-only (1), hidden (2), system (4) and archive (0x20) are compared, so the masked value
  // must be 0x22: both kept bits set, the other two clear.
  EXPECT_EQ(attributes & (kept | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY), kept);
}

TEST_F(RealFileSystemTest, ReplaceKeepsTheOldFileWhenTheNewOneIsHeldOpen) {
  // Another program that holds the bundle without sharing it makes the replace fail with 75,
  // and both files stay as they were.
  RealFileSystem files = Standard();
  Put("c/00001.MES", "old bundle");
  Put("c/TEMP.BAK", "new bundle");
  // Share mode 0 refuses every other open, so the contents can be read back only after the handle
  // is closed.
  HANDLE held = ::CreateFileW(fs::path(Host("c/00001.MES")).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(CodeOf([&] { files.Replace("C:\\TEMP.BAK", "C:\\00001.MES"); }), 75);
  ::CloseHandle(held);
  EXPECT_EQ(Get("c/00001.MES"), "old bundle");
  EXPECT_EQ(Get("c/TEMP.BAK"), "new bundle");
  // The same call now succeeds, which shows that the open handle alone stopped it.
  files.Replace("C:\\TEMP.BAK", "C:\\00001.MES");
  EXPECT_EQ(Get("c/00001.MES"), "new bundle");
  EXPECT_FALSE(fs::exists(Host("c/TEMP.BAK")));
}

}  // namespace
}  // namespace kovisk::platform
