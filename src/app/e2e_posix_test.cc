// End-to-end runs that stop kovisk with POSIX signals.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "kovisk_version.h"
#include "platform/files/real_file_system.h"
#include "testing/host_tree.h"
#include "testing/process.h"
#include "testing/test_support.h"

namespace kovisk::test_support {
namespace {

// The terminal's local modes once its echo is as wanted, or after five seconds as they are
// then: a program switches its terminal a moment after the output that tells of it.
tcflag_t ModesOnceEcho(int terminal, bool echo) {
  termios modes{};
  for (int i = 0;
       i < 500 && tcgetattr(terminal, &modes) == 0 && ((modes.c_lflag & ECHO) != 0) != echo; ++i) {
    usleep(10 * 1000);
  }
  return modes.c_lflag;
}

TEST_F(HostTree, SignalAtTheKeyPromptRestoresTheTerminalAndEndsByIt) {
  fs::remove(drive_ / "gt/gtmdir.bbs");
  bool sent = false;
  tcflag_t modes_at_prompt = 0;
  Result result =
      Run({}, /*on_terminal=*/true, [&](const RunningProcess& process, const std::string& output) {
        if (sent || output.find("Hit any key to return to system") == std::string::npos) return;
        modes_at_prompt = ModesOnceEcho(process.terminal, false);
        kill(static_cast<pid_t>(process.id), SIGINT);
        sent = true;
      });
  ASSERT_TRUE(sent) << result.output;
  EXPECT_EQ(modes_at_prompt & ECHO, 0u);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.terminal_modes & (ECHO | ICANON), static_cast<uint64_t>(ECHO | ICANON));
  EXPECT_NE(result.output.rfind("\x1b[0m"), std::string::npos);
}

TEST_F(HostTree, CtrlZAtTheKeyPromptGivesTheTerminalBackAndFgTakesItAgain) {
  fs::remove(drive_ / "gt/gtmdir.bbs");
  // kovisk as a job of a shell with job control, as at the sysop's prompt: Ctrl-Z stops it,
  // the shell says so and waits for a line, then `fg` continues it.
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.arguments = {"-c", "set -m; \"$0\"; echo kovisk stopped; read line; fg", KOVISK_BINARY};
  spec.environment = environment_;
  spec.working_directory = drive_.string();
  spec.output = Output::kTerminal;
  enum class Step { kPrompt, kStopped, kDone };
  Step step = Step::kPrompt;
  tcflag_t modes_at_prompt = 0, modes_stopped = 0, modes_continued = 0;
  spec.watch = [&](const RunningProcess& process, const std::string& output) {
    const auto type = [&](const char* keys) {
      ASSERT_GT(write(process.terminal, keys, std::strlen(keys)), 0);
    };
    if (step == Step::kPrompt && output.find("Hit any key") != std::string::npos) {
      modes_at_prompt = ModesOnceEcho(process.terminal, false);
      type("\x1a");
      step = Step::kStopped;
      // Should nothing stop, a key ends the wait and the run, and the checks below fail.
      pollfd more{process.terminal, POLLIN, 0};
      if (poll(&more, 1, 10 * 1000) == 0) type("x\n");
    } else if (step == Step::kStopped && output.find("kovisk stopped") != std::string::npos) {
      modes_stopped = ModesOnceEcho(process.terminal, true);
      type("\n");
      modes_continued = ModesOnceEcho(process.terminal, false);
      // One key ends the wait (a terminal left waiting for a line gets its line end too). The
      // wait throws away what was typed in its first half second, which a stop may lengthen.
      usleep(600 * 1000);
      type("x\n");
      step = Step::kDone;
    }
  };
  Result result = RunProcess(spec);
  ASSERT_EQ(step, Step::kDone) << result.output;
  EXPECT_EQ(modes_at_prompt & (ECHO | ICANON), 0u);
  // Stopped, kovisk has given the shell its terminal back as it found it ...
  EXPECT_EQ(modes_stopped & (ECHO | ICANON), static_cast<tcflag_t>(ECHO | ICANON));
  // ... and continued, takes one key without echo again.
  EXPECT_EQ(modes_continued & (ECHO | ICANON), 0u);
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.terminal_modes & (ECHO | ICANON), static_cast<uint64_t>(ECHO | ICANON));
}

TEST_F(HostTree, QuietNeverWaitsForAKeyOnATerminal) {
  fs::remove(drive_ / "gt/gtmdir.bbs");
  // Nobody is there to press a key; should the run wait for one, the test stops it.
  bool asked = false;
  Result result = Run({"--quiet", "--exit-status"}, /*on_terminal=*/true,
                      [&](const RunningProcess& process, const std::string& output) {
                        if (asked || output.find("Hit any key") == std::string::npos) return;
                        asked = true;
                        kill(static_cast<pid_t>(process.id), SIGTERM);
                      });
  EXPECT_FALSE(asked);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.output.find("File not found in FindNetmailDirectory"), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("Hit any key"), std::string::npos) << result.output;
}

TEST_F(HostTree, SignalDuringTheScanFinishesTheRequestInHandAndEndsByIt) {
  constexpr int kRequests = 200;
  std::string records;
  for (int n = 1; n <= kRequests; ++n) records += MessageRecord(n, "ECHOMAIL REPORT", 370, 5);
  WriteFile(drive_ / "gt/netmail/message.ctl", records);
  fs::remove(drive_ / "gt/netmail/gtmsgs/00003.msg");
  bool sent = false;
  const fs::path log = root_ / "kovisk.log";
  Result result = Run({"--log", log.string()}, false,
                      [&](const RunningProcess& process, const std::string& output) {
                        if (!sent && output.find("(Msg # ") != std::string::npos) {
                          kill(static_cast<pid_t>(process.id), SIGTERM);
                          sent = true;
                        }
                      });
  ASSERT_TRUE(sent);
  EXPECT_EQ(result.signal, SIGTERM);
  // The log says so, and the run's end line follows.
  const std::string logged = ReadFile(log);
  EXPECT_NE(logged.find("] stopped by a signal; the requests left wait for the next run\n+ "),
            std::string::npos)
      << logged;
  EXPECT_TRUE(logged.ends_with("] end, kovisk " KOVISK_VERSION "\n")) << logged;

  // Every record is either answered with its whole reply, or still the request it was.
  const auto check = [&](bool all_answered) {
    const std::string after = ReadFile(drive_ / "gt/netmail/message.ctl");
    ASSERT_EQ(after.size(), records.size());
    int answered = 0;
    std::string first_reply;
    for (int n = 1; n <= kRequests; ++n) {
      const std::string record = after.substr((n - 1) * 128, 128);
      char name[16];
      std::snprintf(name, sizeof name, "%05d.MSG", n);
      const fs::path reply = drive_ / "gt/netmail/gtmsgs" / name;
      if (record == records.substr((n - 1) * 128, 128)) {
        EXPECT_FALSE(all_answered) << n;
        EXPECT_FALSE(fs::exists(reply)) << n;
        continue;
      }
      ++answered;
      const std::string text = ReadFile(reply);
      if (first_reply.empty()) first_reply = text;
      EXPECT_EQ(text, first_reply) << n;
    }
    EXPECT_NE(first_reply.find("by KOVISK V1.52.]\r\n"), std::string::npos) << first_reply;
    EXPECT_GE(answered, 1);
  };
  check(false);
  Result again = Run();
  EXPECT_EQ(again.signal, 0);
  EXPECT_NE(again.output.find("  DONE\n"), std::string::npos);
  check(true);
}

// A stop signal to the watcher while a run of its own is under way: the run gets it too and
// ends as a run ends on it, the answer says so and is written, and the watcher ends by it.
TEST_F(HostTree, TheWatcherStoppedDuringARunWritesItsAnswerAndEndsByTheSignal) {
  // The run waits for this lock, so that the signal comes while it runs.
  platform::RealFileSystem other_run({}, drive_.string());
  std::unique_ptr<platform::FileLock> held =
      other_run.LockExclusive("GT\\NETMAIL\\", std::chrono::milliseconds(0), nullptr);
  ASSERT_NE(held, nullptr);
  const fs::path handoff = drive_ / "gt" / "KOVISK.RUN";
  const fs::path log = root_ / "kovisk.log";
  ProcessSpec spec;
  spec.program = KOVISK_BINARY;
  spec.arguments = {"--watch", "--exit-status", "--log", log.string()};
  spec.environment = environment_;
  spec.working_directory = root_.string();
  bool requested = false, sent = false;
  spec.watch = [&](const RunningProcess& running, const std::string& output) {
    if (!requested && output.find("for the host's event") != std::string::npos) {
      requested = true;
      WriteFile(handoff, "KOVISK RUN 1\r\nID 42\r\nWAIT 600\r\nDIR C:\\\r\nARG\r\nGO\r\n");
    }
    if (requested && !sent && output.find("took the request 42") != std::string::npos) {
      // Once the run itself has begun its wait, as its log says.
      for (int i = 0;
           i < 3000 && ReadFile(log).find("] waiting for another kovisk run") == std::string::npos;
           ++i) {
        usleep(10 * 1000);
      }
      sent = true;
      kill(static_cast<pid_t>(running.id), SIGTERM);
    }
  };
  const Result result = RunProcess(spec);
  held.reset();
  ASSERT_TRUE(sent) << result.output;
  EXPECT_EQ(result.signal, SIGTERM) << result.output;
  const std::string answer = ReadFile(handoff);
  EXPECT_TRUE(
      answer.ends_with("\r\n  SEARCHING:\x1b[0m\r\n"
                       "kovisk: waiting for another kovisk run to finish (up to 60 s)\r\n"
                       "kovisk --watch: the run was stopped by a signal; the requests left "
                       "wait for the next run\r\nEND 42 1 FAILED\r\n"))
      << answer;
  EXPECT_NE(result.output.find("kovisk: answered the request 42 (DIR C:\\, text \"\"): FAILED"),
            std::string::npos)
      << result.output;
  // The request is still there for the next run.
  EXPECT_EQ(ReadFile(drive_ / "gt/netmail/gtmsgs/00003.msg"), "old text\r\n");
}

}  // namespace
}  // namespace kovisk::test_support
