/*
 * Checks Windows host paths: which forms are absolute, where the others land when joined to a
 * directory, and which folder holds a file. A last test pins down that "~" has no home here.
 */
#include <gtest/gtest.h>

#include "platform/files/host_path.h"
#include "testing/map_environment.h"

namespace kovisk::platform {
namespace {

using test_support::MapEnvironment;

TEST(HostPathWindowsTest, PathsAsThisSystemTakesThem) {
  for (const char* absolute : {"C:\\DOSBox Drives\\c", "c:/dosbox/c", "D:\\",
                               "\\\\server\\share\\dosbox", "//server/share"}) {
    EXPECT_TRUE(IsAbsoluteHostPath(absolute)) << absolute;
    // An absolute path comes back unchanged, its slashes included, whatever the directory.
    EXPECT_EQ(HostPathFrom("C:\\conf\\", absolute), absolute);
  }
  // A root without a drive, or a drive without a root, is still relative: both depend on where the
  // program stands.
  for (const char* relative : {"dosbox\\c", "\\dosbox\\c", "/dosbox/c", "C:dosbox", "~/c", ""}) {
    EXPECT_FALSE(IsAbsoluteHostPath(relative)) << relative;
  }
  struct Case {
    const char* directory;
    const char* path;
    const char* full;
  } cases[] = {
      {"C:\\conf\\", "drive_c", "C:\\conf\\drive_c"},
      {"C:\\conf", "drive_c", "C:\\conf\\drive_c"},
      {"C:\\conf\\", "..\\c", "C:\\conf\\..\\c"},
      {"D:\\conf\\", "\\dosbox\\c", "D:\\dosbox\\c"},
      {"D:\\conf\\", "/dosbox/c", "D:\\dosbox/c"},
      {"\\\\server\\share\\conf\\", "\\c", "\\\\server\\share\\c"},
      {"C:\\conf\\", "c:c", "C:\\conf\\c"},
      {"C:\\conf\\", "E:c", "E:\\c"},
  };
  for (const Case& c : cases) {
    // Separators inside the given path are kept, so "/dosbox/c" under drive D: gives
    // "D:\dosbox/c".
    EXPECT_EQ(HostPathFrom(c.directory, c.path), c.full) << c.directory << " " << c.path;
  }
  EXPECT_EQ(HostFolderOf("C:\\DOSBox\\dosbox.conf"), "C:\\DOSBox\\");
  // Only the separator added at the end is a backslash.
  EXPECT_EQ(HostFolderOf("C:/DOSBox/dosbox.conf"), "C:/DOSBox\\");
  EXPECT_EQ(HostFolderOf("C:\\dosbox.conf"), "C:\\");
  EXPECT_EQ(HostFolderOf("\\\\server\\share\\dosbox.conf"), "\\\\server\\share\\");
  std::string working = WorkingDirectory();
  if (!working.ends_with("\\")) working += "\\";
  EXPECT_EQ(HostFolderOf("dosbox.conf"), working);
}

TEST(HostPathWindowsTest, TildeIsAName) {
  MapEnvironment environment;
  // HOME is set so that the empty answer cannot come from a missing variable.
  environment.Set("HOME", "C:\\Users\\sysop");
  EXPECT_EQ(TildeHome(environment), std::nullopt);
}

}  // namespace
}  // namespace kovisk::platform
