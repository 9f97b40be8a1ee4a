#ifndef KOVISK_TESTING_REAL_FILE_SYSTEM_FIXTURE_H_
#define KOVISK_TESTING_REAL_FILE_SYSTEM_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/files/real_file_system.h"
#include "testing/disk_files.h"

// The host tree that the RealFileSystem tests of every system share.
namespace kovisk::test_support {

namespace fs = std::filesystem;

// A fresh host directory tree, removed again when the test ends:
//   c/GT/MM/MM.CNF  c/dup/{ABC,Abc,abc}  c/dir.bbs/  d/work/x.txt  d/work/sub/Local.dat
class RealFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = NewTemporaryDirectory("kovisk-rfs").string();
    Put("case", "");
    names_ignore_case_ = fs::exists(Host("CASE"));
    fs::remove(Host("case"));
    Put("c/GT/MM/MM.CNF", "cnf");
    Put("c/dup/ABC", "upper");
    Put("c/dup/Abc", "mixed");
    Put("c/dup/abc", "lower");
    fs::create_directories(Host("c/dir.bbs"));
    Put("d/work/x.txt", "x");
    Put("d/work/sub/Local.dat", "local");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The host path in the system's own form ("/" or "\\" between names).
  std::string Host(const std::string& relative) const {
    return fs::path(root_ + "/" + relative).make_preferred().string();
  }

  // A host path as the system compares it: ignoring case where file names do, one separator.
  std::string Key(std::string path) const {
    if (!names_ignore_case_) return path;
    for (char& c : path) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
      if (c == '/') c = '\\';
    }
    return path;
  }

  void Put(const std::string& relative, const std::string& content) const {
    WriteFile(Host(relative), content);
  }
  std::string Get(const std::string& relative) const { return ReadFile(Host(relative)); }

  std::set<std::string> Names(const std::string& relative) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Host(relative))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // Drives C and D, and E inside D; the working directory lies inside E, so E is current.
  platform::RealFileSystem Standard(platform::RealFileSystemSetup setup = {}) const {
    return platform::RealFileSystem({{'C', Host("c")}, {'D', Host("d")}, {'E', Host("d/work")}},
                                    Host("d/work/sub"), std::nullopt, std::move(setup));
  }

  std::string root_;
  // The file system finds "CASE" when "case" exists (Windows): names that differ only in case
  // are one file there.
  bool names_ignore_case_ = false;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_REAL_FILE_SYSTEM_FIXTURE_H_
