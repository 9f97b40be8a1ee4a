#include "testing/disk_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kovisk::test_support {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

Tree ReadTree(const fs::path& dir) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = entry.path().lexically_relative(dir).generic_string();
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
    fs::create_directories((dir / name).parent_path());
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + name);
  }
}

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
