// End-to-end runs under the conditions of a real sysop's box: closed standard streams, a run
// from root's crontab beside a host owned by its own user, read-only files and mounts, a file
// system without free inodes, a directory sync that fails, devices in the place of host files,
// and a console that cannot be written. Runs as another user go through setpriv when the tests
// run as root (root ignores file modes).

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/disk_files.h"
#include "testing/host_tree.h"
#include "testing/process.h"
#include "testing/sysop_box.h"
#include "testing/test_support.h"

namespace kovisk::test_support {
namespace {

TEST_F(SysopBox, ClosedStandardStreamsNeverTakeTheConsoleIntoAHostFile) {
  // Enough requests that the console text passes any output buffer, so that it is written
  // while the message base is open.
  std::string records;
  for (int n = 1; n <= 150; ++n) records += MessageRecord(n, "ECHOMAIL REPORT", 370, 5);
  const auto lay_out = [&] {
    fs::remove_all(drive_);
    LayOut();
    WriteFile(drive_ / "gt/netmail/message.ctl", records);
  };
  lay_out();
  ASSERT_EQ(RunVia({}).status, 0);
  const auto answered = ReadTree(root_);
  for (int fd : {0, 1, 2}) {
    for (bool quiet : {false, true}) {
      lay_out();
      const std::string closing = std::to_string(fd) + "<&-";
      Result result =
          RunVia({"/bin/sh", "-c", "exec \"$0\" \"$@\" " + closing},
                 quiet ? std::vector<std::string>{"--quiet"} : std::vector<std::string>{});
      EXPECT_EQ(result.status, 0) << fd << quiet;
      EXPECT_EQ(TreeDifference(answered, ReadTree(root_)), "")
          << "fd " << fd << (quiet ? " closed, --quiet" : " closed");
    }
  }
}

TEST_F(SysopBox, ReplacedAndCreatedFilesStayTheHostsUsers) {
  if (!AsRoot()) GTEST_SKIP() << "giving files to another user needs root";
  MakeVersion16();
  fs::remove(drive_ / "MAILOUT/GCONSOL.CTL");
  ChownTree(kHostUser, kHostGroup);
  const fs::path bundle = drive_ / "gt/netmail/gtmsgs/00001.mes";
  ASSERT_EQ(::chmod(bundle.c_str(), 0664), 0);

  // From root's crontab: the replaced bundle and the control file made anew stay the host's.
  Result result = RunVia({});
  ASSERT_NE(result.output.find("(Msg # 3)"), std::string::npos) << result.output;
  ASSERT_NE(ReadFile(bundle), kBundle);
  struct stat replaced = StatOf(bundle);
  EXPECT_EQ(replaced.st_uid, kHostUser);
  EXPECT_EQ(replaced.st_gid, kHostGroup);
  EXPECT_EQ(replaced.st_mode & 07777, 0664u);
  struct stat created = StatOf(drive_ / "MAILOUT/GCONSOL.CTL");
  EXPECT_EQ(created.st_uid, kHostUser);
  EXPECT_EQ(created.st_gid, kHostGroup);

  // As the host's own user, a group-writable bundle stays group-writable.
  fs::remove_all(drive_);
  LayOut();
  MakeVersion16();
  std::optional<std::vector<std::string>> host_user = AsHostUser();
  if (!host_user) GTEST_SKIP() << "setpriv is not installed";
  ASSERT_EQ(::chmod(bundle.c_str(), 0660), 0);
  result = RunVia(*host_user);
  ASSERT_NE(ReadFile(bundle), kBundle) << result.output << result.errors;
  replaced = StatOf(bundle);
  EXPECT_EQ(replaced.st_uid, kHostUser);
  EXPECT_EQ(replaced.st_gid, kHostGroup);
  EXPECT_EQ(replaced.st_mode & 07777, 0660u);
}

TEST_F(SysopBox, TheLogAndThePageARootRunMakesAreTheHostsAndAnUnwritableLogSaysWhoseItIs) {
  if (!AsRoot()) GTEST_SKIP() << "giving files to another user needs root";
  std::optional<std::vector<std::string>> host_user = AsHostUser();
  if (!host_user) GTEST_SKIP() << "setpriv is not installed";
  // The host's directory, set-group-ID and writable by the BBS group, under a cron umask.
  const fs::path logs = root_ / "srv";
  fs::create_directory(logs);
  ASSERT_EQ(::chown(logs.c_str(), kHostUser, kHostGroup), 0);
  ASSERT_EQ(::chmod(logs.c_str(), 02775), 0);
  ASSERT_EQ(::chown(root_.c_str(), kHostUser, kHostGroup), 0);
  ASSERT_EQ(::chmod(root_.c_str(), 0775), 0);
  fs::remove(drive_ / "MAILOUT/GCONSOL.CTL");
  ASSERT_EQ(::chmod((drive_ / "MAILOUT").c_str(), 02775), 0);
  const mode_t umask_before = ::umask(022);
  const fs::path log = logs / "kovisk.log";
  const fs::path page = logs / "overview.html";
  Result result = RunVia({}, {"--log", log.string()});
  ASSERT_EQ(result.status, 0) << result.errors;
  Result overview = RunVia({}, {"--overview", "--html", page.string()});
  ASSERT_EQ(overview.status, 0) << overview.errors;
  for (const fs::path& made : {log, page, drive_ / "MAILOUT/GCONSOL.CTL"}) {
    const struct stat info = StatOf(made);
    EXPECT_EQ(info.st_uid, kHostUser) << made;
    EXPECT_EQ(info.st_gid, kHostGroup) << made;
    EXPECT_EQ(info.st_mode & 07777, 0664u) << made;
  }

  // A log that root's run made before it was taken care of: the host's user cannot write it.
  ASSERT_EQ(::chown(log.c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
  const std::string before = ReadFile(log);
  for (bool exit_status : {false, true}) {
    std::vector<std::string> arguments{"--quiet", "--log", log.string()};
    if (exit_status) arguments.insert(arguments.begin(), "--exit-status");
    result = RunVia(*host_user, arguments);
    EXPECT_EQ(result.status, exit_status ? 1 : 0) << result.errors;
    EXPECT_NE(result.errors.find("kovisk: cannot write the log " + log.string() +
                                 ": Permission denied; the run goes on without it\n"
                                 "kovisk:   " +
                                 log.string() +
                                 " belongs to root, and this run is user 4321's, who may not "
                                 "write it: give it to user 4321 (as root: chown 4321 " +
                                 log.string() + "), or run kovisk as root\n"),
              std::string::npos)
        << result.errors;
    // The run itself went on, and said what it did.
    EXPECT_NE(result.output.find("  DONE\n"), std::string::npos) << result.output;
  }
  EXPECT_EQ(ReadFile(log), before);
  ::umask(umask_before);
}

TEST_F(SysopBox, AnOverviewPageThatReplacesAnotherKeepsItsModeAndOwner) {
  const fs::path page = root_ / "overview.html";
  WriteFile(page, "old page");
  ASSERT_EQ(::chmod(page.c_str(), 0640), 0);
  if (AsRoot()) {
    ASSERT_EQ(::chown(page.c_str(), kHostUser, kHostGroup), 0);
  }
  const struct stat before = StatOf(page);
  Result result = RunVia({}, {"--overview", "--html", page.string()});
  ASSERT_EQ(result.status, 0) << result.errors;
  ASSERT_NE(ReadFile(page), "old page");
  const struct stat after = StatOf(page);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

TEST_F(SysopBox, AReadOnlyMessageBaseAnswersNothing) {
  MakeVersion16();
  std::optional<std::vector<std::string>> host_user = AsHostUser();
  if (!host_user) GTEST_SKIP() << "setpriv is not installed";
  const fs::path control = drive_ / "gt/netmail/message.ctl";
  ASSERT_EQ(::chmod(control.c_str(), 0444), 0);
  const auto before = ReadTree(root_);
  for (const char* option : {"", "--dry-run"}) {
    Result result =
        RunVia(*host_user, *option ? std::vector<std::string>{option} : std::vector<std::string>{});
    EXPECT_EQ(TreeDifference(before, ReadTree(root_)), "") << option;
    EXPECT_TRUE(result.output.ends_with("  SEARCHING:\n\nPermission denied in ScanRequests\n"))
        << option << "\n"
        << result.output;
    EXPECT_NE(result.errors.find("kovisk: Permission denied in ScanRequests: "
                                 "C:\\GT\\NETMAIL\\MESSAGE.CTL\n"
                                 "kovisk:   host path " +
                                 control.string() + "\n"),
              std::string::npos)
        << option << "\n"
        << result.errors;
    EXPECT_NE(result.errors.find("nothing was answered"), std::string::npos) << result.errors;
  }
  // Without a request there is nothing to write, and the run goes through.
  WriteFile(control, MessageRecord(2, "Hello", 370, 5));
  ASSERT_EQ(::chmod(control.c_str(), 0444), 0);
  EXPECT_TRUE(RunVia(*host_user).output.ends_with("  SEARCHING:\n  DONE\n"));
}

TEST_F(SysopBox, DiskFailuresOfTheReplyAreNamedWithTheSystemsOwnWords) {
  // A directory that the running user may not write: the work file cannot be made.
  {
    MakeVersion16();
    std::optional<std::vector<std::string>> host_user = AsHostUser();
    if (!host_user) GTEST_SKIP() << "setpriv is not installed";
    const fs::path messages = drive_ / "gt/netmail/gtmsgs";
    ASSERT_EQ(::chmod(messages.c_str(), 0555), 0);
    Result result = RunVia(*host_user);
    ASSERT_EQ(::chmod(messages.c_str(), 0755), 0);
    EXPECT_TRUE(
        result.output.ends_with("(Msg # 3)\n\nBad file name or number in ReportErrorTrap\n"))
        << result.output;
    EXPECT_NE(result.errors.find("kovisk: Permission denied in OpenReportBody: "
                                 "C:\\GT\\NETMAIL\\GTMSGS\\TEMP.BAK\n"
                                 "kovisk:   host path " +
                                 (messages / "TEMP.BAK").string() + "\n"),
              std::string::npos)
        << result.errors;
    EXPECT_EQ(ReadFile(messages / "00001.mes"), kBundle);
  }
  if (!AsRoot()) return;

  // A file system without a free inode: the version-15 text cannot be made.
  {
    const fs::path disk = root_ / "small";
    fs::create_directories(disk);
    SmallDisk small_disk(disk, 1 << 20, /*inodes=*/64);
    if (!small_disk.mounted()) GTEST_SKIP() << "cannot mount a small disk here";
    fs::remove_all(drive_);
    LayOut();
    fs::remove(drive_ / "gt/netmail/gtmsgs/00003.msg");
    fs::copy(drive_, disk / "c", fs::copy_options::recursive);
    const fs::path drive = disk / "c";
    environment_["KOVISK_DRIVE_C"] = drive.string();
    for (int i = 0; ::close(::creat((disk / ("f" + std::to_string(i))).c_str(), 0644)) == 0; ++i) {
    }
    drive_ = drive;
    Result result = RunVia({});
    EXPECT_TRUE(result.output.ends_with("\n\nBad file name or number in ReportErrorTrap\n"))
        << result.output;
    EXPECT_NE(result.errors.find("kovisk: Disk full (No space left on device) in OpenReportBody: "
                                 "C:\\GT\\NETMAIL\\GTMSGS\\00003.MSG\n"),
              std::string::npos)
        << result.errors;
    EXPECT_NE(result.errors.find("the request stays for the next run"), std::string::npos);
    drive_ = root_ / "c";
    environment_["KOVISK_DRIVE_C"] = drive_.string();
  }

  // A read-only mount of the message directory.
  {
    fs::remove_all(drive_);
    LayOut();
    MakeVersion16();
    const fs::path messages = drive_ / "gt/netmail/gtmsgs";
    if (::mount(messages.c_str(), messages.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      GTEST_SKIP() << "cannot mount here";
    }
    const bool read_only =
        ::mount(nullptr, messages.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    Result result = RunVia({});
    ::umount2(messages.c_str(), MNT_DETACH);
    if (!read_only) GTEST_SKIP() << "cannot mount read-only here";
    EXPECT_NE(result.errors.find("kovisk: Permission denied (Read-only file system) in "
                                 "OpenReportBody: C:\\GT\\NETMAIL\\GTMSGS\\TEMP.BAK\n"),
              std::string::npos)
        << result.errors;
  }
}

TEST_F(SysopBox, AFailedDirectorySyncLeavesTheRequestForTheNextRun) {
  const std::string strace = FindOnPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  MakeVersion16();
  const std::string control = ReadFile(drive_ / "gt/netmail/message.ctl");
  // The work file is pushed to the disk first, then the directory of the rename.
  Result result = RunVia({strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                          "inject=fsync:error=EIO:when=2"});
  EXPECT_TRUE(result.output.ends_with("(Msg # 3)\n\nDevice I/O error in FinishReportBody\n"))
      << result.output;
  EXPECT_EQ(ReadFile(drive_ / "gt/netmail/message.ctl"), control);
  // The next run answers it again, and ends with the tree of a clean run.
  result = RunVia({});
  EXPECT_TRUE(result.output.ends_with("  DONE\n")) << result.output;
  const auto converged = ReadTree(root_);
  fs::remove_all(drive_);
  LayOut();
  MakeVersion16();
  RunVia({});
  EXPECT_EQ(TreeDifference(converged, ReadTree(root_)), "");
}

TEST_F(SysopBox, ADirectoryThatCannotBeOpenedForItsSyncIsSaidOnce) {
  MakeVersion16();
  // Named as the program writes them: a directory that cannot be read cannot be searched for
  // a name in other case.
  fs::rename(drive_ / "gt/netmail/gtmsgs/00001.mes", drive_ / "gt/netmail/gtmsgs/00001.MES");
  // Two requests, both in bundle 1.
  WriteFile(drive_ / "gt/netmail/message.ctl", MessageRecord(3, "ECHOMAIL REPORT", 370, 5) +
                                                   MessageRecord(4, "ECHOMAIL REPORT", 370, 5));
  std::optional<std::vector<std::string>> host_user = AsHostUser();
  if (!host_user) GTEST_SKIP() << "setpriv is not installed";
  const fs::path messages = drive_ / "gt/netmail/gtmsgs";
  ASSERT_EQ(::chmod(messages.c_str(), 0333), 0);
  Result result = RunVia(*host_user);
  ASSERT_EQ(::chmod(messages.c_str(), 0755), 0);
  EXPECT_TRUE(result.output.ends_with("(Msg # 4)\n  DONE\n")) << result.output;
  const std::string said = "kovisk: the directory " + messages.string() + " cannot be opened";
  const size_t first = result.errors.find(said);
  EXPECT_NE(first, std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find(said, first + 1), std::string::npos) << result.errors;
}

TEST_F(SysopBox, ADeviceBehindALinkIsNeverOpened) {
  const std::string strace = FindOnPath("strace");
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  const fs::path trace = root_ / "trace.txt";
  for (const char* file :
       {"gt/netmail/message.ctl", "MAILOUT/GCONSOL.CTL", "gt/netmail/gtmsgs/00003.msg"}) {
    fs::remove_all(drive_);
    LayOut();
    fs::remove(drive_ / file);
    fs::create_symlink("/dev/zero", drive_ / file);
    Result result = RunVia({strace, "-f", "-qq", "-o", trace.string(), "-e", "trace=open,openat"});
    // The version-15 text fails inside the error trap, which then names it.
    EXPECT_NE((result.output + result.errors).find("Path/File access error"), std::string::npos)
        << file << "\n"
        << result.output << result.errors;
    const std::string opens = ReadFile(trace);
    EXPECT_EQ(opens.find(fs::path(file).filename().string() + "\""), std::string::npos)
        << file << "\n"
        << opens;
  }
}

TEST_F(SysopBox, AConsoleThatCannotBeWrittenIsSaidAtTheEnd) {
  const fs::path log = root_ / "kovisk.log";
  Result result =
      RunVia({"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full"}, {"--log", log.string()});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors,
            "kovisk: standard output could not be written (No space left on device); the "
            "console lines of this run are lost, the run itself went on as they would have "
            "said\n");
  EXPECT_NE(ReadFile(log).find("] the console could not be written (No space left on device)"),
            std::string::npos);
  // The request was answered all the same.
  EXPECT_NE(ReadFile(drive_ / "gt/netmail/gtmsgs/00003.msg"), "old text\r\n");
  EXPECT_NE(ReadFile(log).find("] answered 370/005"), std::string::npos);
}

}  // namespace
}  // namespace kovisk::test_support
