#include "host/dosbox_config.h"

#include <gtest/gtest.h>

namespace kovisk::host {
namespace {

TEST(DosboxConfigTest, ReadsTheAutoexecMounts) {
  const std::string config =
      "[sdl]\r\n"
      "mount q /not/in/autoexec\r\n"
      "[AutoExec]\r\n"
      "# a comment\r\n"
      "mount c ~/dosbox/c\r\n"
      "MOUNT D \"/srv/bbs files\" -t dir -label BBS\r\n"
      "@mount e: drive_e\r\n"
      "mount f /first\r\n"
      "mount F /second\r\n"
      "mount g /gone\r\n"
      "mount -u g\r\n"
      "mount h ~\r\n"
      "imgmount a floppy.img -t floppy\r\n"
      "mount i /x -freesize 100\r\n"
      "mount j\r\n"
      "SET GTPATH=C:\\GT\r\n"
      "c:\r\n"
      "gt.exe\r\n";
  DosboxDrives found = ReadDosboxDrives(config, "/home/sysop/.dosbox/", "/home/sysop");
  EXPECT_EQ(found.drives, (std::map<char, std::string>{
                              {'C', "/home/sysop/dosbox/c"},
                              {'D', "/srv/bbs files"},
                              {'E', "/home/sysop/.dosbox/drive_e"},
                              {'F', "/second"},
                              {'H', "/home/sysop"},
                          }));
  EXPECT_EQ(found.gtpath, "C:\\GT");
  EXPECT_EQ(found.skipped, (std::vector<std::string>{
                               "13: imgmount is not followed (only directory mounts are)",
                               "14: mount option -freesize is not followed",
                               "15: a mount that names no drive letter and directory",
                           }));
}

TEST(DosboxConfigTest, NoAutoexecNoDrives) {
  DosboxDrives found = ReadDosboxDrives("[dosbox]\nmachine=svga_s3\n", "/x", "/home/a");
  EXPECT_TRUE(found.drives.empty());
  EXPECT_FALSE(found.gtpath);
  EXPECT_TRUE(found.skipped.empty());
}

}  // namespace
}  // namespace kovisk::host
