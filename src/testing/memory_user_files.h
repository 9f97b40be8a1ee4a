#ifndef KOVISK_TESTING_MEMORY_USER_FILES_H_
#define KOVISK_TESTING_MEMORY_USER_FILES_H_

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/failure.h"
#include "platform/files/host_path.h"
#include "platform/files/user_files.h"

namespace kovisk::test_support {

// The user's files kept in memory: files to read, pages written, logs appended to,
// directories, the owners of files and the users' homes, by their paths and names. Writing a
// page and looking up an owner can be made to fail.
class MemoryUserFiles : public platform::UserFiles {
 public:
  std::string Read(const std::string& host_path) override {
    auto found = files.find(host_path);
    if (found == files.end()) {
      throw platform::Failure(platform::FailureCode::kFileNotFound)
          .WithSystemMessage("No such file or directory");
    }
    return found->second;
  }
  void Replace(const std::string& host_path, std::string_view bytes) override {
    if (refusal) throw platform::Failure(*refusal);
    pages[host_path] = std::string(bytes);
  }
  std::unique_ptr<platform::LogFile> OpenLog(const std::string& host_path) override {
    return std::make_unique<Log>(logs[host_path]);
  }
  bool IsDirectory(const std::string& host_path) override {
    return directories.count(host_path) > 0;
  }
  std::string FolderOf(std::string_view host_path) override {
    const std::string path = platform::HostPathFrom(working_directory, host_path);
    return path.substr(0, path.find_last_of("/\\") + 1);
  }
  std::optional<platform::FileOwner> OwnerOf(const std::string& host_path) override {
    if (auto found = owners.find(host_path); found != owners.end()) return found->second;
    if (owner_failure) throw platform::Failure(*owner_failure);
    return std::nullopt;
  }
  std::optional<std::string> HomeOf(const std::string& user_name) override {
    if (auto found = homes.find(user_name); found != homes.end()) return found->second;
    return std::nullopt;
  }

  std::map<std::string, std::string> files;
  std::map<std::string, std::string> pages;
  std::map<std::string, std::vector<std::string>> logs;
  // The directories that IsDirectory finds, and where relative paths are taken from.
  std::set<std::string> directories;
  std::string working_directory = "/work";
  // The owners that OwnerOf finds; for any other file it fails with `owner_failure` when that
  // is set, else finds nothing, as on a system where "~" is a name like any other.
  std::map<std::string, platform::FileOwner> owners;
  std::optional<platform::FailureCode> owner_failure;
  // The users that HomeOf knows, and their home directories.
  std::map<std::string, std::string> homes;
  // The failure every Replace fails with, if any.
  std::optional<platform::FailureCode> refusal;

 private:
  class Log : public platform::LogFile {
   public:
    explicit Log(std::vector<std::string>& lines) : lines_(lines) {}
    void Append(std::string_view line) override { lines_.emplace_back(line); }

   private:
    std::vector<std::string>& lines_;
  };
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_MEMORY_USER_FILES_H_
