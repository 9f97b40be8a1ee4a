#include "host/dosbox_config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/disk_files.h"

namespace kovisk::host {
namespace {

// A POSIX system on which every path is a directory, except those that say "missing" and
// those with a double quote in them.
DosboxHost PosixHost() {
  return DosboxHost{
      "/home/sysop/.dosbox/",
      "/home/sysop",
      [](std::string_view path) { return path.starts_with("/"); },
      [](std::string_view directory, std::string_view path) {
        return std::string(directory) + std::string(path);
      },
      [](const std::string& path) {
        return path.find("missing") == std::string::npos && path.find('"') == std::string::npos;
      },
  };
}

// What the reading says of a line it does not follow.
std::string Skipped(int line, std::string_view text) {
  return std::to_string(line) + ": " + std::string(text) + "; skipped";
}

std::string Relative(int line, std::string_view written, std::string_view full,
                     std::string_view mount) {
  return std::to_string(line) + ": the mount path " + std::string(written) +
         " is relative: kovisk takes it from this file's folder (" + std::string(full) +
         "), DOSBox from the directory it is started in; write the full path to be sure: " +
         std::string(mount);
}

constexpr std::string_view kNoDriveAndDirectory =
    "a mount that names no drive letter and directory";
constexpr std::string_view kSmallLetters =
    " is not followed (DOSBox mounts a directory as dir, floppy or cdrom, in small letters)";

TEST(DosboxConfigTest, ReadsTheMountLinesAsDosboxRunsThem) {
  using Drives = std::map<char, std::string>;
  struct Case {
    std::string autoexec;  // the lines after "[autoexec]", from line 2 on
    Drives drives;
    std::vector<std::string> remarks;
  } cases[] = {
      {"mount c /srv/c", {{'C', "/srv/c"}}, {}},
      // Options kovisk does not need are named one by one, each with its value, and the mount
      // is kept; -t dir|floppy|cdrom and -label are DOSBox's business alone.
      {"mount c /srv/c -freesize 1024",
       {{'C', "/srv/c"}},
       {Skipped(2, "mount option -freesize 1024 is not needed")}},
      {"mount d /media/cdrom -t cdrom -usecd 0 -ioctl -label CD",
       {{'D', "/media/cdrom"}},
       {Skipped(2, "mount option -usecd 0 is not needed"),
        Skipped(2, "mount option -ioctl is not needed")}},
      {"mount -t floppy -size 512,1,2880,2880 a /srv/a -label DISK extra",
       {{'A', "/srv/a"}},
       {Skipped(2, "mount option -size 512,1,2880,2880 is not needed"),
        Skipped(2, "mount word extra is not needed")}},
      {"mount -freesize 10 b /srv/b -t dir",
       {{'B', "/srv/b"}},
       {Skipped(2, "mount option -freesize 10 is not needed")}},
      // DOSBox takes only -t, -freesize and -size out before it reads the drive letter.
      {"mount -label X j /srv/j\nmount\nmount j\nmount 1 /srv/1",
       {},
       {Skipped(2, kNoDriveAndDirectory), Skipped(4, kNoDriveAndDirectory),
        Skipped(5, kNoDriveAndDirectory)}},
      {"mount\tn\t/srv/n",
       {},
       {Skipped(2,
                std::string(kNoDriveAndDirectory) + " (DOSBox parts words by blanks, not tabs)")}},
      // Types in small letters only, as DOSBox takes them; an overlay drops its drive.
      {"mount c /srv/c -t DIR\nmount d /srv/d -t iso\nmount e: /srv/e -t floppy",
       {{'E', "/srv/e"}},
       {Skipped(2, "mount type DIR" + std::string(kSmallLetters)),
        Skipped(3, "mount type iso" + std::string(kSmallLetters))}},
      {"mount c /srv/c\nmount d /srv/d\nmount -t overlay c /srv/overlay",
       {{'D', "/srv/d"}},
       {Skipped(4,
                "mount type overlay is not followed (DOS writes on drive C: go into "
                "/srv/overlay); drive C: is not mapped from this file")}},
      // A drive keeps its first mount until it is unmounted; -u reads one character.
      {"mount f /first\nMOUNT F /second\nmount -u f\nmount f /third\nmount g /g\nmount -u gx",
       {{'F', "/third"}},
       {Skipped(3, "drive F: is mounted already (line 2), and DOSBox keeps that mount")}},
      {"mount -u\nmount -u 1\nmount z /srv/z\nmount -cd\nmount c /srv/c -u c",
       {},
       {Skipped(2, "mount -u needs one drive letter"),
        Skipped(3, "mount -u needs one drive letter"), Skipped(4, "drive Z: is DOSBox's own"),
        Skipped(5, "mount -cd lists the CD drives and mounts nothing")}},
      // Quotes hold blanks in a word that starts with one; elsewhere they are characters.
      {"mount h \"/srv/bbs files\" -label BBS\nmount i /srv/\"x y\"",
       {{'H', "/srv/bbs files"}},
       {Skipped(3, "/srv/\"x is not a directory, so DOSBox mounts nothing as drive I:")}},
      // The shell's "@", redirections and pipes, and the other names of the program.
      {"@MOUNT  K  /srv/k  > nul\nz:\\mount.com l /srv/l>c:\\log.txt -freesize 5\n"
       "Z:\\MOUNT m /srv/m | rem\nmount n \"/srv/n > x\"",
       {{'K', "/srv/k"}, {'L', "/srv/l"}, {'M', "/srv/m"}, {'N', "/srv/n > x"}},
       {Skipped(3, "mount option -freesize 5 is not needed")}},
      // "~" is the home directory; a relative path lies beside the file and is said so.
      {"mount o ~/dos\nmount p ~\nmount q ~other/dos\nmount r drive_r -freesize 9",
       {{'O', "/home/sysop/dos"}, {'P', "/home/sysop"}, {'R', "/home/sysop/.dosbox/drive_r"}},
       {Skipped(4,
                "~other/dos: another user's home directory is not followed; write the path in "
                "full"),
        Relative(5, "drive_r", "/home/sysop/.dosbox/drive_r",
                 "mount r /home/sysop/.dosbox/drive_r"),
        Skipped(5, "mount option -freesize 9 is not needed")}},
      {"mount S \"my dir\"",
       {{'S', "/home/sysop/.dosbox/my dir"}},
       {Relative(2, "my dir", "/home/sysop/.dosbox/my dir",
                 "mount s \"/home/sysop/.dosbox/my dir\"")}},
      // DOSBox mounts nothing but a directory, and then the drive is free for a later line.
      {"mount s /srv/missing\nmount s /srv/s",
       {{'S', "/srv/s"}},
       {Skipped(2, "/srv/missing is not a directory, so DOSBox mounts nothing as drive S:")}},
      {"imgmount a floppy.img -t floppy\nmount t /srv/%USER%",
       {},
       {Skipped(2, "imgmount is not followed (only directory mounts are)"),
        Skipped(3, "a mount line with % is not followed (DOSBox puts variables in)")}},
      // Sections: comments, a "[" line without "]" and other sections are not run.
      {"#mount c /srv/c\n%mount d /srv/d\n[half\nmount e /srv/e\n[dosbox]\nmount f /srv/f\n"
       "[AutoExec] # again\nmount g /srv/g",
       {{'E', "/srv/e"}, {'G', "/srv/g"}},
       {}},
  };
  for (const Case& c : cases) {
    DosboxDrives found = ReadDosboxDrives("[autoexec]\r\n" + c.autoexec + "\r\n", PosixHost());
    EXPECT_EQ(found.drives, c.drives) << c.autoexec;
    EXPECT_EQ(found.remarks, c.remarks) << c.autoexec;
  }
}

TEST(DosboxConfigTest, TakesGtpathFromTheLastSetLine) {
  struct Case {
    std::string autoexec;
    std::optional<std::string> gtpath;
    std::vector<std::string> remarks = {};
  } cases[] = {
      {"SET GTPATH=C:\\GT", "C:\\GT"},
      {"set  gtpath=C:\\GT\nSet GtPath=D:\\BBS > nul", "D:\\BBS"},
      {"@set GTPATH=C:\\GT\nset GTPATH=", std::nullopt},
      {"set GTPATH = C:\\GT",
       std::nullopt,
       {Skipped(2,
                "\"GTPATH \" is another variable than GTPATH (no blank may stand before the =)")}},
      {"set GTPATH=%HOMEDRIVE%\\GT",
       std::nullopt,
       {Skipped(2, "SET GTPATH= with % is not followed (DOSBox puts variables in)")}},
      {"set GTPATHS=C:\\X\nset\nset GTPATH", std::nullopt},
  };
  for (const Case& c : cases) {
    DosboxDrives found = ReadDosboxDrives("[autoexec]\n" + c.autoexec + "\n", PosixHost());
    EXPECT_EQ(found.gtpath, c.gtpath) << c.autoexec;
    EXPECT_EQ(found.remarks, c.remarks) << c.autoexec;
  }
}

// The configuration that Debian's DOSBox 0.74-3 writes ("config -writeconf FILE"), with a
// sysop's lines added to its [autoexec] section.
TEST(DosboxConfigTest, ReadsTheConfigurationThatDosboxWrites) {
  const std::string config = test_support::ReadFile(std::filesystem::path(KOVISK_SOURCE_DIR) /
                                                    "src/host/testdata/dosbox-0.74-3.conf");
  ASSERT_NE(config.find("[autoexec]"), std::string::npos);
  DosboxDrives found = ReadDosboxDrives(config, PosixHost());
  EXPECT_EQ(found.drives, (std::map<char, std::string>{
                              {'C', "/home/sysop/dosbox/c"},
                              {'D', "/srv/bbs files"},
                              {'E', "/home/sysop/.dosbox/cdrom"},
                          }));
  EXPECT_EQ(found.gtpath, "C:\\GT");
  EXPECT_EQ(
      found.remarks,
      (std::vector<std::string>{
          Skipped(252, "mount option -freesize 1024 is not needed"),
          Relative(254, "cdrom", "/home/sysop/.dosbox/cdrom", "mount e /home/sysop/.dosbox/cdrom"),
          Skipped(254, "mount option -usecd 0 is not needed"),
          Skipped(254, "mount option -ioctl is not needed"),
          Skipped(255, "imgmount is not followed (only directory mounts are)"),
      }));
}

TEST(DosboxConfigTest, NoAutoexecNoDrives) {
  DosboxDrives found = ReadDosboxDrives("[dosbox]\nmachine=svga_s3\nmount c /x\n", PosixHost());
  EXPECT_TRUE(found.drives.empty());
  EXPECT_FALSE(found.gtpath);
  EXPECT_TRUE(found.remarks.empty());
}

TEST(DosboxConfigTest, TildeIsANameWhereTheSystemHasNoHome) {
  DosboxHost host = PosixHost();
  host.home.reset();
  DosboxDrives found = ReadDosboxDrives("[autoexec]\nmount c ~/c\n", host);
  EXPECT_EQ(found.drives, (std::map<char, std::string>{{'C', "/home/sysop/.dosbox/~/c"}}));
  EXPECT_EQ(found.remarks.size(), 1u);
}

}  // namespace
}  // namespace kovisk::host
