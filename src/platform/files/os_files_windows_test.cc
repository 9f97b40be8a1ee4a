/*
 * Checks how Windows errors become reported codes, how roots and directory prefixes are read from
 * path text, and how names pass between bytes and UTF-16. The last test alone opens a file, in a
 * temporary directory that it removes at its end.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "platform/errors/system_error.h"
#include "platform/files/os_files.h"
#include "platform/system/windows_text.h"
#include "testing/disk_files.h"

namespace kovisk::platform::internal {
namespace {

namespace fs = std::filesystem;

TEST(OsFilesWindowsTest, MapsWindowsErrorsToTheReportedCodes) {
  struct Case {
    DWORD error;
    // The columns part for access denied, sharing violation and write protect alone.
    int open_code;
    int delete_code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 53, 53},
      {ERROR_PATH_NOT_FOUND, 76, 76},
      {ERROR_ACCESS_DENIED, 70, 75},
      {ERROR_SHARING_VIOLATION, 70, 75},
      {ERROR_WRITE_PROTECT, 70, 75},
      {ERROR_DISK_FULL, 61, 61},
      {ERROR_HANDLE_DISK_FULL, 61, 61},
      {ERROR_TOO_MANY_OPEN_FILES, 67, 67},
      {ERROR_INVALID_NAME, 64, 64},
      {ERROR_FILENAME_EXCED_RANGE, 64, 64},
      {ERROR_NOT_SAME_DEVICE, 74, 74},
      {ERROR_NOT_READY, 71, 71},
      {ERROR_CRC, 72, 72},
      {ERROR_GEN_FAILURE, 57, 57},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        static_cast<int>(platform::FailureCodeFromSystemError(c.error, platform::Refusal::kOpen)),
        c.open_code)
        << c.error;
    EXPECT_EQ(static_cast<int>(platform::FailureCodeFromSystemError(
                  c.error, platform::Refusal::kDeleteOrRename)),
              c.delete_code)
        << c.error;
  }
}

TEST(OsFilesWindowsTest, RootsAndDrives) {
  EXPECT_EQ(HostRootOf("C:\\GT\\X"), "C:\\");
  EXPECT_EQ(HostRootOf("d:/bbs"), "d:\\");
  EXPECT_EQ(HostRootOf("\\\\server\\share\\gt"), "\\\\server\\share\\");
  // With no separator after the share, the whole text is the root; slashes are turned and one
  // backslash is added.
  EXPECT_EQ(HostRootOf("//server/share"), "\\\\server\\share\\");
  // One leading separator names no server, and "C:GT" has no separator after its colon, so neither
  // gives a root.
  EXPECT_EQ(HostRootOf("\\GT"), std::nullopt);
  EXPECT_EQ(HostRootOf("C:GT"), std::nullopt);
  EXPECT_EQ(UnmappedDrive('Q'), "Q:\\");
  EXPECT_EQ(JoinHostPath("C:\\", "GT"), "C:\\GT");
  EXPECT_EQ(JoinHostPath("C:\\GT", "MM"), "C:\\GT\\MM");
}

TEST(OsFilesWindowsTest, DirectoriesHoldPathsIgnoringCase) {
  EXPECT_TRUE(DirectoryHolds("C:\\BBS", "c:\\bbs\\gt"));
  EXPECT_TRUE(DirectoryHolds("C:\\BBS", "C:\\bbs"));
  // The directory ends in its own separator, so the character after the prefix need not be one.
  EXPECT_TRUE(DirectoryHolds("C:\\", "C:\\bbs"));
  // The first six characters match, but the next is "2", not a separator.
  EXPECT_FALSE(DirectoryHolds("C:\\BBS", "C:\\BBS2"));
  EXPECT_FALSE(DirectoryHolds("C:\\BBS", "D:\\BBS"));
}

TEST(OsFilesWindowsTest, NamesAreUtf8OrElseCp437) {
  EXPECT_EQ(WideFromText("GT\xc3\xa9"), L"GT\u00e9");      // UTF-8
  // 0x82 cannot begin a UTF-8 sequence, so the whole name is read as CP437.
  EXPECT_EQ(WideFromText("\x82T\x84"), L"\u00e9T\u00e4");  // CP437 bytes of a DOS name
  EXPECT_EQ(Utf8FromWide(L"\u00e9"), "\xc3\xa9");
}

TEST(OsFilesWindowsTest, ANameWrittenInCp437IsTheFileOfThatCharacter) {
  fs::path root = test_support::NewTemporaryDirectory("kovisk-hfw");
  std::unique_ptr<OutputChannel> file =
      OpenOutput(JoinHostPath(root.string(), "R\x82SUM\x82.TXT"), Create::kYes);
  file->Write("x", 1);
  // Closed before the cleanup, as a deleted file may keep its name while a handle is open, and its
  // directory could not go.
  file->Close();
  EXPECT_TRUE(fs::exists(root / L"R\u00e9SUM\u00e9.TXT"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace kovisk::platform::internal
