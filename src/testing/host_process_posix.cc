/*
 * Runs programs as child processes on POSIX and reads, writes and compares directory trees around
 * such runs. StartProgram forks and sets up the child, WaitProgram collects its status, and
 * RunProgram joins the two and reads the output back; BuildSampleHost is built on that. ReadTree
 * and WriteTree share one naming scheme, in which the last character of a name tells directories
 * and special entries from files.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing/host_process.h"

namespace kovisk::test_support {

namespace fs = std::filesystem;

namespace {

// 2026-12-23 13:05:07 UTC, the date the sample host is built for.
constexpr const char* kEpoch = "1798031107";
// Must name the same day as kEpoch, month first, so that the host's dates fit the time the runs
// are given.
constexpr const char* kSampleDate = "12-23-2026";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace

Tree ReadTree(const fs::path& dir) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).string();
    // Asked first because is_directory and is_regular_file follow links: a link to a file would
    // otherwise be recorded as that file.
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
    // A file's directories are made here as well, so a tree need not list them with entries of
    // their own.
    fs::create_directories((dir / name).parent_path());
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + name);
  }
}

// With a=1, b=2 expected and b=3, c=4 found, the result reads "a is missing", "b differs", "c is
// left over".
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

void BuildSampleHost(const fs::path& drive, int version) {
  std::vector<std::string> argv = {KOVISK_SAMPLE_HOST_BINARY, "build",  drive.string(), "--version",
                                   std::to_string(version),   "--date", kSampleDate};
  // Lies beside the drive directory, not in it, so the builder's output never becomes part of the
  // host.
  fs::path output = drive.string() + ".build-output";
  ProgramEnd end = RunProgram(argv, {}, fs::temp_directory_path(), output);
  fs::remove(output);
  if (end.status != 0) throw std::runtime_error("kovisk-sample-host: " + end.output);
}

std::vector<std::string> KoviskEnvironment(const fs::path& drive) {
  return {"GTPATH=C:\\GT", "KOVISK_DRIVE_C=" + drive.string(),
          std::string("SOURCE_DATE_EPOCH=") + kEpoch, "TZ=UTC"};
}

pid_t StartProgram(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, const fs::path& directory,
                   const fs::path& output, int gate) {
  // Everything the child needs is made before the fork.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // execve finds the end of both lists by a null pointer. The other pointers lead into the
  // caller's strings, which the child has in its own copy of memory after the fork.
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  std::string output_path = output.string();
  std::string directory_path = directory.string();

  pid_t pid = fork();
  if (pid != 0) return pid;
  int in = open("/dev/null", O_RDONLY);
  // Opened before the chdir below, so a relative output path counts from the parent's directory.
  int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Both outputs share one open file and thus one position, so their texts follow each other
  // instead of overwriting. _exit leaves out the exit handlers and stdio buffers copied from the
  // parent; 126 means the setup failed, 127 below that the program could not be started.
  if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
  // No other descriptor of the parent stays open: a gate's writing end held by a sibling
  // would never let the gate read end of file.
  if (gate != -1) {
    if (gate > 3) close_range(3, static_cast<unsigned>(gate) - 1, 0);
    close_range(static_cast<unsigned>(gate) + 1, ~0u, 0);
    char byte;
    // Bytes that arrive are thrown away; end of file comes once the last writing end is closed.
    while (read(gate, &byte, 1) > 0) {
    }
    close(gate);
  } else {
    close_range(3, ~0u, 0);
  }
  if (chdir(directory_path.c_str()) != 0) _exit(126);
  execve(args[0], args.data(), env.data());
  _exit(127);
}

int WaitProgram(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

ProgramEnd RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment, const fs::path& directory,
                      const fs::path& output) {
  ProgramEnd end;
  end.status = WaitProgram(StartProgram(argv, environment, directory, output));
  // Read after the wait, when the child has finished writing.
  end.output = ReadFile(output);
  return end;
}

std::string DescribeStatus(int status) {
  // The wait status is packed: on Linux an exit with 3 arrives as 768, and WEXITSTATUS gets the 3
  // back.
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  // For "/usr/bin:/bin", 13 characters long, start goes 0, 9, 14 and the loop ends. The last entry
  // has no colon after it, so its end is set to the size; empty entries are skipped by the end >
  // start test.
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

}  // namespace kovisk::test_support
