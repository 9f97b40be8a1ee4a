#ifndef KOVISK_TESTING_SYSOP_BOX_H_
#define KOVISK_TESTING_SYSOP_BOX_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/disk_files.h"
#include "testing/host_tree.h"
#include "testing/process.h"

// The end-to-end tests that run kovisk as a sysop's box does (POSIX only).
namespace kovisk::test_support {

// The host's own user and group on the box, when the tests run as root.
constexpr uid_t kHostUser = 4321;
constexpr gid_t kHostGroup = 4322;

constexpr const char* kBundle =
    "\x18SOM0\r\na\r\n\x18SOM1\r\nb\r\n\x18SOM2\r\nold\r\n\x18SOM3\r\nd\r\n";

// A host tree on a real sysop's box: runs as root or as the host's own user, behind a wrapper
// (strace, a shell that sets limits).
class SysopBox : public HostTree {
 protected:
  SysopBox() : program_directory_(NewTemporaryDirectory("kovisk-program")) {
    // Another user must reach the tree and the program.
    for (const fs::path& dir : {root_, program_directory_}) {
      fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    }
    kovisk_ = program_directory_ / "kovisk";
    fs::copy_file(KOVISK_BINARY, kovisk_);
  }
  ~SysopBox() override { fs::remove_all(program_directory_); }

  static bool AsRoot() { return ::geteuid() == 0; }

  // Makes the small host a version-16 one, its request's text in bundle 1.
  void MakeVersion16() {
    WriteFile(drive_ / "gt/mm/mm.cnf", "name=demo\r\ngc=16\r\n");
    fs::remove(drive_ / "gt/netmail/gtmsgs/00003.msg");
    WriteFile(drive_ / "gt/netmail/gtmsgs/00001.mes", kBundle);
  }

  // Runs kovisk with `arguments` behind `wrapper` (a program and its arguments), standard
  // error apart; `watch` sees the output so far each time more arrives.
  Result RunVia(const std::vector<std::string>& wrapper, std::vector<std::string> arguments = {},
                const std::function<void(const RunningProcess&, const std::string&)>& watch = {}) {
    ProcessSpec spec;
    spec.program = wrapper.empty() ? kovisk_.string() : wrapper[0];
    for (size_t i = 1; i < wrapper.size(); ++i) spec.arguments.push_back(wrapper[i]);
    if (!wrapper.empty()) spec.arguments.push_back(kovisk_.string());
    spec.arguments.insert(spec.arguments.end(), arguments.begin(), arguments.end());
    spec.environment = environment_;
    spec.working_directory = drive_.string();
    spec.errors = Errors::kApart;
    spec.watch = watch;
    return RunProcess(spec);
  }

  // The wrapper that runs kovisk as the host's user (the tests' own user when not root), after
  // the tree has been given to that user; nothing when no other user can be taken.
  std::optional<std::vector<std::string>> AsHostUser() {
    if (!AsRoot()) return std::vector<std::string>{};
    const std::string setpriv = FindOnPath("setpriv");
    if (setpriv.empty()) return std::nullopt;
    ChownTree(kHostUser, kHostGroup);
    return std::vector<std::string>{setpriv, "--reuid=" + std::to_string(kHostUser),
                                    "--regid=" + std::to_string(kHostGroup), "--clear-groups"};
  }

  void ChownTree(uid_t user, gid_t group) {
    for (const auto& entry : fs::recursive_directory_iterator(drive_)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), user, group), 0) << entry.path();
    }
    ASSERT_EQ(::lchown(drive_.c_str(), user, group), 0);
  }

  static struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
  }

  fs::path program_directory_;
  fs::path kovisk_;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_SYSOP_BOX_H_
