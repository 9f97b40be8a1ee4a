// End-to-end runs that stop kovisk with POSIX signals.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kovisk_version.h"
#include "testing/host_tree.h"
#include "testing/process.h"
#include "testing/test_support.h"

namespace kovisk::test_support {
namespace {

TEST_F(HostTree, SignalAtTheKeyPromptRestoresTheTerminalAndEndsByIt) {
  fs::remove(drive_ / "gt/gtmdir.bbs");
  bool sent = false;
  tcflag_t modes_at_prompt = 0;
  Result result =
      Run({}, /*on_terminal=*/true, [&](const RunningProcess& process, const std::string& output) {
        if (sent || output.find("Hit any key to return to system") == std::string::npos) return;
        // The prompt is written just before the terminal is switched; wait for the switch.
        termios modes{};
        for (int i = 0;
             i < 100 && tcgetattr(process.terminal, &modes) == 0 && (modes.c_lflag & ECHO); ++i) {
          usleep(10 * 1000);
        }
        modes_at_prompt = modes.c_lflag;
        kill(static_cast<pid_t>(process.id), SIGINT);
        sent = true;
      });
  ASSERT_TRUE(sent) << result.output;
  EXPECT_EQ(modes_at_prompt & ECHO, 0u);
  EXPECT_EQ(result.signal, SIGINT);
  EXPECT_EQ(result.terminal_modes & (ECHO | ICANON), static_cast<uint64_t>(ECHO | ICANON));
  EXPECT_NE(result.output.rfind("\x1b[0m"), std::string::npos);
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

}  // namespace
}  // namespace kovisk::test_support
