// Kills real kovisk runs on the sample host, on both host versions, at every system call that
// can change a file, and checks what each kill leaves behind: every message other than the
// one in hand exactly as before the run or exactly as answered, the one in hand still a
// request or answered, no file that was not there before but the work file the next run
// replaces; and that the next run ends with the tree of a run that was never killed.
//
// strace does the killing: "-e inject=CALL:signal=KILL:when=N" kills the run on entering the
// Nth call of that kind, before the call has any effect, so a kill at each call that changes
// the disk, and one at the exit, meets every state the disk passes through. The same calls
// get a SIGTERM, which the run must answer by finishing the request in hand; and the order of
// syncs and header writes, which no kill can show, is read from the trace of a whole run.
//
// By hand, KOVISK_CRASH_ROUNDS=N adds N rounds for each version in which up to three runs in
// a row are killed at calls of any kind chosen at random before a last run finishes;
// KOVISK_CRASH_SEED=S repeats the rounds of a failure.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "testing/disk_files.h"
#include "testing/host_tree.h"
#include "testing/process.h"

namespace kovisk::test_support {
namespace {

namespace fs = std::filesystem;

constexpr size_t kRecordSize = 128;
constexpr const char* kControlFile = "GT/NETMAIL/MESSAGE.CTL";
constexpr const char* kBodyDirectory = "GT/NETMAIL/GTMSGS/";
constexpr const char* kWorkFile = "GT/NETMAIL/GTMSGS/TEMP.BAK";

// Calls that can change a file or end the run. Those marked "?" may be missing on a machine.
constexpr const char* kChangingCalls =
    "?open,openat,?creat,write,?writev,pwrite64,?pwritev,?rename,?renameat,renameat2,?link,"
    "linkat,?symlink,symlinkat,?unlink,unlinkat,?mkdir,mkdirat,?rmdir,ftruncate,truncate,fsync,"
    "fdatasync,flock,fcntl,exit_group";

// The Nth call of one kind, counted from 1 as strace counts them.
struct KillPoint {
  std::string call;
  int nth = 0;
  std::string Text() const { return call + " #" + std::to_string(nth); }
};

bool Holds(const std::string& line, std::initializer_list<const char*> words) {
  for (const char* word : words) {
    if (line.find(word) != std::string::npos) return true;
  }
  return false;
}

// Whether the traced call (its strace line) may change a file: an open only when it writes
// or creates, a fcntl only when it locks.
bool MayChangeAFile(const std::string& call, const std::string& line) {
  if (call == "open" || call == "openat") {
    return Holds(line, {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"});
  }
  if (call == "fcntl") return Holds(line, {"F_SETLK", "F_OFD_SETLK"});
  return true;
}

std::string FiveDigits(int number) {
  std::string digits = std::to_string(number);
  return std::string(5 - digits.size(), '0') + digits;
}

// One message as the tree holds it: its header record and its text (none when the text's
// file or slot is missing).
struct Message {
  std::string header;
  std::optional<std::string> text;
};

// A bundle split at its slot markers: the lines before the first marker, then each marker line
// with the text after it.
struct Bundle {
  std::string before_markers;
  std::vector<std::pair<std::string, std::string>> slots;
};

Bundle SplitBundle(const std::string& bytes) {
  Bundle bundle;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find("\r\n", start);
    end = end == std::string::npos ? bytes.size() : end + 2;
    std::string line = bytes.substr(start, end - start);
    if (line.starts_with("\x18SOM")) {
      bundle.slots.push_back({line, ""});
    } else if (bundle.slots.empty()) {
      bundle.before_markers += line;
    } else {
      bundle.slots.back().second += line;
    }
    start = end;
  }
  return bundle;
}

// Every message of the tree by message number (its record's place in MESSAGE.CTL, as in the
// sample host), and for version 16 each bundle with its texts taken out: what a rewrite must
// keep as it was.
struct HostState {
  std::vector<Message> messages;
  std::map<std::string, std::string> bundle_layouts;
};

HostState ReadHostState(const Tree& tree, int version) {
  HostState state;
  const std::string& control = tree.at(kControlFile);
  std::map<std::string, Bundle> bundles;
  for (const auto& [name, bytes] : tree) {
    if (!name.starts_with(kBodyDirectory) || !name.ends_with(".MES")) continue;
    Bundle bundle = SplitBundle(bytes);
    std::string layout = bundle.before_markers;
    for (const auto& slot : bundle.slots) layout += slot.first + "|";
    state.bundle_layouts[name] = layout;
    bundles[name] = bundle;
  }
  for (size_t at = 0; at + kRecordSize <= control.size(); at += kRecordSize) {
    Message message;
    message.header = control.substr(at, kRecordSize);
    int number = static_cast<int>(at / kRecordSize) + 1;
    if (version == 15) {
      auto found = tree.find(kBodyDirectory + FiveDigits(number) + ".MSG");
      if (found != tree.end()) message.text = found->second;
    } else {
      auto found = bundles.find(kBodyDirectory + FiveDigits((number - 1) / 10 + 1) + ".MES");
      std::string marker = "\x18SOM" + std::to_string((number - 1) % 10);
      if (found != bundles.end()) {
        for (const auto& slot : found->second.slots) {
          if (slot.first.starts_with(marker)) message.text = slot.second;
        }
      }
    }
    state.messages.push_back(message);
  }
  return state;
}

bool IsBodyFile(const std::string& name) {
  return name.starts_with(kBodyDirectory) && (name.ends_with(".MSG") || name.ends_with(".MES"));
}

// What a kill left, compared with the tree before the run (`initial`) and after a clean run
// (`answered`). Returns the faults found, one a line.
struct KillCheck {
  std::string faults;
  bool text_cut = false;  // the message in hand holds neither its old text nor its reply
  bool in_hand = false;   // a request is still a request, but its text is no longer the old one
};

KillCheck CheckKilledTree(const Tree& killed, const Tree& initial, const Tree& answered,
                          int version) {
  KillCheck check;
  for (const auto& [name, bytes] : killed) {
    if (!initial.contains(name) && !(version == 16 && name == kWorkFile)) {
      check.faults += "stray file " + name + "\n";
    }
  }
  for (const auto& [name, bytes] : initial) {
    auto found = killed.find(name);
    if (found == killed.end()) {
      check.faults += name + " is gone\n";
    } else if (name != kControlFile && !IsBodyFile(name) && found->second != bytes) {
      check.faults += name + " changed\n";
    }
  }
  if (!check.faults.empty()) return check;

  HostState before = ReadHostState(initial, version);
  HostState after = ReadHostState(answered, version);
  HostState now = ReadHostState(killed, version);
  if (now.bundle_layouts != before.bundle_layouts) check.faults += "a bundle's markers changed\n";
  if (now.messages.size() != before.messages.size()) {
    check.faults += "MESSAGE.CTL changed its length\n";
    return check;
  }

  // The run answers the requests in record order: those before the one in hand are answered
  // (A) and those after it untouched (U); the one in hand is either of these, or still a
  // request whose text is already the reply or, for version 15, cut (H). So the requests read
  // A...A, then at most one H, then U...U.
  std::string stages;
  for (size_t i = 0; i < now.messages.size(); ++i) {
    const Message& old_message = before.messages[i];
    const Message& reply = after.messages[i];
    const Message& message = now.messages[i];
    std::string label = "message " + std::to_string(i + 1);
    if (old_message.header == reply.header && old_message.text == reply.text) {
      if (message.header != old_message.header || message.text != old_message.text) {
        check.faults += label + " is no request but changed\n";
      }
      continue;
    }
    if (message.header == reply.header && message.text == reply.text) {
      stages += 'A';
    } else if (message.header == old_message.header && message.text == old_message.text) {
      stages += 'U';
    } else if (message.header == old_message.header &&
               (message.text == reply.text ||
                (version == 15 && message.text && reply.text->starts_with(*message.text)))) {
      // Version 15 rewrites the text file in place, so the request's old text may be cut
      // to a first part of the reply (nothing at all, at least).
      stages += 'H';
      check.in_hand = true;
      if (message.text != reply.text) check.text_cut = true;
    } else {
      check.faults +=
          label +
          (message.header == old_message.header ? " is still a request, but its text is mangled\n"
           : message.header == reply.header     ? " is answered, but its text is not the reply\n"
                                                : "'s header is mangled\n");
      stages += '?';
    }
  }
  size_t first_open = stages.find_first_not_of('A');
  if (first_open != std::string::npos && stages.find('?') == std::string::npos) {
    size_t after_hand = first_open + (stages[first_open] == 'H' ? 1 : 0);
    if (stages.find_first_not_of('U', after_hand) != std::string::npos) {
      check.faults +=
          "requests out of order (A answered, H in hand, U untouched): " + stages + "\n";
    }
  }
  return check;
}

// One line of an strace log: the call, its arguments' text and its result.
struct TracedCall {
  std::string call;
  std::string arguments;
  std::string result;

  int Descriptor() const { return std::atoi(arguments.c_str()); }
  // The quoted texts among the arguments (the paths of an open or a rename).
  std::vector<std::string> Quoted() const {
    std::vector<std::string> texts;
    for (size_t start = arguments.find('"'); start != std::string::npos;) {
      size_t end = arguments.find('"', start + 1);
      if (end == std::string::npos) break;
      texts.push_back(arguments.substr(start + 1, end - start - 1));
      start = arguments.find('"', end + 1);
    }
    return texts;
  }
};

std::optional<TracedCall> ParseTraceLine(const std::string& line) {
  size_t start = line.find_first_not_of("0123456789 ");
  if (start == std::string::npos) return std::nullopt;
  size_t paren = line.find('(', start);
  size_t equals = line.rfind(" = ");
  if (paren == std::string::npos || equals == std::string::npos || equals < paren) {
    return std::nullopt;
  }
  TracedCall traced{line.substr(start, paren - start), line.substr(paren + 1, equals - paren - 1),
                    line.substr(equals + 3)};
  if (traced.call.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
    return std::nullopt;
  }
  return traced;
}

// Checks, in the strace log of a whole run, that each header record is written back only
// after its reply is on the disk (version 15: the text file synced; version 16: the work
// file synced, renamed over the bundle and the directory synced), and that MESSAGE.CTL is
// synced after its last write. A kill cannot show this order; a power cut would.
std::string SyncOrderFaults(const fs::path& log, int version) {
  enum class Reply { kNone, kWritten, kSynced, kRenamed, kOnDisk } reply = Reply::kNone;
  std::map<int, std::string> paths;  // descriptor -> path
  int reply_fd = -1;
  int headers = 0;
  bool control_unsynced = false;
  std::string faults;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::optional<TracedCall> traced = ParseTraceLine(line);
    if (!traced) continue;
    const std::string& call = traced->call;
    std::string path = paths[traced->Descriptor()];
    if (call == "openat" || call == "open") {
      std::vector<std::string> quoted = traced->Quoted();
      if (!quoted.empty()) paths[std::atoi(traced->result.c_str())] = quoted[0];
    } else if (call == "write" && path.ends_with(version == 15 ? ".MSG" : "TEMP.BAK")) {
      reply = Reply::kWritten;
      reply_fd = traced->Descriptor();
    } else if ((call == "fsync" || call == "fdatasync") && reply == Reply::kWritten &&
               traced->Descriptor() == reply_fd) {
      reply = version == 15 ? Reply::kOnDisk : Reply::kSynced;
    } else if (call.starts_with("rename") && reply == Reply::kSynced) {
      std::vector<std::string> quoted = traced->Quoted();
      if (quoted.size() == 2 && quoted[0].ends_with("TEMP.BAK") && quoted[1].ends_with(".MES")) {
        reply = Reply::kRenamed;
      }
    } else if (call == "fsync" && reply == Reply::kRenamed && path.ends_with("GTMSGS")) {
      reply = Reply::kOnDisk;
    } else if (call == "pwrite64" && path.ends_with("MESSAGE.CTL")) {
      ++headers;
      if (reply != Reply::kOnDisk) {
        faults += "header " + std::to_string(headers) + " written before its reply is on disk\n";
      }
      reply = Reply::kNone;
      control_unsynced = true;
    } else if ((call == "fsync" || call == "fdatasync") && path.ends_with("MESSAGE.CTL")) {
      control_unsynced = false;
    } else if (call == "exit_group" && control_unsynced) {
      faults += "MESSAGE.CTL not synced after its last write\n";
    }
  }
  if (headers == 0) faults += "no header was written back\n";
  return faults;
}

class KilledRun : public ::testing::TestWithParam<int> {
 public:
  void SetUp() override {
    root_ = NewTemporaryDirectory("kovisk-crash");
    drive_ = root_ / "c";
  }
  void TearDown() override {
    if (!root_.empty()) fs::remove_all(root_);
  }

  // Runs kovisk on the drive to its end and returns its output; fails the test unless the run
  // ends in order.
  std::string RunToEnd() {
    ProcessResult end = RunInDrive(KOVISK_BINARY, {}, KoviskEnvironment(drive_));
    EXPECT_EQ(end.status, 0) << DescribeEnd(end) << "\n" << end.output;
    EXPECT_TRUE(end.output.ends_with("  DONE\n")) << end.output;
    return end.output;
  }

  // Runs `program` with `arguments` and `environment` in the drive, its output into OutputFile().
  ProcessResult RunInDrive(const std::string& program, std::vector<std::string> arguments,
                           EnvironmentVariables environment) {
    ProcessSpec spec;
    spec.program = program;
    spec.arguments = std::move(arguments);
    spec.environment = std::move(environment);
    spec.working_directory = drive_.string();
    spec.output = Output::kFile;
    spec.output_file = OutputFile().string();
    return RunProcess(spec);
  }

  // Runs kovisk under strace with `options`; returns how the run ended as strace passes it on
  // (strace ends by the signal that killed the run).
  ProcessResult RunTraced(const std::vector<std::string>& options) {
    std::vector<std::string> arguments = {"-f", "-qq"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(KOVISK_BINARY);
    EnvironmentVariables environment = KoviskEnvironment(drive_);
    // The leak checker of a sanitizer build cannot work under a tracer.
    environment["ASAN_OPTIONS"] = "detect_leaks=0";
    ProcessResult end = RunInDrive(strace_, std::move(arguments), std::move(environment));
    if (end.signal == 0 && end.status != 0) {
      ADD_FAILURE() << "strace could not run kovisk: " << DescribeEnd(end) << "\n" << end.output;
    }
    return end;
  }

  // The calls a whole run makes, in order, each as the Nth of its kind: with `set` "all" every
  // call, otherwise those of the set that may change a file.
  std::vector<KillPoint> TraceCalls(const std::string& set) {
    RunTraced({"-o", Log().string(), "-s", "8", "-e", "trace=" + set});
    std::vector<KillPoint> points;
    std::map<std::string, int> counts;
    std::ifstream in(Log());
    for (std::string line; std::getline(in, line);) {
      std::optional<TracedCall> traced = ParseTraceLine(line);
      if (!traced) continue;
      int nth = ++counts[traced->call];
      if (set != "all" && !MayChangeAFile(traced->call, line)) continue;
      points.push_back({traced->call, nth});
    }
    return points;
  }

  fs::path Log() const { return root_ / "trace.log"; }

  // Sends the run `signal` at `point`; returns how the run ended.
  ProcessResult SignalAt(const KillPoint& point, const char* signal) {
    return RunTraced(
        {"-o", "/dev/null", "-e",
         "inject=" + point.call + ":signal=" + signal + ":when=" + std::to_string(point.nth)});
  }

  // Kills a run at `point` and returns whether the kill came before the run's end.
  bool KillAt(const KillPoint& point) { return SignalAt(point, "KILL").signal == SIGKILL; }

  fs::path OutputFile() const { return root_ / "output.txt"; }

  // Lays out the host and finds the trees before and after a clean run.
  void Prepare() {
    BuildSampleHost(drive_, {"--version", std::to_string(GetParam())});
    initial_ = ReadTree(drive_);
    RunToEnd();
    answered_ = ReadTree(drive_);
    ASSERT_NE(initial_, answered_);
  }

  fs::path root_;
  fs::path drive_;
  std::string strace_ = FindOnPath("strace");
  Tree initial_;
  Tree answered_;
};

TEST_P(KilledRun, EveryKillLeavesWholeMessagesAndTheNextRunFinishesTheJob) {
  if (strace_.empty()) GTEST_SKIP() << "strace is not installed; the crash test needs it";
  const int version = GetParam();
  Prepare();
  WriteTree(drive_, initial_);
  std::vector<KillPoint> points = TraceCalls(kChangingCalls);
  ASSERT_GT(points.size(), 10u);

  int cut_texts = 0;
  for (const KillPoint& point : points) {
    SCOPED_TRACE("killed at " + point.Text());
    WriteTree(drive_, initial_);
    EXPECT_TRUE(KillAt(point)) << "the run ended before the kill";
    KillCheck check = CheckKilledTree(ReadTree(drive_), initial_, answered_, version);
    EXPECT_EQ(check.faults, "");
    if (check.text_cut) ++cut_texts;
    RunToEnd();
    Tree finished = ReadTree(drive_);
    EXPECT_EQ(TreeDifference(answered_, finished), "");
  }
  // The version-15 text file is rewritten in place, so some kill finds the old text cut while
  // the header is still a request; the next run answered it all the same (checked above).
  if (version == 15) {
    EXPECT_GT(cut_texts, 0);
  } else {
    EXPECT_EQ(cut_texts, 0);
  }
}

// SIGTERM, SIGHUP and Ctrl-C are caught: the request in hand is finished, text and header,
// and the run then ends by the signal, so no request is left half answered.
TEST_P(KilledRun, TerminatedRunFinishesTheRequestInHand) {
  if (strace_.empty()) GTEST_SKIP() << "strace is not installed; the crash test needs it";
  const int version = GetParam();
  Prepare();
  WriteTree(drive_, initial_);
  std::vector<KillPoint> points = TraceCalls(kChangingCalls);
  for (const KillPoint& point : points) {
    SCOPED_TRACE("SIGTERM at " + point.Text());
    WriteTree(drive_, initial_);
    ProcessResult end = SignalAt(point, "TERM");
    // A signal on the way out, after the scan, may come too late to matter.
    EXPECT_TRUE(end.signal == SIGTERM ||
                (point.call == "exit_group" && end.signal == 0 && end.status >= 0))
        << DescribeEnd(end);
    Tree stopped = ReadTree(drive_);
    KillCheck check = CheckKilledTree(stopped, initial_, answered_, version);
    EXPECT_EQ(check.faults, "");
    EXPECT_FALSE(check.in_hand);
    EXPECT_FALSE(stopped.contains(kWorkFile));
    RunToEnd();
    EXPECT_EQ(TreeDifference(answered_, ReadTree(drive_)), "");
  }
}

TEST_P(KilledRun, EachReplyIsOnDiskBeforeItsHeaderCounts) {
  if (strace_.empty()) GTEST_SKIP() << "strace is not installed; the crash test needs it";
  BuildSampleHost(drive_, {"--version", std::to_string(GetParam())});
  TraceCalls(kChangingCalls);
  EXPECT_EQ(SyncOrderFaults(Log(), GetParam()), "");
}

TEST_P(KilledRun, RandomChainsOfKills) {
  const char* rounds_text = std::getenv("KOVISK_CRASH_ROUNDS");
  const int rounds = rounds_text != nullptr ? std::atoi(rounds_text) : 0;
  if (rounds <= 0) GTEST_SKIP() << "set KOVISK_CRASH_ROUNDS=N to run N rounds";
  if (strace_.empty()) GTEST_SKIP() << "strace is not installed; the crash test needs it";
  const int version = GetParam();
  Prepare();
  WriteTree(drive_, initial_);
  std::vector<KillPoint> calls = TraceCalls("all");
  ASSERT_FALSE(calls.empty());

  const char* seed_text = std::getenv("KOVISK_CRASH_SEED");
  const unsigned seed = seed_text != nullptr
                            ? static_cast<unsigned>(std::strtoul(seed_text, nullptr, 10))
                            : std::random_device()();
  SCOPED_TRACE("KOVISK_CRASH_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  for (int round = 0; round < rounds && !HasFailure(); ++round) {
    WriteTree(drive_, initial_);
    std::string chain;
    int kills = 1 + static_cast<int>(random() % 3);
    for (int k = 0; k < kills && !HasFailure(); ++k) {
      const KillPoint& point = calls[random() % calls.size()];
      chain += (chain.empty() ? "" : ", then ") + point.Text();
      SCOPED_TRACE("round " + std::to_string(round) + ", killed at " + chain);
      KillAt(point);  // a later run makes fewer calls and may end before the point
      KillCheck check = CheckKilledTree(ReadTree(drive_), initial_, answered_, version);
      EXPECT_EQ(check.faults, "");
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", killed at " + chain);
    RunToEnd();
    EXPECT_EQ(TreeDifference(answered_, ReadTree(drive_)), "");
  }
}

INSTANTIATE_TEST_SUITE_P(HostVersions, KilledRun, ::testing::Values(15, 16),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "V" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace kovisk::test_support
