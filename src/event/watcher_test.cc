/*
 * Drives Watcher::Look() over a file system in memory, with a fake in place of the child
 * processes, a clock the tests set and captured error output. A test puts bytes at kFile, sets how
 * the fake run ends or what happens during it, and lets a watcher look. It then compares the
 * file's new contents, the runs asked for and the lines said. Watcher::Run() is not entered, so
 * the services can leave their directory watch empty.
 */
#include "event/watcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/capturing_output.h"
#include "testing/memory_file_system.h"

namespace kovisk::event {
namespace {

// Has to agree with the home_directory the watchers here are given, "C:\GT\", to which the watcher
// adds KOVISK.RUN.
constexpr const char* kFile = "C:\\GT\\KOVISK.RUN";

std::string Lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// WAIT is fixed at 600, which the row for a request older than its WAIT counts on when it sets the
// clock to 601.
std::string RequestBytes(const std::string& id, const std::string& dir = "C:\\GT",
                         const std::string& arg = "16") {
  return Lines({"KOVISK RUN 1", "ID " + id, "WAIT 600", "DIR " + dir, "ARG " + arg, "GO"});
}

// Runs nothing: answers each run with what the test gives, and notes what it was asked.
class FakeChildren : public platform::ChildProcesses {
 public:
  // The order matters: each_second, which touches the file, comes before `during`, so the touch
  // happens while the file is still the one the watcher took, even when `during` replaces it.
  platform::ChildEnd Run(const platform::ChildRun& run, const std::function<void()>& each_second,
                         const platform::StopRequest*) override {
    runs.push_back(run);
    if (each_second) each_second();
    if (during) during();
    return end;
  }

  // Grows over all the looks of a test, so one check after a loop covers all its rows.
  std::vector<platform::ChildRun> runs;
  // By default a run that started and ended with status 0 and no signal, which the watcher counts
  // as DONE.
  platform::ChildEnd end{true, "", 0, 0, "", ""};
  // Called while the watcher waits for the run, when the file already reads as taken; a test uses
  // it to look at the file or to replace it at that moment.
  std::function<void()> during;
};

class WatcherTest : public ::testing::Test {
 protected:
  // C:\GT must exist, because the watcher resolves a request's DIR before it takes the request.
  // C:\NOSUCH is not added, and a refusal below relies on that.
  WatcherTest() { memory_.AddDirectory("C:\\GT\\NETMAIL"); }

  // A new watcher remembers nothing it has said, while the services, and so the captured lines and
  // noted runs, are shared by all watchers of a test. The code page stays null, which makes the
  // watcher use CP437.
  Watcher MakeWatcher(bool exit_status = false) {
    WatcherSettings settings;
    settings.home_directory = "C:\\GT\\";
    settings.program = "/usr/bin/kovisk";
    settings.run_options = {"--log", "/var/log/kovisk.log"};
    settings.exit_status = exit_status;
    return Watcher(settings, services_);
  }

  std::string Said() const { return errors_.text(); }

  test_support::MemoryFileSystem memory_;
  FakeChildren children_;
  test_support::CapturingErrorOutput errors_;
  int64_t now_ = 0;
  std::vector<std::string> logged_;
  // The clock function reads now_ when called, so a test can move the time after this is set up.
  // `stop` stays null and `words` empty; a failure is then told by its plain message, such as
  // "Path not found".
  WatcherServices services_{memory_,
                            children_,
                            {},
                            [this] { return now_; },
                            errors_,
                            [this](bool failure, std::string_view text) {
                              // Joins the failure flag to the text, so that one string comparison
                              // checks both. The log gets the text without the "kovisk: " and the
                              // line end that standard error has.
                              logged_.push_back((failure ? "! " : "+ ") + std::string(text));
                            }};
};

TEST_F(WatcherTest, ARequestIsTakenThenAnsweredWithItsRun) {
  memory_.AddFile(kFile, RequestBytes("42"));
  // One line ends in CR LF and one in a bare LF: both must come out as CR LF, with no second CR in
  // the first.
  children_.end.output = "\x1b[2J\x1b[1;37mKovisk\r\n  DONE\n";
  // The last two bytes are one letter in UTF-8, which CP437 holds as the single byte 8E.
  children_.end.errors = "kovisk: 370/777 is not in the nodelist: \xc3\x84\n";
  std::string while_running;
  children_.during = [&] { while_running = *memory_.Contents(kFile); };
  MakeWatcher().Look();

  // ASSERT, because the next line reads the first run and there must be one.
  ASSERT_EQ(children_.runs.size(), 1u);
  const platform::ChildRun& run = children_.runs[0];
  EXPECT_EQ(run.program, "/usr/bin/kovisk");
  // The watcher's options come first and the request's text last, after "--", so that a text
  // beginning with a dash is not taken for an option. "--exit-status" is passed though this
  // watcher's own setting is false.
  EXPECT_EQ(run.arguments, (std::vector<std::string>{"--log", "/var/log/kovisk.log", "--event",
                                                     "C:\\GT", "--exit-status", "--", "16"}));
  EXPECT_EQ(run.working_directory, memory_.CanonicalName("C:\\GT\\."));
  EXPECT_EQ(while_running, "KOVISK TAKEN 1\r\nID 42\r\nWAIT 600\r\n");
  // The console as the run wrote it, line ends as DOS has them, then standard error in CP437.
  EXPECT_EQ(*memory_.Contents(kFile),
            "KOVISK ANSWER 1\r\nID 42\r\n\x1b[2J\x1b[1;37mKovisk\r\n  DONE\r\n"
            "kovisk: 370/777 is not in the nodelist: \x8e\r\nEND 42 0 DONE\r\n");
  EXPECT_EQ(Said(),
            "kovisk: took the request 42 (DIR C:\\GT, text \"16\")\n"
            "kovisk: answered the request 42 (DIR C:\\GT, text \"16\"): DONE\n");
  EXPECT_EQ(logged_, (std::vector<std::string>{"+ took the request 42 (DIR C:\\GT, text \"16\")",
                                               "+ answered the request 42 (DIR C:\\GT, text "
                                               "\"16\"): DONE"}));
}

TEST_F(WatcherTest, ARunThatFailedIsFailedWithTheErrorlevelAsAsked) {
  const struct {
    const char* name;
    platform::ChildEnd end;
    // Changes the errorlevel of a FAILED run from 0 to 1 and leaves DONE at 0. The run's status
    // reaches the END line in no other way.
    bool exit_status;
    std::string lines;  // between the ID line and the END line
    std::string end_line;
  } cases[] = {
      {"done", {true, "", 0, 0, "x\n", ""}, true, "x\r\n", "END 42 0 DONE\r\n"},
      {"failed", {true, "", 1, 0, "x\n", ""}, false, "x\r\n", "END 42 0 FAILED\r\n"},
      {"failed, --exit-status", {true, "", 1, 0, "x\n", ""}, true, "x\r\n", "END 42 1 FAILED\r\n"},
      {"stopped by a signal",
       {true, "", 0, 15, "x", ""},
       false,
       "x\r\nkovisk --watch: the run was stopped by a signal; the requests left wait for the next "
       "run\r\n",
       "END 42 0 FAILED\r\n"},
      {"not started",
       {false, "No such file or directory", 0, 0, "", ""},
       true,
       "kovisk --watch: the run could not be started: No such file or directory\r\n",
       "END 42 1 FAILED\r\n"},
  };
  for (const auto& c : cases) {
    // Replaces the answer of the row before; left there, it would make the look return without a
    // run.
    memory_.AddFile(kFile, RequestBytes("42"));
    children_.end = c.end;
    MakeWatcher(c.exit_status).Look();
    // In the signal row the output "x" has no line end and must get one before the watcher's own
    // line is added. Its status is 0, yet signal 15 makes it FAILED.
    EXPECT_EQ(*memory_.Contents(kFile), "KOVISK ANSWER 1\r\nID 42\r\n" + c.lines + c.end_line)
        << c.name;
  }
}

TEST_F(WatcherTest, WhatCannotBeRunIsAnsweredAtOnceWithoutARun) {
  const struct {
    const char* name;
    std::string bytes;
    std::string why;
  } cases[] = {
      {"malformed", Lines({"KOVISK RUN 1", "ID 42", "WAIT 600", "DIR C:GT", "ARG", "GO"}),
       "the request cannot be read: its DIR line names no drive and directory such as C:\\GT"},
      {"too long", Lines({"KOVISK RUN 1", "ID 42", "WAIT 600", std::string(1100, 'x'), "GO"}),
       "the request holds more than 1024 bytes before its GO line"},
      {"no such directory", RequestBytes("42", "C:\\NOSUCH"),
       "its DIR C:\\NOSUCH names no directory of a mapped drive (Path not found)"},
      {"taken by a watcher that ended", Lines({"KOVISK TAKEN 1", "ID 42", "WAIT 600"}),
       "the kovisk --watch that took this run ended before it answered (it was stopped, or the "
       "machine went down); the next run answers what that run left"},
  };
  for (const auto& c : cases) {
    memory_.AddFile(kFile, c.bytes);
    // A refusal takes its errorlevel straight from the setting, hence "END 42 1". The clock is at
    // 0, so no row is left as too old, and nobody holds the lock, which is how the watcher knows
    // that the one that took the run has ended.
    MakeWatcher(/*exit_status=*/true).Look();
    EXPECT_EQ(*memory_.Contents(kFile),
              "KOVISK ANSWER 1\r\nID 42\r\nkovisk --watch: " + c.why + "\r\nEND 42 1 FAILED\r\n")
        << c.name;
  }
  EXPECT_TRUE(children_.runs.empty());
}

TEST_F(WatcherTest, WhatIsNotTheWatchersToAnswerIsLeftAndSaidOnce) {
  const struct {
    const char* name;
    std::string bytes;
    std::function<void()> also;
    std::string said;
  } cases[] = {
      {"older than its WAIT", RequestBytes("42"), [&] { now_ = 601; },
       "kovisk: the request 42 (DIR C:\\GT, text \"16\") is left: it is 601 seconds old, older "
       "than its WAIT of 600 seconds, so the host's event has given up on it\n"},
      {"without a readable ID", Lines({"KOVISK RUN 1", "ID ?", "GO"}), [] {},
       "kovisk: C:\\GT\\KOVISK.RUN holds a request without a readable ID line: left as it is\n"},
      {"no request", Lines({"HELLO"}), [] {},
       "kovisk: C:\\GT\\KOVISK.RUN holds no request of the host's event: left as it is\n"},
      {"not whole yet", "KOVISK RUN 1\r\nID 4", [] {}, ""},
      {"answered, for the DOS side to read", Lines({"KOVISK ANSWER 1", "ID 42", "END 42 0 DONE"}),
       [] {}, ""},
  };
  for (const auto& c : cases) {
    // The first row moves the clock to 601; without this the later rows would start from there.
    now_ = 0;
    memory_.AddFile(kFile, c.bytes);
    c.also();
    // Fresh for each row, so that the text compared holds nothing said in earlier rows.
    test_support::CapturingErrorOutput errors;
    WatcherServices services{memory_, children_, {}, [this] { return now_; }, errors, {}};
    // One watcher for both looks, since what was said is remembered per watcher: two would each
    // say it, and the second look must add nothing.
    Watcher watcher({"C:\\GT\\", "/usr/bin/kovisk", {}, false, nullptr}, services);
    watcher.Look();
    watcher.Look();
    EXPECT_EQ(errors.text(), c.said) << c.name;
    EXPECT_EQ(*memory_.Contents(kFile), c.bytes) << c.name;
  }
  EXPECT_TRUE(children_.runs.empty());
}

TEST_F(WatcherTest, ARequestAnotherWatcherHoldsIsLeftToIt) {
  for (const std::string& bytes :
       {RequestBytes("42"), Lines({"KOVISK TAKEN 1", "ID 42", "WAIT 600"})}) {
    memory_.AddFile(kFile, bytes);
    // Held until the end of the round, then released, so the next round can lock the file again.
    // The watcher asks with a wait of 0 and gives up at once.
    const std::unique_ptr<platform::FileLock> other =
        memory_.LockExclusive(kFile, std::chrono::milliseconds(0), nullptr);
    MakeWatcher().Look();
    EXPECT_EQ(*memory_.Contents(kFile), bytes);
  }
  EXPECT_TRUE(children_.runs.empty());
  // The second text is shorter because a taken file keeps no DIR, and without one the watcher
  // names the request by its ID alone.
  EXPECT_EQ(Said(),
            "kovisk: the request 42 (DIR C:\\GT, text \"16\") is left: another kovisk --watch "
            "answers it\n"
            "kovisk: the request 42 is left: another kovisk --watch runs it\n");
}

TEST_F(WatcherTest, AnAnswerGoesOnlyIntoTheFileThatStillHoldsItsRequest) {
  memory_.AddFile(kFile, RequestBytes("42"));
  // The DOS side gives up and deletes its request, and another node's takes its place.
  children_.during = [&] { memory_.AddFile(kFile, RequestBytes("43")); };
  MakeWatcher().Look();
  // Request 43 must stay byte for byte as written, ready for a later look; this look ends after
  // its one run.
  EXPECT_EQ(*memory_.Contents(kFile), RequestBytes("43"));
  // Searched for and not compared whole, since the line about taking request 42 was said before
  // it.
  EXPECT_NE(Said().find("kovisk: the answer to the request 42 (DIR C:\\GT, text \"16\") is not "
                        "written: C:\\GT\\KOVISK.RUN no longer holds the request\n"),
            std::string::npos)
      << Said();
}

}  // namespace
}  // namespace kovisk::event
