/*
 * Runs MapDrives against an in-memory environment, user database and file system, so that drive
 * mapping is tested without touching the host. The fixture's Map stores a configuration text,
 * passes it with --dosbox-conf and leaves what MapDrives said in `notices_` and `errors_`, which
 * the tests then compare with whole expected texts. The tests choose who owns the configuration,
 * what HOME holds and which directories exist, and check the resulting drives and the account
 * given of "~". The fixture's state outlives one Map call, so a test with several cases has to
 * reset the parts it varies.
 */
#include "app/drive_mapping.h"

#include <gtest/gtest.h>

#include "testing/capturing_output.h"
#include "testing/map_environment.h"
#include "testing/memory_user_files.h"
#include "testing/process.h"

namespace kovisk::app {
namespace {

using test_support::kSystemHasDriveLetters;

// A home directory of this system's form.
std::string Home(const std::string& user) {
  return (kSystemHasDriveLetters ? "C:\\Users\\" : "/home/") + user;
}

// The BBS user's DOSBox configuration, which root's cron hands to kovisk.
class DriveMappingTest : public ::testing::Test {
 protected:
  DriveMappingTest() {
    // HOME is root's while the configuration lies in the home of bbs, so a "~" taken from the
    // wrong user shows up as a different path.
    environment_.Set("HOME", Home("root"));
    for (const char* user : {"bbs", "root", "sysop"}) files_.homes[user] = Home(user);
    // Both bbs and root have a dosbox/c. Whichever home is chosen, the mount finds a directory,
    // and the mapped path alone tells which one it was.
    files_.directories = {Home("bbs") + "/dosbox/c", Home("root") + "/dosbox/c",
                          Home("sysop") + "/d"};
  }

  // The mapping of a configuration with these [autoexec] lines, from line 2 on.
  std::optional<DriveMapping> Map(const std::string& autoexec,
                                  const std::vector<std::string>& arguments = {}) {
    files_.files[config_] = "[autoexec]\n" + autoexec + "\n";
    std::vector<std::string> with_config = arguments;
    with_config.push_back("--dosbox-conf=" + config_);
    // Remarks would pile up over several calls in one test, so both outputs start empty here and a
    // case sees its own remarks alone.
    errors_ = {};
    notices_ = {};
    return MapDrives(ParseOptions(with_config), environment_, files_, errors_, notices_);
  }

  // A notice of a line of the configuration.
  std::string Notice(int line, const std::string& text) {
    return "kovisk: " + config_ + ":" + std::to_string(line) + ": " + text + "\n";
  }

  // The configuration sits one folder below the home. A relative mount is thus seen to start from
  // .dosbox and not from the home itself.
  const std::string config_ = Home("bbs") + "/.dosbox/dosbox.conf";
  test_support::MapEnvironment environment_;
  test_support::MemoryUserFiles files_;
  test_support::CapturingErrorOutput errors_;
  test_support::CapturingErrorOutput notices_;
};

TEST_F(DriveMappingTest, TildeIsTheHomeOfTheUserWhoOwnsTheConfiguration) {
  const std::string bbs_c = Home("bbs") + "/dosbox/c";
  const std::string root_c = Home("root") + "/dosbox/c";
  const std::string unknown = ", user id 1234, is not in the user database";
  struct Case {
    const char* name;
    // An owner with an id but no name is one the user database does not know; one with a name but
    // no home is known without a directory. Each gives its own wording in the expected notice.
    std::optional<platform::FileOwner> owner;  // nothing: the lookup fails
    std::optional<std::string> home_variable;
    std::string autoexec;
    std::map<char, std::string> drives;
    std::string notices;
    std::string tilde;
  } cases[] = {
      {"the owner's home",
       platform::FileOwner{"1001", "bbs", Home("bbs")},
       Home("root"),
       "mount c ~/dosbox/c",
       {{'C', bbs_c}},
       "",
       "~ is " + Home("bbs") + ", the home of bbs, who owns the configuration"},
      {"another user's home, and no word of whose \"~\" is",
       platform::FileOwner{"1001", "bbs", Home("bbs")},
       Home("root"),
       "mount c ~root/dosbox/c\nmount d ~sysop/d",
       {{'C', root_c}, {'D', Home("sysop") + "/d"}},
       "",
       ""},
      {"an unknown user, whose mount changes nothing else",
       platform::FileOwner{"1001", "bbs", Home("bbs")},
       Home("root"),
       "mount d ~nobody-such/d\nmount c ~/dosbox/c",
       {{'C', bbs_c}},
       Notice(2,
              "~nobody-such/d: the user name nobody-such is not known, so drive D: is not "
              "mapped; skipped"),
       "~ is " + Home("bbs") + ", the home of bbs, who owns the configuration"},
      {"an owner the user database does not know",
       platform::FileOwner{"1234", std::nullopt, std::nullopt},
       Home("root"),
       "mount c ~/dosbox/c",
       {{'C', root_c}},
       Notice(2, "~ is taken as HOME, " + Home("root") + ": the owner of this file" + unknown),
       "~ is " + Home("root") + ", HOME, as the owner of the configuration" + unknown},
      {"an owner without a home",
       platform::FileOwner{"1001", "bbs", std::nullopt},
       Home("root"),
       "mount c ~/dosbox/c",
       {{'C', root_c}},
       Notice(2, "~ is taken as HOME, " + Home("root") +
                     ": the owner of this file, bbs, has no home directory in the user database"),
       "~ is " + Home("root") +
           ", HOME, as the owner of the configuration, bbs, has no home directory in the user "
           "database"},
      {"an owner that cannot be told",
       std::nullopt,
       Home("root"),
       "mount c ~/dosbox/c",
       {{'C', root_c}},
       Notice(2, "~ is taken as HOME, " + Home("root") +
                     ": the owner of this file cannot be told (Permission denied)"),
       "~ is " + Home("root") +
           ", HOME, as the owner of the configuration cannot be told (Permission denied)"},
      {"no home at all",
       platform::FileOwner{"1234", std::nullopt, std::nullopt},
       std::nullopt,
       "mount c ~/dosbox/c\nmount d ~sysop/d",
       {{'D', Home("sysop") + "/d"}},
       Notice(2, "~/dosbox/c: ~ stands for no directory: the owner of this file" + unknown +
                     ", and HOME is not set, so drive C: is not mapped; skipped"),
       "~ stands for no directory: the owner of the configuration" + unknown +
           ", and HOME is not set"},
  };
  for (const Case& c : cases) {
    // Windows has no HOME for "~" to fall back on.
    if (kSystemHasDriveLetters && c.home_variable && c.tilde.find("HOME,") != std::string::npos) {
      // The cases that fall back on HOME are found by "HOME," in their expected account. The case
      // with no home at all says "HOME is not set", without that comma, and still runs on either
      // kind of system.
      continue;
    }
    // Owners and the lookup failure stay in `files_` from one case to the next. Without clearing
    // both, the case after the failing lookup would still fail, and an earlier owner could answer
    // for a later one.
    files_.owners.clear();
    files_.owner_failure.reset();
    if (c.owner) {
      files_.owners[config_] = *c.owner;
    } else {
      files_.owner_failure = platform::FailureCode::kPermissionDenied;
    }
    // An unset HOME is given as an empty value. The last case expects "HOME is not set" for it, so
    // empty has to count as unset.
    environment_.Set("HOME", c.home_variable.value_or(""));
    std::optional<DriveMapping> mapping = Map(c.autoexec);
    ASSERT_TRUE(mapping) << c.name;
    EXPECT_EQ(mapping->drives, c.drives) << c.name;
    EXPECT_EQ(notices_.text(), c.notices) << c.name;
    EXPECT_EQ(mapping->tilde, c.tilde) << c.name;
    // An unresolved "~" costs at most its own drive: it is told as a notice, never as an error,
    // and a mapping still comes back.
    EXPECT_EQ(errors_.text(), "") << c.name;
  }
}

// Where files have no owners (Windows), "~" is a name like any other and nobody's home.
TEST_F(DriveMappingTest, TildeIsANameWhereFilesHaveNoOwners) {
  // No owner is entered for the configuration in this test. The directory is literally named "~"
  // and lies beside the configuration, so finding it proves that the path was taken as relative.
  files_.directories.insert(Home("bbs") + "/.dosbox/~/dosbox/c");
  std::optional<DriveMapping> mapping = Map("mount c ~/dosbox/c");
  ASSERT_TRUE(mapping);
  EXPECT_EQ(mapping->drives.at('C'), Home("bbs") + "/.dosbox/~/dosbox/c");
  EXPECT_EQ(mapping->tilde, "");
}

// Nightly quiet runs keep only the remarks that change the run; --show-drives says them all.
TEST_F(DriveMappingTest, QuietRunsSayOnlyWhatChangesTheRun) {
  files_.owners[config_] = {"1001", "bbs", Home("bbs")};
  files_.directories.insert(Home("bbs") + "/.dosbox/cdrom");
  const std::string autoexec =
      "mount c ~/dosbox/c -freesize 1024\nmount e cdrom\nimgmount f cd.iso -t iso\n"
      "mount d ~nobody-such/d\nmount -cd";
  const std::string passed_over =
      Notice(2, "mount option -freesize 1024 is not needed; skipped") +
      Notice(3, "the mount path cdrom is relative: kovisk takes it from this file's folder (" +
                    Home("bbs") +
                    "/.dosbox/cdrom), DOSBox from the directory it is started in; "
                    "write the full path to be sure: mount e " +
                    Home("bbs") + "/.dosbox/cdrom");
  const std::string changing =
      Notice(4, "imgmount is not followed (only directory mounts are); skipped") +
      Notice(5,
             "~nobody-such/d: the user name nobody-such is not known, so drive D: is not "
             "mapped; skipped");
  const std::string cd = Notice(6, "mount -cd lists the CD drives and mounts nothing; skipped");
  struct Case {
    std::vector<std::string> arguments;
    std::string notices;
  } cases[] = {
      {{}, passed_over + changing + cd},
      {{"--quiet"}, changing},
      {{"--quiet", "--show-drives"}, passed_over + changing + cd},
  };
  for (const Case& c : cases) {
    std::optional<DriveMapping> mapping = Map(autoexec, c.arguments);
    ASSERT_TRUE(mapping);
    // C: and E: are mapped in each case. The arguments change what is said about the
    // configuration, not what is read from it.
    EXPECT_EQ(mapping->drives.size(), 2u);
    EXPECT_EQ(notices_.text(), c.notices) << c.arguments.size();
  }
}

}  // namespace
}  // namespace kovisk::app
