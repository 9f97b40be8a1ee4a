#ifndef KOVISK_TESTING_DISK_FILES_H_
#define KOVISK_TESTING_DISK_FILES_H_

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

// Files and trees of them on the real disk, for the tests that work there.
namespace kovisk::test_support {

// Makes a new empty directory under the system's temporary directory, named from `prefix`;
// the caller removes it.
std::filesystem::path NewTemporaryDirectory(std::string_view prefix);

// The bytes of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Makes the file hold exactly `bytes`, making the directories on its way.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// Every file and directory under a directory, by its path relative to it with "/" between
// names: a file with its bytes, a directory with "/" after its path and no bytes. Anything
// else (a link, a FIFO) has "?" after its path.
using Tree = std::map<std::string, std::string>;

Tree ReadTree(const std::filesystem::path& dir);

// Makes `dir` hold exactly `tree`: whatever it held before is removed.
void WriteTree(const std::filesystem::path& dir, const Tree& tree);

// The paths at which the two trees differ, one a line; empty when they are equal.
std::string TreeDifference(const Tree& expected, const Tree& actual);

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_DISK_FILES_H_
