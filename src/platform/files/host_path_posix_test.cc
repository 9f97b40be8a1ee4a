/*
 * Checks how POSIX host paths are classified, joined and split, and when HOME counts as a home
 * directory.
 */
#include <gtest/gtest.h>

#include "platform/files/host_path.h"
#include "testing/map_environment.h"

namespace kovisk::platform {
namespace {

using test_support::MapEnvironment;

TEST(HostPathPosixTest, PathsAsThisSystemTakesThem) {
  EXPECT_TRUE(IsAbsoluteHostPath("/srv/dosbox/c"));
  EXPECT_FALSE(IsAbsoluteHostPath("dosbox/c"));
  EXPECT_FALSE(IsAbsoluteHostPath("C:\\DOSBox\\c"));
  EXPECT_FALSE(IsAbsoluteHostPath(""));
  EXPECT_EQ(HostPathFrom("/home/sysop/.dosbox/", "/srv/c"), "/srv/c");
  EXPECT_EQ(HostPathFrom("/home/sysop/.dosbox/", "c"), "/home/sysop/.dosbox/c");
  // The ".." stays in the text: joining does not resolve it. The directory here also lacks its
  // final separator, which the join supplies.
  EXPECT_EQ(HostPathFrom("/home/sysop/.dosbox", "../c"), "/home/sysop/.dosbox/../c");
  EXPECT_EQ(HostFolderOf("/home/sysop/.dosbox/dosbox.conf"), "/home/sysop/.dosbox/");
  EXPECT_EQ(HostFolderOf("/dosbox.conf"), "/");
  std::string working = WorkingDirectory();
  // A working directory of "/" already ends in a separator, and a second one would spoil the
  // comparisons.
  if (!working.ends_with("/")) working += "/";
  EXPECT_EQ(HostFolderOf("dosbox.conf"), working);
  EXPECT_EQ(HostFolderOf("conf/dosbox.conf"), working + "conf/");
}

TEST(HostPathPosixTest, TildeIsHome) {
  MapEnvironment environment;
  EXPECT_EQ(TildeHome(environment), std::nullopt);
  environment.Set("HOME", "");
  // An empty HOME gives the same answer as one that is not set.
  EXPECT_EQ(TildeHome(environment), std::nullopt);
  environment.Set("HOME", "/home/sysop");
  EXPECT_EQ(TildeHome(environment), "/home/sysop");
}

}  // namespace
}  // namespace kovisk::platform
