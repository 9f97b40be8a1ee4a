// End-to-end runs while the host acts on its files, as a host in DOSBox beside a cron job does:
// it replaces MESSAGE.CTL while a run answers and a second run starts, keeps ACLs, extended
// attributes and odd mode bits on its bundles, keeps a bundle behind a link, and runs on disks
// that fail a read, a write or a sync of an open file, or give no locks; a run that keeps one
// descriptor of the message directory for its pushes; and a run started with nohup, or under
// a file-size limit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/real_file_system.h"
#include "testing/disk_files.h"
#include "testing/host_tree.h"
#include "testing/process.h"
#include "testing/sysop_box.h"
#include "testing/test_support.h"

namespace kovisk::test_support {
namespace {

constexpr const char* kControl = "gt/netmail/message.ctl";
constexpr const char* kMessages = "gt/netmail/gtmsgs";

class HostActing : public SysopBox {
 protected:
  // The strace wrapper for `options`, or nothing when strace is not installed.
  static std::optional<std::vector<std::string>> Strace(std::vector<std::string> options) {
    const std::string strace = FindOnPath("strace");
    if (strace.empty()) return std::nullopt;
    std::vector<std::string> wrapper{strace, "-f", "-qq", "-o", "/dev/null"};
    wrapper.insert(wrapper.end(), options.begin(), options.end());
    // A sanitizer build's leak check cannot work under strace, and would say so at the end.
    wrapper.insert(wrapper.end(), {FindOnPath("env"), "ASAN_OPTIONS=detect_leaks=0"});
    return wrapper;
  }

  // The tree of a clean run on the host as it is laid out now, which is laid out again after.
  Tree CleanRunTree(const std::function<void()>& lay_out) {
    lay_out();
    RunVia({});
    Tree clean = ReadTree(drive_);
    fs::remove_all(drive_);
    lay_out();
    return clean;
  }

  // Every file of the tree with its bytes, and the extended attributes and mode of each file
  // of the message directory: what a replaced bundle must keep.
  std::map<std::string, std::string> Attributes() const {
    std::map<std::string, std::string> shown;
    for (const auto& entry : fs::directory_iterator(drive_ / kMessages)) {
      const std::string path = entry.path().string();
      struct stat info {};
      ::lstat(path.c_str(), &info);
      std::string text = "mode " + std::to_string(info.st_mode & 07777);
      char names[4096];
      const ssize_t size = ::listxattr(path.c_str(), names, sizeof names);
      for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t length = ::getxattr(path.c_str(), names + at, value, sizeof value);
        text += std::string(" ") + (names + at) + "=" +
                (length < 0 ? std::string("?") : std::string(value, static_cast<size_t>(length)));
      }
      shown[entry.path().filename().string()] = text;
    }
    return shown;
  }
};

// The host writes MESSAGE.CTL back as it read it when the run began (a host that keeps its
// base in memory), beside the old one and then in its place, or over the old one, while a run
// answers, slowed down at each sync; and a second run starts then, at requests the first one
// has answered already. The lock of the netmail directory keeps the second run waiting; the
// first stops before it writes into a file the host replaced; a last run finishes, and the tree
// is a clean run's.
TEST_F(HostActing, AHostThatReplacesTheBaseWhileARunAnswersLosesNoMessage) {
  std::optional<std::vector<std::string>> slow = Strace({"-e", "inject=fsync:delay_enter=40000"});
  if (!slow) GTEST_SKIP() << "strace is not installed";
  const auto lay_out = [&] {
    fs::remove_all(drive_);
    BuildSampleHost(drive_, {"--version", "16", "--requests", "20", "--messages", "200"});
  };
  const Tree clean = CleanRunTree(lay_out);
  const fs::path control = drive_ / "GT/NETMAIL/MESSAGE.CTL";
  const fs::path written = drive_ / "GT/NETMAIL/MESSAGE.NEW";
  std::string as_read;
  // A file written over in place stays the file the first run holds: it goes on.
  const struct {
    const char* name;
    std::function<void()> host;
    const char* first_ends;
  } cases[] = {
      {"renamed over it",
       [&] {
         WriteFile(written, as_read);
         fs::rename(written, control);
       },
       "\nPath/File access error in ScanRequests\n"},
      {"deleted, then renamed",
       [&] {
         WriteFile(written, as_read);
         fs::remove(control);
         fs::rename(written, control);
       },
       "\nPath/File access error in ScanRequests\n"},
      {"copied over it", [&] { WriteFile(control, as_read); }, "  DONE\n"},
  };
  const auto run_spec = [&] {
    // Both runs are slowed down, so that they would overlap.
    ProcessSpec spec;
    spec.program = (*slow)[0];
    spec.arguments = std::vector<std::string>(slow->begin() + 1, slow->end());
    spec.arguments.push_back(KOVISK_BINARY);
    spec.environment = environment_;
    spec.working_directory = drive_.string();
    spec.errors = Errors::kApart;
    return spec;
  };
  // How many headers of the base say that their request is answered.
  const auto answered = [&] {
    const std::string bytes = ReadFile(control);
    int count = 0;
    for (size_t at = bytes.find("KOV ECHOMAIL REPORT"); at != std::string::npos;
         at = bytes.find("KOV ECHOMAIL REPORT", at + 1)) {
      ++count;
    }
    return count;
  };
  for (const auto& c : cases) {
    lay_out();
    as_read = ReadFile(control);
    StartedProcess first = StartProcess(run_spec());
    // Once the first run has answered the requests of the first bundle, and one of the next.
    for (int waited = 0; answered() < 4 && waited < 3000; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(answered(), 4) << c.name;
    c.host();
    StartedProcess second = StartProcess(run_spec());
    const Result first_end = WaitProcess(std::move(first));
    const Result second_end = WaitProcess(std::move(second));
    EXPECT_TRUE(first_end.output.ends_with(c.first_ends)) << c.name << "\n" << first_end.output;
    const bool said_replaced =
        first_end.errors.find("the host replaced this file") != std::string::npos;
    EXPECT_EQ(said_replaced, std::string(c.first_ends) != "  DONE\n") << c.name << "\n"
                                                                      << first_end.errors;
    EXPECT_NE(second_end.errors.find("waiting for another kovisk run"), std::string::npos)
        << c.name << "\n"
        << second_end.errors;
    EXPECT_TRUE(second_end.output.ends_with("  DONE\n")) << c.name << "\n" << second_end.output;
    // A last run answers whatever the two left.
    RunVia({});
    EXPECT_EQ(TreeDifference(clean, ReadTree(drive_)), "")
        << c.name << "\nfirst run:\n"
        << first_end.output << first_end.errors << "\nsecond run:\n"
        << second_end.output << second_end.errors;
  }
}

// A bundle with an access control list, extended attributes or set-group-ID and sticky bits
// keeps them when its reply replaces it, so that the host's user may still write it.
TEST_F(HostActing, AReplacedBundleKeepsItsAccessControlListAttributesAndModeBits) {
  if (!AsRoot()) GTEST_SKIP() << "giving files to another user needs root";
  const std::string setfacl = FindOnPath("setfacl");
  if (setfacl.empty()) GTEST_SKIP() << "setfacl is not installed (Debian: acl)";
  MakeVersion16();
  const fs::path bundle = drive_ / kMessages / "00001.mes";
  ASSERT_EQ(::chmod(bundle.c_str(), 02664 | S_ISVTX), 0);
  ProcessSpec acl;
  acl.program = setfacl;
  acl.arguments = {"-m", "u:" + std::to_string(kHostUser) + ":rw", bundle.string()};
  ASSERT_EQ(RunProcess(acl).status, 0);
  ASSERT_EQ(::setxattr(bundle.c_str(), "user.kovisk-test", "kept", 4, 0), 0);
  ASSERT_EQ(::setxattr(bundle.c_str(), "trusted.kovisk-test", "root's", 6, 0), 0);
  const auto before = Attributes();
  Result result = RunVia({});
  ASSERT_NE(ReadFile(bundle), kBundle) << result.output << result.errors;
  EXPECT_EQ(Attributes(), before);
  EXPECT_EQ(result.errors, "");
  // The access control list still lets the host's user write the answered bundle.
  std::optional<std::vector<std::string>> host_user =
      std::vector<std::string>{FindOnPath("setpriv"), "--reuid=" + std::to_string(kHostUser),
                               "--regid=" + std::to_string(kHostGroup), "--clear-groups"};
  if ((*host_user)[0].empty()) GTEST_SKIP() << "setpriv is not installed";
  ProcessSpec append;
  append.program = (*host_user)[0];
  append.arguments = {(*host_user)[1],       (*host_user)[2], (*host_user)[3], "/bin/sh", "-c",
                      "echo more >> \"$0\"", bundle.string()};
  EXPECT_EQ(RunProcess(append).status, 0);
}

// A run as the host's user cannot give a new bundle another's owner: it says so.
TEST_F(HostActing, WhatAReplacedBundleCouldNotKeepIsSaid) {
  if (!AsRoot()) GTEST_SKIP() << "files of another user need root";
  MakeVersion16();
  const std::optional<std::vector<std::string>> host_user = AsHostUser();
  if (!host_user) GTEST_SKIP() << "setpriv is not installed";
  // Owned by root, and writable by the host's group through the directory.
  const fs::path bundle = drive_ / kMessages / "00001.mes";
  ASSERT_EQ(::chown(bundle.c_str(), 0, kHostGroup), 0);
  ASSERT_EQ(::chmod(bundle.c_str(), 0664), 0);
  Result result = RunVia(*host_user);
  ASSERT_NE(ReadFile(bundle), kBundle) << result.output << result.errors;
  EXPECT_NE(result.errors.find("kovisk: the new C:\\GT\\NETMAIL\\GTMSGS\\00001.MES could not "
                               "keep its owner, user 0 of the file it replaced"),
            std::string::npos)
      << result.errors;
}

// A bundle that is a symbolic link stays one: the file it leads to gets the reply.
TEST_F(HostActing, ABundleThatIsALinkStaysALink) {
  MakeVersion16();
  const fs::path store = root_ / "store";
  fs::create_directories(store);
  const fs::path bundle = drive_ / kMessages / "00001.mes";
  fs::rename(bundle, store / "00001.mes");
  fs::create_symlink("../../../../store/00001.mes", bundle);
  Result result = RunVia({});
  EXPECT_TRUE(result.output.ends_with("  DONE\n")) << result.output << result.errors;
  ASSERT_TRUE(fs::is_symlink(bundle));
  EXPECT_EQ(fs::read_symlink(bundle), "../../../../store/00001.mes");
  EXPECT_NE(ReadFile(store / "00001.mes"), kBundle);
  EXPECT_NE(ReadFile(store / "00001.mes").find("\x18SOM2\r\n"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(store), fs::directory_iterator()), 1);
  EXPECT_FALSE(fs::exists(drive_ / kMessages / "TEMP.BAK"));
}

// A failure on a file that is already open names the file, by its DOS path and its host path,
// and says what to do, as every other failure does.
TEST_F(HostActing, AFailureOnAnOpenFileNamesTheFile) {
  MakeVersion16();
  const struct {
    const char* file;  // below the drive
    const char* dos;
    const char* inject;
    const char* said;
  } cases[] = {
      {kControl, "C:\\GT\\NETMAIL\\MESSAGE.CTL", "inject=pread64:error=EIO:when=2",
       "Device I/O error (Input/output error) in ScanRequests"},
      {kControl, "C:\\GT\\NETMAIL\\MESSAGE.CTL", "inject=pwrite64:error=EIO",
       "Device I/O error (Input/output error) in ScanRequests"},
      {kControl, "C:\\GT\\NETMAIL\\MESSAGE.CTL", "inject=fsync:error=EIO",
       "Device I/O error (Input/output error) in ScanRequests"},
      {kControl, "C:\\GT\\NETMAIL\\MESSAGE.CTL", "inject=close:error=EIO",
       "Device I/O error (Input/output error) in ScanRequests"},
      {"gt/nodelist.bbs", "C:\\GT\\NODELIST.BBS", "inject=pread64:error=EIO",
       "Device I/O error (Input/output error) in LookupNodelist"},
  };
  for (const auto& c : cases) {
    fs::remove_all(drive_);
    LayOut();
    MakeVersion16();
    const fs::path file = drive_ / c.file;
    std::optional<std::vector<std::string>> wrapper = Strace({"-P", file.string(), "-e", c.inject});
    if (!wrapper) GTEST_SKIP() << "strace is not installed";
    Result result = RunVia(*wrapper);
    EXPECT_NE(result.errors.find(std::string("kovisk: ") + c.said + ": " + c.dos + "\n" +
                                 "kovisk:   host path " + file.string() + "\nkovisk:   "),
              std::string::npos)
        << c.inject << " on " << c.file << "\n"
        << result.output << result.errors;
  }
}

// Whatever keeps a file's bytes from the disk fails the run; a directory that the file system
// cannot push to the disk is no failure.
TEST_F(HostActing, EverySyncErrorOfAFileIsAFailure) {
  const struct {
    const char* path;  // below the drive; "" for the message directory
    const char* error;
    const char* ends;
  } cases[] = {
      // The reply's own failure: the error trap writes it into the reply, and the run ends.
      {"gt/netmail/gtmsgs/TEMP.BAK", "EROFS", "(Msg # 3)\n"},
      {"gt/netmail/gtmsgs/TEMP.BAK", "EINVAL", "(Msg # 3)\n"},
      {kControl, "EROFS", "(Msg # 3)\n\nPermission denied in ScanRequests\n"},
      {kMessages, "EINVAL", "  DONE\n"},
      {kMessages, "EROFS", "  DONE\n"},
      {kMessages, "EIO", "(Msg # 3)\n\nDevice I/O error in FinishReportBody\n"},
  };
  for (const auto& c : cases) {
    fs::remove_all(drive_);
    LayOut();
    MakeVersion16();
    std::optional<std::vector<std::string>> wrapper = Strace(
        {"-P", (drive_ / c.path).string(), "-e", std::string("inject=fsync:error=") + c.error});
    if (!wrapper) GTEST_SKIP() << "strace is not installed";
    Result result = RunVia(*wrapper);
    EXPECT_TRUE(result.output.ends_with(c.ends)) << c.error << " on " << c.path << "\n"
                                                 << result.output << result.errors;
  }
}

// Each answered request pushes the message directory to the disk after its rename, through
// one descriptor of it that the run keeps: the directory is opened once for its listing and
// once for its pushes, however many requests the run answers.
TEST_F(HostActing, ARunPushesTheMessageDirectoryThroughOneDescriptor) {
  MakeVersion16();
  // Named as the program writes it, so that the listing is read once: a name found in other
  // case is looked for again between the work file's create and its rename.
  fs::rename(drive_ / kMessages / "00001.mes", drive_ / kMessages / "00001.MES");
  // Three requests, in slots 1 to 3 of bundle 1.
  WriteFile(drive_ / kControl, MessageRecord(1, "ECHOMAIL REPORT", 370, 5) +
                                   MessageRecord(2, "ECHOMAIL REPORT", 370, 5) +
                                   MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
  const fs::path trace = root_ / "trace.txt";
  std::optional<std::vector<std::string>> traced =
      Strace({"-y", "-o", trace.string(), "-e", "trace=openat,fsync"});
  if (!traced) GTEST_SKIP() << "strace is not installed";
  Result result = RunVia(*traced);
  ASSERT_TRUE(result.output.ends_with("(Msg # 3)\n  DONE\n")) << result.output << result.errors;
  const std::string messages = (drive_ / kMessages).string();
  int opens = 0;
  int pushes = 0;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find("openat(") != std::string::npos &&
        line.find("\"" + messages + "\", ") != std::string::npos) {
      ++opens;
    }
    // The descriptor's path as strace shows it: fsync(7</path>).
    if (line.find("fsync(") != std::string::npos &&
        line.find("<" + messages + ">)") != std::string::npos) {
      ++pushes;
    }
  }
  EXPECT_EQ(pushes, 3) << ReadFile(trace);
  EXPECT_EQ(opens, 2) << ReadFile(trace);
}

// On a file system without flock (some network mounts), MESSAGE.CTL gets an
// open-file-description lock; one without any lock ends the run before it changes anything.
TEST_F(HostActing, AFileSystemWithoutFlockGetsAnotherLockOrNone) {
  const std::string control = (drive_ / kControl).string();
  const std::string netmail = (drive_ / "gt/netmail").string();
  std::optional<std::vector<std::string>> no_flock =
      Strace({"-P", control, "-P", netmail, "-e", "inject=flock:error=ENOLCK"});
  if (!no_flock) GTEST_SKIP() << "strace is not installed";
  Result result = RunVia(*no_flock);
  EXPECT_TRUE(result.output.ends_with("  DONE\n")) << result.output << result.errors;

  fs::remove_all(drive_);
  LayOut();
  const Tree before = ReadTree(drive_);
  result = RunVia(*Strace({"-P", control, "-P", netmail, "-e", "inject=flock,fcntl:error=ENOLCK"}));
  EXPECT_TRUE(result.output.ends_with("  SEARCHING:\n\nPermission denied in ScanRequests\n"))
      << result.output;
  EXPECT_NE(result.errors.find("gives no locks"), std::string::npos) << result.errors;
  EXPECT_EQ(TreeDifference(before, ReadTree(drive_)), "");
}

// A run started with a hang-up or an interrupt set to be ignored (nohup, a background job)
// goes on through it: here one that comes while the run waits for another's lock.
TEST_F(HostActing, AnIgnoredHangUpOrInterruptIsKeptIgnored) {
  for (const auto& ignored : {std::pair{"HUP", SIGHUP}, std::pair{"INT", SIGINT}}) {
    // Named apart, so that the watch below may take them (clang 14 takes no structured binding).
    const char* trap = ignored.first;
    const int signal_number = ignored.second;
    LayOut();
    platform::RealFileSystem other_run({}, drive_.string());
    std::vector<std::unique_ptr<platform::FileLock>> held;
    held.push_back(other_run.LockExclusive("GT\\NETMAIL\\", std::chrono::milliseconds(0), nullptr));
    bool signalled = false;
    ProcessSpec spec;
    spec.program = "/bin/sh";
    spec.arguments = {"-c", std::string("trap '' ") + trap + "; exec \"$0\"", KOVISK_BINARY};
    spec.environment = environment_;
    spec.working_directory = drive_.string();
    // The wait is said on standard error, which comes with the output here.
    spec.watch = [&](const RunningProcess& running, const std::string& output) {
      if (!signalled && output.find("waiting for another kovisk run") != std::string::npos) {
        signalled = true;
        ::kill(static_cast<pid_t>(running.id), signal_number);
        held.clear();
      }
    };
    const Result result = RunProcess(spec);
    EXPECT_TRUE(signalled) << trap;
    EXPECT_EQ(result.signal, 0) << trap;
    EXPECT_EQ(result.status, 0) << trap;
    EXPECT_TRUE(result.output.ends_with("  DONE\n")) << trap << "\n" << result.output;
  }
}

// A hang-up (the terminal closed, the session ended) stops a run as SIGTERM does: one that
// comes while the run waits for another's lock ends the wait and the run in order, and a
// --quiet run puts out what it held.
TEST_F(HostActing, AHangUpDuringTheLockWaitEndsTheRunInOrder) {
  platform::RealFileSystem other_run({}, drive_.string());
  std::unique_ptr<platform::FileLock> held =
      other_run.LockExclusive("GT\\NETMAIL\\", std::chrono::milliseconds(0), nullptr);
  const fs::path log = root_ / "kovisk.log";
  ProcessSpec spec;
  spec.program = kovisk_.string();
  spec.arguments = {"--quiet", "--log", log.string()};
  spec.environment = environment_;
  spec.working_directory = drive_.string();
  spec.output = Output::kFile;
  spec.output_file = (root_ / "output.txt").string();
  StartedProcess run = StartProcess(spec);
  // Nothing shows before the end; the log's line of the wait names the run's process id.
  const std::string waiting = "] waiting for another kovisk run";
  long id = 0;
  for (int i = 0; i < 1000 && id == 0; ++i) {
    const std::string logged = ReadFile(log);
    const size_t at = logged.find(waiting);
    if (at == std::string::npos) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    id = std::stol(logged.substr(logged.rfind('[', at) + 1));
  }
  ASSERT_NE(id, 0) << ReadFile(log);
  ASSERT_EQ(::kill(static_cast<pid_t>(id), SIGHUP), 0);
  const Result result = WaitProcess(std::move(run));
  EXPECT_EQ(result.signal, SIGHUP) << DescribeEnd(result);
  EXPECT_NE(result.output.find("  SEARCHING:\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("kovisk: waiting for another kovisk run"), std::string::npos)
      << result.output;
  const std::string logged = ReadFile(log);
  EXPECT_NE(logged.find("] stopped by a signal; the requests left wait for the next run\n"),
            std::string::npos)
      << logged;
}

// The overview page is pushed to the disk before it replaces the old one: when that fails,
// the old page stays, and no new file is left beside it.
TEST_F(HostActing, AnOverviewPageThatCannotBeSyncedLeavesTheOldOne) {
  const std::optional<std::vector<std::string>> failing_sync =
      Strace({"-e", "inject=fsync:error=EIO"});
  if (!failing_sync) GTEST_SKIP() << "strace is not installed";
  const fs::path pages = root_ / "pages";
  const fs::path page = pages / "overview.html";
  WriteFile(page, "old page");
  const Result result = RunVia(*failing_sync, {"--overview", "--html", page.string()});
  EXPECT_EQ(result.status, 1) << DescribeEnd(result) << result.errors;
  EXPECT_EQ(result.errors, "kovisk: cannot write the page " + page.string() +
                               ": Device I/O error (Input/output error)\n");
  EXPECT_EQ(ReadFile(page), "old page");
  EXPECT_EQ(std::distance(fs::directory_iterator(pages), fs::directory_iterator()), 1);
}

// A write past the run's file-size limit is a failure that says so, not a death by SIGXFSZ.
TEST_F(HostActing, AFileSizeLimitIsAFailureThatSaysSo) {
  for (int version : {15, 16}) {
    LayOut();
    if (version == 16) MakeVersion16();
    // Half a kilobyte: the reply is longer.
    Result result = RunVia({"/bin/sh", "-c", "ulimit -f 1; exec \"$0\" \"$@\""});
    EXPECT_EQ(result.signal, 0) << version;
    EXPECT_EQ(result.status, 0) << version;
    EXPECT_NE(result.output.find("Disk full in "), std::string::npos) << result.output;
    EXPECT_NE(result.errors.find("(File too large)"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("ulimit -f"), std::string::npos) << result.errors;
  }
}

}  // namespace
}  // namespace kovisk::test_support
