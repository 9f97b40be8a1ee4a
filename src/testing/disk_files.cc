/*
 * Moves directory trees between the disk and an in-memory map, so that a test can lay out files
 * and compare what is left afterwards. WriteTree and ReadTree are the two directions, with the
 * last character of a key telling directories and other entries from files. TreeDifference
 * compares two such maps without touching the disk.
 */
#include "testing/disk_files.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace kovisk::test_support {

namespace fs = std::filesystem;

fs::path NewTemporaryDirectory(std::string_view prefix) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  const fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path candidate = base / (std::string(prefix) + "-" + std::to_string(random() % 1000000000));
    std::error_code error;
    // An existing directory gives false with no error, so a taken name leads to another draw; a
    // real error throws instead of looping forever.
    if (fs::create_directory(candidate, error)) return candidate;
    if (error) throw fs::filesystem_error("cannot make a temporary directory", candidate, error);
  }
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Tree ReadTree(const fs::path& dir) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = entry.path().lexically_relative(dir).generic_string();
    // Links are tested first because is_directory and is_regular_file follow them, and a link to a
    // file would be recorded as that file.
    if (entry.is_symlink()) {
      tree[name + "?"] = "";
    } else if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else if (entry.is_regular_file()) {
      tree[name] = ReadFile(entry.path());
    } else {
      tree[name + "?"] = "";
    }
  }
  return tree;
}

void WriteTree(const fs::path& dir, const Tree& tree) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& [name, bytes] : tree) {
    if (name.ends_with("/")) {
      fs::create_directories(dir / name);
      continue;
    }
    if (name.ends_with("?")) throw std::runtime_error("cannot write " + name);
    WriteFile(dir / name, bytes);
  }
}

// A file "x" that became a directory gives two lines, "x is missing" and "x/ is left over", since
// the keys differ.
std::string TreeDifference(const Tree& expected, const Tree& actual) {
  std::string difference;
  for (const auto& [name, bytes] : expected) {
    auto found = actual.find(name);
    if (found == actual.end()) {
      difference += name + " is missing\n";
    } else if (found->second != bytes) {
      difference += name + " differs\n";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (!expected.contains(name)) difference += name + " is left over\n";
  }
  return difference;
}

}  // namespace kovisk::test_support
