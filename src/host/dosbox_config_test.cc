#include "host/dosbox_config.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/disk_files.h"

namespace kovisk::host {

void PrintTo(const DosboxRemark& remark, std::ostream* out) {
  *out << (remark.changes_run ? "changes the run: " : "changes nothing: ") << remark.text;
}

namespace {

// A POSIX system on which every path is a directory, except those that say "missing" and
// those with a double quote in them; sysop runs DOSBox, and bbs is another user.
DosboxHost PosixHost() {
  return DosboxHost{
      "/home/sysop/.dosbox/",
      "/home/sysop",
      "",
      [](const std::string& user) -> std::optional<std::string> {
        if (user == "sysop" || user == "bbs") return "/home/" + user;
        return std::nullopt;
      },
      [](std::string_view path) { return path.starts_with("/"); },
      [](std::string_view directory, std::string_view path) {
        return std::string(directory) + std::string(path);
      },
      [](const std::string& path) {
        return path.find("missing") == std::string::npos && path.find('"') == std::string::npos;
      },
  };
}

// What the reading says of a line, or a part of it, that leaves the drives or GTPATH
// otherwise than it asks.
DosboxRemark Skipped(int line, std::string_view text) {
  return {std::to_string(line) + ": " + std::string(text) + "; skipped", true};
}

// What the reading says of an option or a line that it takes as it asks all the same.
DosboxRemark PassedOver(int line, std::string_view text) {
  return {std::to_string(line) + ": " + std::string(text) + "; skipped", false};
}

DosboxRemark Relative(int line, std::string_view written, std::string_view full,
                      std::string_view mount) {
  return {std::to_string(line) + ": the mount path " + std::string(written) +
              " is relative: kovisk takes it from this file's folder (" + std::string(full) +
              "), DOSBox from the directory it is started in; write the full path to be sure: " +
              std::string(mount),
          false};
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
    std::vector<DosboxRemark> remarks;
  } cases[] = {
      {"mount c /srv/c", {{'C', "/srv/c"}}, {}},
      // Options kovisk does not need are named one by one, each with its value, and the mount
      // is kept; -t dir|floppy|cdrom and -label are DOSBox's business alone.
      {"mount c /srv/c -freesize 1024",
       {{'C', "/srv/c"}},
       {PassedOver(2, "mount option -freesize 1024 is not needed")}},
      {"mount d /media/cdrom -t cdrom -usecd 0 -ioctl -label CD",
       {{'D', "/media/cdrom"}},
       {PassedOver(2, "mount option -usecd 0 is not needed"),
        PassedOver(2, "mount option -ioctl is not needed")}},
      {"mount -t floppy -size 512,1,2880,2880 a /srv/a -label DISK extra",
       {{'A', "/srv/a"}},
       {PassedOver(2, "mount option -size 512,1,2880,2880 is not needed"),
        PassedOver(2, "mount word extra is not needed")}},
      {"mount -freesize 10 b /srv/b -t dir",
       {{'B', "/srv/b"}},
       {PassedOver(2, "mount option -freesize 10 is not needed")}},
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
        PassedOver(5, "mount -cd lists the CD drives and mounts nothing")}},
      // Quotes hold blanks in a word that starts with one; elsewhere they are characters.
      {"mount h \"/srv/bbs files\" -label BBS\nmount i /srv/\"x y\"",
       {{'H', "/srv/bbs files"}},
       {Skipped(3, "/srv/\"x is not a directory, so DOSBox mounts nothing as drive I:")}},
      // The shell's "@", redirections and pipes, and the other names of the program.
      {"@MOUNT  K  /srv/k  > nul\nz:\\mount.com l /srv/l>c:\\log.txt -freesize 5\n"
       "Z:\\MOUNT m /srv/m | rem\nmount n \"/srv/n > x\"",
       {{'K', "/srv/k"}, {'L', "/srv/l"}, {'M', "/srv/m"}, {'N', "/srv/n > x"}},
       {PassedOver(3, "mount option -freesize 5 is not needed")}},
      // A relative path lies beside the file and is said so.
      {"mount r drive_r -freesize 9",
       {{'R', "/home/sysop/.dosbox/drive_r"}},
       {Relative(2, "drive_r", "/home/sysop/.dosbox/drive_r",
                 "mount r /home/sysop/.dosbox/drive_r"),
        PassedOver(2, "mount option -freesize 9 is not needed")}},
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
    std::vector<DosboxRemark> remarks = {};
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
      (std::vector<DosboxRemark>{
          PassedOver(252, "mount option -freesize 1024 is not needed"),
          Relative(254, "cdrom", "/home/sysop/.dosbox/cdrom", "mount e /home/sysop/.dosbox/cdrom"),
          PassedOver(254, "mount option -usecd 0 is not needed"),
          PassedOver(254, "mount option -ioctl is not needed"),
          Skipped(255, "imgmount is not followed (only directory mounts are)"),
      }));
}

TEST(DosboxConfigTest, NoAutoexecNoDrives) {
  DosboxDrives found = ReadDosboxDrives("[dosbox]\nmachine=svga_s3\nmount c /x\n", PosixHost());
  EXPECT_TRUE(found.drives.empty());
  EXPECT_FALSE(found.gtpath);
  EXPECT_TRUE(found.remarks.empty());
}

TEST(DosboxConfigTest, TildeIsAHomeDirectoryAsTheShellReadsIt) {
  using Drives = std::map<char, std::string>;
  struct Case {
    std::string path;  // as the mount line writes it
    Drives drives;
    bool uses_home;
    std::vector<DosboxRemark> remarks = {};
  } cases[] = {
      {"~", {{'C', "/home/sysop"}}, true},
      {"~/x", {{'C', "/home/sysop/x"}}, true},
      {"\"~/a b\"", {{'C', "/home/sysop/a b"}}, true},
      {"~bbs/x", {{'C', "/home/bbs/x"}}, false},
      {"~bbs", {{'C', "/home/bbs"}}, false},
      {"~nobody-such/x",
       {},
       false,
       {Skipped(2,
                "~nobody-such/x: the user name nobody-such is not known, so drive C: is not "
                "mapped")}},
      // Only a leading "~" stands for a home.
      {"a~/x",
       {{'C', "/home/sysop/.dosbox/a~/x"}},
       false,
       {Relative(2, "a~/x", "/home/sysop/.dosbox/a~/x", "mount c /home/sysop/.dosbox/a~/x")}},
  };
  for (const Case& c : cases) {
    DosboxDrives found = ReadDosboxDrives("[autoexec]\nmount c " + c.path + "\n", PosixHost());
    EXPECT_EQ(found.drives, c.drives) << c.path;
    EXPECT_EQ(found.uses_home, c.uses_home) << c.path;
    EXPECT_EQ(found.remarks, c.remarks) << c.path;
  }
}

// A "~" that may not be the home of the user who runs DOSBox is said once, at its first mount;
// where there is no home, a mount by "~" is skipped and "~name" is still followed.
TEST(DosboxConfigTest, SaysWhyTildeMayNotBeTheHomeOfTheUserWhoRunsDosbox) {
  DosboxHost host = PosixHost();
  host.home = "/root";
  host.home_doubt =
      "~ is taken as HOME, /root: the owner of this file, user id 1234, is not in "
      "the user database";
  DosboxDrives found =
      ReadDosboxDrives("[autoexec]\nmount e /srv/e\nmount c ~/c\nmount d ~\n", host);
  EXPECT_EQ(found.drives,
            (std::map<char, std::string>{{'C', "/root/c"}, {'D', "/root"}, {'E', "/srv/e"}}));
  EXPECT_EQ(found.remarks, (std::vector<DosboxRemark>{{"3: " + host.home_doubt, true}}));

  host.home.reset();
  host.home_doubt =
      "~ stands for no directory: the owner of this file, user id 1234, is not in "
      "the user database, and HOME is not set";
  found = ReadDosboxDrives("[autoexec]\nmount c ~/c\nmount d ~bbs/d\n", host);
  EXPECT_EQ(found.drives, (std::map<char, std::string>{{'D', "/home/bbs/d"}}));
  EXPECT_TRUE(found.uses_home);
  EXPECT_EQ(found.remarks, (std::vector<DosboxRemark>{Skipped(
                               2, "~/c: " + host.home_doubt + ", so drive C: is not mapped")}));
}

// Where "~" is a name like any other (Windows), a path that starts with one is relative.
TEST(DosboxConfigTest, TildeIsANameWhereTheSystemHasNoHomes) {
  DosboxHost host = PosixHost();
  host.home_of = nullptr;
  DosboxDrives found = ReadDosboxDrives("[autoexec]\nmount c ~/c\nmount d ~bbs\n", host);
  EXPECT_EQ(found.drives, (std::map<char, std::string>{{'C', "/home/sysop/.dosbox/~/c"},
                                                       {'D', "/home/sysop/.dosbox/~bbs"}}));
  EXPECT_FALSE(found.uses_home);
  EXPECT_EQ(found.remarks.size(), 2u);
}

}  // namespace
}  // namespace kovisk::host
