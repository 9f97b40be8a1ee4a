/*
 * Runs the whole program against a small host laid out in memory and compares what it shows, logs,
 * stores and returns. The fixture lays out a host that runs through to DONE; a test changes one
 * part of it and then starts the program, mostly through Main, with its own terminal, error output
 * and user files. Expected transcripts are put together from the banner, the start-up lines and
 * the part under test. Tests that run the program several times either lay the host out again
 * between runs or rely on the order of the runs.
 */
#include "app/run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "kovisk_version.h"
#include "platform/files/overlay_file_system.h"
#include "platform/system/line_end.h"
#include "testing/capturing_output.h"
#include "testing/faulty_file_system.h"
#include "testing/fixed_clock.h"
#include "testing/map_environment.h"
#include "testing/memory_file_system.h"
#include "testing/memory_user_files.h"
#include "testing/process.h"
#include "testing/test_support.h"

namespace kovisk::app {
namespace {

const std::string kBanner = test_support::PlainBanner();

using test_support::NodelistFileLine;

// Reaches the program as an argument and comes back in the log lines as "[4321]".
constexpr long kProcessId = 4321;

// The constructor lays the host out before each test, so a test states just what differs from it.
// The file system, environment, clock and user files are members, which lets a test change them
// before a run and look at them after it.
class RunTest : public ::testing::Test {
 protected:
  RunTest() { SetUpHost(); }

  // Kept apart from the constructor because tests that loop over cases replace the file system and
  // the environment and then need the same host again. The schedule gives the own address 370/500,
  // whose nodelist line supplies "Demo BBS". The routing file lists E02/001 before E01/001, which
  // gives the start-up line its two echoes, and its last section lists node 370/005 for bag
  // consolidation.
  void SetUpHost() {
    environment_.Set("GTPATH", "C:\\GT");
    platform::LocalTime now;
    now.year = 2026;
    now.month = 12;
    now.day = 23;
    now.hour = 13;
    now.minute = 5;
    now.second = 7;
    clock_.Set(now);
    fs_.AddFile("C:\\GT\\MM\\MM.CNF", "name=x\r\ngc=16\r\n");
    fs_.AddFile("C:\\GT\\GTMDIR.BBS",
                "1 C:\\GT\\FILES\\ Files\r\n3 ~C:\\GT\\NETMAIL\\ Netmail\r\n");
    fs_.AddFile("C:\\GT\\SCHEDULE.BBS", "EVENT=1\r\nNODE=500\r\nNET=370\r\n");
    fs_.AddFile("C:\\GT\\NODELIST.BBS", NodelistFileLine("370/500", "Demo BBS...", "Own Sysop") +
                                            NodelistFileLine("370/005", "Alpha", "Ann Smith"));
    fs_.AddFile("C:\\GT\\ROUTING.BBS",
                "MESSAGE DISTRIBUTION\r\nE02/001 -> 370/5, Second\r\nE01/001 -> 370/5, First\r\n"
                "END\r\nBAG CONSOLIDATION\r\n370/005 F\r\n");
    fs_.AddFile("C:\\MAILOUT\\GCONSOL.CTL", "");
    fs_.AddDirectory("C:\\GT\\NETMAIL\\GTMSGS");
  }

  // Returns the console transcript alone. The exit status and the text on standard error are
  // dropped, so tests that look at those call RunMain with their own outputs.
  std::string RunKovisk(std::vector<std::string> arguments = {}) {
    test_support::CapturingTerminal terminal(interactive_);
    test_support::CapturingErrorOutput errors;
    RunMain(arguments, terminal, errors, files());
    return terminal.text();
  }

  virtual platform::FileSystem& files() { return fs_; }

  // Main with the test's environment and clock, `tree` as the host's tree whatever the drives,
  // and the user's files in memory: `user_files_` unless others are given.
  int RunMain(const std::vector<std::string>& arguments, platform::Terminal& terminal,
              platform::ErrorOutput& errors, platform::FileSystem& tree,
              const platform::StopRequest* stop = nullptr,
              platform::UserFiles* user_files = nullptr) {
    // Without user files of its own, a call shares the fixture's, and what one run writes there is
    // still present for the next.
    return Main(arguments, {terminal, errors, environment_, clock_,
                            user_files != nullptr ? *user_files : user_files_, OneHostTree(tree),
                            kProcessId, stop});
  }

  // What the untouched host shows before the run's own work begins; the argument changes the GTVER
  // line and nothing else. The day is counted from 0: 23 December 2026 is the 357th day of its
  // year and is shown as 356. The 0 control entries come from the empty GCONSOL.CTL.
  std::string Startup(std::string_view version = "16") {
    return kBanner + "  GTPATH  = C:\\GT\\\n  GTVER   = " + std::string(version) +
           ".*\n  NETMAIL = C:\\GT\\NETMAIL\\\n  NODE    = 370/500 - Demo BBS\n"
           "  DAY     = 356 (12-23-2026 == Wednesday)\n"
           "  CONTROL = 0 entries\n  ECHOES  = 2 --SORTED-- (0 secs.)\n";
  }

  test_support::MemoryFileSystem fs_;
  test_support::MapEnvironment environment_;
  test_support::FixedClock clock_;
  test_support::MemoryUserFiles user_files_;
  // Read by RunKovisk alone. Tests that call RunMain say on their own terminal whether it is
  // interactive.
  bool interactive_ = false;
};

TEST_F(RunTest, RunsEveryPhaseToDone) {
  EXPECT_EQ(RunKovisk(), Startup() + "  SEARCHING:\n  DONE\n");
  // The missing control file and message control file are created empty.
  EXPECT_EQ(fs_.Contents("C:\\MAILOUT\\GCONSOL.CTL"), "");
  // SetUpHost adds no MESSAGE.CTL, so an empty one after the run was made by the run. A missing
  // file would give no contents at all and fail the comparison.
  EXPECT_EQ(fs_.Contents("C:\\GT\\NETMAIL\\MESSAGE.CTL"), "");
}

TEST_F(RunTest, BannerLineIsEightyCharacters) {
  std::string transcript = RunKovisk();
  // A line end at index 80 means that exactly 80 characters come before it.
  EXPECT_EQ(transcript.find('\n'), 80u);
}

// Each case breaks one thing the start-up needs and gives the transcript that must follow the
// banner. The comparison is of the whole transcript, so it also shows that nothing comes after the
// message. The tails show the order of the steps: a missing NET= is noticed after the NETMAIL
// line, a missing routing file after the CONTROL line.
TEST_F(RunTest, StartupMessagesEndTheRun) {
  struct Case {
    const char* name;
    std::function<void(test_support::MemoryFileSystem&, test_support::MapEnvironment&)> change;
    std::vector<std::string> arguments;
    std::string tail;
  } cases[] = {
      {"no GTPATH",
       [](test_support::MemoryFileSystem&, test_support::MapEnvironment& e) {
         e.Set("GTPATH", "");
       },
       {},
       "GTPATH not set!\n"},
      {"no version file",
       [](test_support::MemoryFileSystem& fs, test_support::MapEnvironment&) {
         fs.Delete("C:\\GT\\MM\\MM.CNF");
       },
       {},
       "  GTPATH  = C:\\GT\\\nUnable to identify version of GT!\n"},
      {"no MM directory",
       [](test_support::MemoryFileSystem& fs, test_support::MapEnvironment&) {
         fs.RemoveDirectory("C:\\GT\\MM");
       },
       {},
       "  GTPATH  = C:\\GT\\\nUnable to identify version of GT!\n"},
      {"no gc= line",
       [](test_support::MemoryFileSystem& fs, test_support::MapEnvironment&) {
         fs.AddFile("C:\\GT\\MM\\MM.CNF", "x=1\r\n");
       },
       {},
       "  GTPATH  = C:\\GT\\\nUnable to identify version of GT!\n"},
      {"missing routing file named on the command line",
       [](test_support::MemoryFileSystem&, test_support::MapEnvironment&) {},
       {"myroute.bbs"},
       "  GTPATH  = C:\\GT\\\n  GTVER   = 16.*\n  NETMAIL = C:\\GT\\NETMAIL\\\n"
       "  NODE    = 370/500 - Demo BBS\n  DAY     = 356 (12-23-2026 == Wednesday)\n"
       "  CONTROL = 0 entries\n\nFile not found in LoadEchoTable\n"},
      {"no netmail entry",
       [](test_support::MemoryFileSystem& fs, test_support::MapEnvironment&) {
         fs.AddFile("C:\\GT\\GTMDIR.BBS", "1 x\r\n");
       },
       {},
       "  GTPATH  = C:\\GT\\\n  GTVER   = 16.*\nNo Netmail directory found!\n"},
      {"no NET=",
       [](test_support::MemoryFileSystem& fs, test_support::MapEnvironment&) {
         fs.AddFile("C:\\GT\\SCHEDULE.BBS", "NODE=1\r\n");
       },
       {},
       "  GTPATH  = C:\\GT\\\n  GTVER   = 16.*\n  NETMAIL = C:\\GT\\NETMAIL\\\n"
       "Local NET ID not found!\n"},
      {"no NODE=",
       [](test_support::MemoryFileSystem& fs, test_support::MapEnvironment&) {
         fs.AddFile("C:\\GT\\SCHEDULE.BBS", "NET=1\r\n");
       },
       {},
       "  GTPATH  = C:\\GT\\\n  GTVER   = 16.*\n  NETMAIL = C:\\GT\\NETMAIL\\\n"
       "Local NODE ID not found!\n"},
  };
  for (const Case& c : cases) {
    // The host is made anew for each case, or the damage done by the cases before it would add up
    // and an earlier step would end the run.
    fs_ = test_support::MemoryFileSystem();
    environment_ = test_support::MapEnvironment();
    SetUpHost();
    c.change(fs_, environment_);
    EXPECT_EQ(RunKovisk(c.arguments), kBanner + c.tail) << c.name;
  }
}

TEST_F(RunTest, GtpathIsShownInCapitalsButUsedAsFound) {
  // Lower case and a closing backslash at once: the path is shown in capitals with a single
  // backslash, and reaching DONE proves that the host's files were still found through it.
  environment_.Set("GTPATH", "c:\\gt\\");
  std::string transcript = RunKovisk();
  EXPECT_NE(transcript.find("  GTPATH  = C:\\GT\\\n"), std::string::npos);
  EXPECT_NE(transcript.find("  DONE\n"), std::string::npos);
}

TEST_F(RunTest, ArgumentSetsVersionOrNamesRoutingFile) {
  fs_.AddFile("C:\\GT\\ROUTE2.BBS", "MESSAGE DISTRIBUTION\r\nEND\r\n");
  fs_.AddFile("C:\\GT\\15 ", "MESSAGE DISTRIBUTION\r\nEND\r\n");
  struct Case {
    std::vector<std::string> arguments;
    const char* version;
    const char* echoes;
  } cases[] = {
      // The version from the argument, the routing file stays ROUTING.BBS.
      {{"15"}, "15", "2"},
      {{"16"}, "16", "2"},
      // Any other text names the routing file; the version comes from the version file.
      {{"route2.bbs"}, "16", "0"},
      {{"15 "}, "16", "0"},
  };
  for (const Case& c : cases) {
    std::string transcript = RunKovisk(c.arguments);
    EXPECT_NE(transcript.find(std::string("  GTVER   = ") + c.version + ".*\n"), std::string::npos)
        << c.arguments[0];
    EXPECT_NE(transcript.find(std::string("  ECHOES  = ") + c.echoes + " --SORTED--"),
              std::string::npos)
        << c.arguments[0];
  }
  // "15" still needs a version file that names a version.
  fs_.AddFile("C:\\GT\\MM\\MM.CNF", "name=x\r\n");
  // With the gc= line gone the run ends even though the argument names the version: the argument
  // replaces the file's answer, not the need for one.
  EXPECT_NE(RunKovisk({"15"}).find("Unable to identify version of GT!"), std::string::npos);
}

TEST_F(RunTest, ASecondAddressInTheScheduleIsSaidAndTheFirstStands) {
  fs_.AddFile("C:\\GT\\SCHEDULE.BBS", "EVENT=1\r\nNODE=500\r\nNET=370\r\nNET=371\r\n");
  test_support::CapturingTerminal terminal;
  test_support::CapturingErrorOutput errors;
  EXPECT_EQ(RunMain({}, terminal, errors, fs_), 0);
  EXPECT_EQ(terminal.text(), Startup() + "  SEARCHING:\n  DONE\n");
  EXPECT_EQ(errors.text(),
            "kovisk: C:\\GT\\SCHEDULE.BBS gives another address on its line 4, NET=371: kovisk "
            "takes the first, 370/500 (NET=370, NODE=500); remove the line that is wrong\n");
}

// A missing file is told apart from a file without a netmail entry, which has a start-up message
// of its own. Here the message follows a blank line and names the step that failed.
TEST_F(RunTest, MissingGtmdirIsAnUnhandledFailure) {
  fs_.Delete("C:\\GT\\GTMDIR.BBS");
  EXPECT_EQ(RunKovisk(), kBanner +
                             "  GTPATH  = C:\\GT\\\n  GTVER   = 16.*\n\n"
                             "File not found in FindNetmailDirectory\n");
}

// The same failure is shown twice, first to an output that is no terminal and then to one that is.
// Only the second may ask for a key, since a run from a script would otherwise hang, and only the
// second carries the colour sequence.
TEST_F(RunTest, UnhandledFailureWaitsForAKeyOnlyOnATerminal) {
  fs_.Delete("C:\\GT\\ROUTING.BBS");
  std::string piped = RunKovisk();
  EXPECT_NE(piped.find("\n\nFile not found in LoadEchoTable\n"), std::string::npos);
  EXPECT_EQ(piped.find("Hit any key"), std::string::npos);

  interactive_ = true;
  std::string shown = RunKovisk();
  EXPECT_NE(shown.find("File not found in LoadEchoTable\nHit any key to return to system\n"),
            std::string::npos);
  EXPECT_NE(shown.find("\x1b[93m"), std::string::npos);
}

// With the directory gone as well as the file, the failure is "Path not found" instead of "File
// not found", and the run must not make the file or its directory to get round it.
TEST_F(RunTest, MissingMailoutIsPathNotFound) {
  fs_.Delete("C:\\MAILOUT\\GCONSOL.CTL");
  fs_.RemoveDirectory("C:\\MAILOUT");
  std::string transcript = RunKovisk();
  EXPECT_NE(transcript.find("  DAY     = 356 (12-23-2026 == Wednesday)\n\n"
                            "Path not found in LoadControlTable\n"),
            std::string::npos);
  EXPECT_FALSE(fs_.Exists("C:\\MAILOUT\\GCONSOL.CTL"));
}

TEST_F(RunTest, AnswersARequest) {
  // Version 15 keeps each reply in a message file of its own, so the stored text can be read
  // without picking it out of a bundle.
  fs_.AddFile("C:\\GT\\MM\\MM.CNF", "gc=15\r\n");
  // A message with another subject stands before the request, to show that the scan passes over it
  // and that its record keeps its bytes.
  std::string other = test_support::MessageRecord(2, "Hello", 370, 5);
  std::string request = test_support::MessageRecord(3, "ECHOMAIL REPORT", 370, 5);
  fs_.AddFile("C:\\GT\\NETMAIL\\MESSAGE.CTL", other + request);

  std::string transcript = RunKovisk();
  std::string line = "      Net/Node: 370/005 -> Ann Smith";
  // The text before the message number is padded to 54 columns. This line has 36 characters, so 18
  // blanks follow the name.
  line.resize(54, ' ');
  line += "  (Msg # 3)\n";
  EXPECT_EQ(transcript, Startup("15") + "  SEARCHING:\n" + line + "  DONE\n");

  // The record expected after the run is the request with two fields replaced, so any other byte
  // the run changed would show. Both fields are 31 bytes long, filled up with NULs: the recipient
  // at 34 to 64 and the subject at 65 to 95.
  std::string answered = request;
  std::string to = "Ann Smith";
  to.resize(31, '\0');
  answered.replace(34, 31, to);
  // The length is given because a string built from the literal alone would end at the first NUL.
  // The subject has 29 characters, and the two NULs bring it to 31.
  answered.replace(65, 31, std::string("370/500 - KOV ECHOMAIL REPORT\0\0", 31));
  EXPECT_EQ(fs_.Contents("C:\\GT\\NETMAIL\\MESSAGE.CTL"), other + answered);
  // Message 3 becomes 00003.MSG, the number filled with zeros to five digits.
  std::optional<std::string> body = fs_.Contents("C:\\GT\\NETMAIL\\GTMSGS\\00003.MSG");
  // The checks below dereference the text, so a missing file has to end the test here.
  ASSERT_TRUE(body);
  EXPECT_EQ(body->rfind("An Echomail status report for Ann Smith, the Sysop of 370/005:\r\n", 0),
            0u);
  EXPECT_NE(body->find("[Report created on 12-23-2026 at 13:05:07 by KOVISK V1.52.]\r\n"),
            std::string::npos);
}

// Number 0 cannot be answered. The run says so and still ends with DONE, and the request's record
// must stay byte for byte as it was, so that nothing marks it as answered.
TEST_F(RunTest, BadMessageNumberIsShownAndLeftAlone) {
  std::string request = test_support::MessageRecord(0, "ECHOMAIL REPORT", 370, 5);
  fs_.AddFile("C:\\GT\\NETMAIL\\MESSAGE.CTL", request);
  std::string transcript = RunKovisk();
  EXPECT_NE(transcript.find("  (Msg # 0) -- not answered: bad message number\n  DONE\n"),
            std::string::npos);
  EXPECT_EQ(fs_.Contents("C:\\GT\\NETMAIL\\MESSAGE.CTL"), request);
}

TEST_F(RunTest, AVersionArgumentTheMessageBaseContradictsIsSaidAndAnswersNothing) {
  // A version-16 host: message 3 lives in bundle 00001.MES.
  const std::string bundle = "\x01SOM3\r\nold\r\n";
  fs_.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES", bundle);
  const std::string request = test_support::MessageRecord(3, "ECHOMAIL REPORT", 370, 5);
  fs_.AddFile("C:\\GT\\NETMAIL\\MESSAGE.CTL", request);
  test_support::CapturingTerminal terminal;
  test_support::CapturingErrorOutput errors;
  test_support::MemoryUserFiles user_files;
  // MM.CNF still says gc=16, so the "15" contradicts both that file and the message base. The run
  // ends normally with status 0, as leaving one message is not a failed run.
  EXPECT_EQ(RunMain({"--log", "kovisk.log", "15"}, terminal, errors, fs_, nullptr, &user_files), 0);
  EXPECT_NE(terminal.text().find(
                "  (Msg # 3) -- not answered: its text is kept as version 16 keeps it\n  DONE\n"),
            std::string::npos)
      << terminal.text();
  // Nothing may be written under either version's scheme: the request and the bundle keep their
  // bytes, and no message file of version 15 appears.
  EXPECT_EQ(fs_.Contents("C:\\GT\\NETMAIL\\MESSAGE.CTL"), request);
  EXPECT_EQ(fs_.Contents("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES"), bundle);
  EXPECT_FALSE(fs_.Exists("C:\\GT\\NETMAIL\\GTMSGS\\00003.MSG"));
  EXPECT_NE(errors.text().find(
                "kovisk: msg #3 is left: the command line's \"15\" overrides C:\\GT\\MM\\MM.CNF, "
                "which says gc=16, but the message base keeps its text as version 16 does "
                "(C:\\GT\\NETMAIL\\GTMSGS\\00001.MES is there, C:\\GT\\NETMAIL\\GTMSGS\\00003.MSG "
                "is not); run without \"15\" to answer it\n"),
            std::string::npos)
      << errors.text();
  // Indexing makes an empty log when the run wrote none; the search below then finds nothing and
  // the test fails as it should.
  const std::vector<std::string>& log = user_files.logs["kovisk.log"];
  // The line is searched for by its text, as other lines stand in the same log and each begins
  // with a mark, a time and a process id.
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& line) {
                           return line.find(
                                      "not answered: msg #3, its text is kept as version "
                                      "16 keeps it") != std::string::npos;
                         }),
            log.end());
}

TEST_F(RunTest, DryRunShowsTheReplyAndChangesNothing) {
  fs_.AddFile("C:\\GT\\NETMAIL\\MESSAGE.CTL",
              test_support::MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
  fs_.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES",
              "\x18SOM0\r\nfirst\r\n\x18SOM1\r\nsecond\r\n\x18SOM2\r\nold text\r\n\x18SOM3\r\n");
  // The whole tree is compared, not just the request and its bundle, so a file the dry run created
  // by the way would be noticed too.
  const auto before = fs_.Files();
  std::string transcript = RunKovisk({"--dry-run"});
  EXPECT_EQ(fs_.Files(), before);
  EXPECT_NE(transcript.find("---- Msg # 3 ----"), std::string::npos);
  EXPECT_NE(transcript.find("To:      Ann Smith\nSubject: 370/500 - KOV ECHOMAIL REPORT\n\n"
                            "An Echomail status report for Ann Smith, the Sysop of 370/005:\n"),
            std::string::npos);
  // The reply takes the place of the text stored for the message, so the preview must show the new
  // text and none of the old.
  EXPECT_EQ(transcript.find("old text"), std::string::npos);
  EXPECT_NE(transcript.find("  DONE\n"), std::string::npos);

  // The real run then stores what the preview showed.
  RunKovisk();
  // In the bundle the text of message 3 follows the mark SOM2, the marks counting from 0. The
  // report has taken the place of "old text" there.
  EXPECT_NE(fs_.Contents("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES")
                ->find("\x18SOM2\r\nAn Echomail status report for Ann Smith"),
            std::string::npos);
}

TEST_F(RunTest, ReportShowsOneNodeAndChangesNothing) {
  const auto before = fs_.Files();
  // The node is given as 370/5 and shown as 370/005, with the sysop's name taken from the
  // nodelist. The bag line rests on "370/005 F" in the routing file. The missing SEARCHING line
  // shows that no scan for requests took place.
  std::string transcript = RunKovisk({"--report", "370/5"});
  EXPECT_EQ(fs_.Files(), before);
  EXPECT_NE(transcript.find("  REPORT FOR 370/005 -> Ann Smith\n\n"
                            "An Echomail status report for Ann Smith, the Sysop of 370/005:\n"),
            std::string::npos);
  EXPECT_NE(transcript.find("    -You *ARE* set up for Bag Consolidation.\n"), std::string::npos);
  EXPECT_EQ(transcript.find("SEARCHING"), std::string::npos);
}

TEST_F(RunTest, HelpAndVersion) {
  // The comparison is exact, so neither the banner nor any start-up line comes with the text.
  EXPECT_EQ(RunKovisk({"--version"}), VersionText());
  EXPECT_TRUE(VersionText().starts_with("kovisk " KOVISK_VERSION "\n"));
  EXPECT_EQ(RunKovisk({"-h"}), UsageText());
}

// Every case is run twice on equal hosts, first loud and then with --quiet, and the two outputs
// are compared. A quiet run holds its output back until something calls for attention and must
// then leave none of it out, start-up lines included.
TEST_F(RunTest, QuietWritesOnlyWhenTheRunHasSomethingToSay) {
  struct Case {
    const char* name;
    std::function<void()> change;
    bool silent;
  } cases[] = {
      {"no request", [] {}, true},
      {"a request answered",
       [this] {
         fs_.AddFile("C:\\GT\\NETMAIL\\MESSAGE.CTL",
                     test_support::MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
         fs_.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES", "\x18SOM2\r\nold\r\n");
       },
       false},
      {"a request not answered",
       [this] {
         fs_.AddFile("C:\\GT\\NETMAIL\\MESSAGE.CTL",
                     test_support::MessageRecord(0, "ECHOMAIL REPORT", 370, 5));
       },
       false},
      {"a start-up message", [this] { environment_.Set("GTPATH", ""); }, false},
      {"an unhandled failure", [this] { fs_.Delete("C:\\GT\\ROUTING.BBS"); }, false},
  };
  for (const Case& c : cases) {
    // The host is laid out afresh for each run: a copy of the file system would share the
    // files the first run changes.
    const auto lay_out = [&] {
      fs_ = test_support::MemoryFileSystem();
      environment_ = test_support::MapEnvironment();
      SetUpHost();
      c.change();
    };
    lay_out();
    test_support::CapturingTerminal loud;
    test_support::CapturingErrorOutput loud_errors;
    RunMain({}, loud, loud_errors, fs_);
    lay_out();
    test_support::CapturingTerminal terminal;
    test_support::CapturingErrorOutput errors;
    EXPECT_EQ(RunMain({"--quiet"}, terminal, errors, fs_), 0);
    // A quiet run says all that a loud one says, or nothing at all.
    EXPECT_EQ(terminal.text(), c.silent ? "" : loud.text()) << c.name;
    EXPECT_EQ(errors.text(), c.silent ? "" : loud_errors.text()) << c.name;
    if (c.silent) {
      // In a silent case the loud run must have nothing on standard error either; otherwise the
      // quiet run would have swallowed a message.
      EXPECT_EQ(loud_errors.text(), "") << c.name;
    }
  }
}

// A nightly quiet run does not repeat what the DOSBox configuration says of the options and
// paths it takes as they are; a drive that the configuration leaves unmapped comes with the
// run's output.
TEST_F(RunTest, QuietRunsKeepOnlyTheConfigurationsRemarksThatChangeTheRun) {
  // The configuration and the directories in it are paths of the system the test runs on, so they
  // take the form used there.
  const std::string box = test_support::kSystemHasDriveLetters ? "C:\\box\\" : "/box/";
  const std::string config = box + "dosbox.conf";
  user_files_.directories = {box + "c"};
  const std::string freesize =
      "kovisk: " + config + ":2: mount option -freesize 1024 is not needed; skipped\n";
  const std::string not_mapped = "kovisk: " + config + ":3: " + box +
                                 "d is not a directory, so DOSBox mounts nothing as drive D:; "
                                 "skipped\n";
  struct Case {
    const char* name;
    std::string autoexec;
    std::string loud;   // what a run without --quiet says of the configuration
    std::string quiet;  // what a quiet run that answers a request says of it
  } cases[] = {
      {"an option passed over", "mount c " + box + "c -freesize 1024", freesize, ""},
      {"a drive not mapped", "mount c " + box + "c\r\nmount d " + box + "d", not_mapped,
       not_mapped},
  };
  for (const Case& c : cases) {
    user_files_.files[config] = "[autoexec]\r\n" + c.autoexec + "\r\n";
    const std::vector<std::string> quiet = {"--quiet", "--dosbox-conf", config};
    // Each case makes four runs: with and without a request, each loud and quiet. Only the pair of
    // a quiet run and an answered request tells the two kinds of remark apart, since the quiet run
    // without a request must say nothing even of the unmapped drive.
    for (bool request : {false, true}) {
      for (const std::vector<std::string>& arguments :
           {std::vector<std::string>{"--dosbox-conf", config}, quiet}) {
        // A fresh host for each run, as the run before it may have answered the request.
        fs_ = test_support::MemoryFileSystem();
        SetUpHost();
        if (request) {
          fs_.AddFile("C:\\GT\\NETMAIL\\MESSAGE.CTL",
                      test_support::MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
          fs_.AddFile("C:\\GT\\NETMAIL\\GTMSGS\\00001.MES", "\x18SOM2\r\nold\r\n");
        }
        test_support::CapturingTerminal terminal;
        test_support::CapturingErrorOutput errors;
        EXPECT_EQ(RunMain(arguments, terminal, errors, fs_), 0);
        const bool loud = arguments != quiet;
        EXPECT_EQ(errors.text(), loud      ? c.loud
                                 : request ? c.quiet
                                           : "")
            << c.name << (loud ? ", loud" : ", quiet") << (request ? ", a request answered" : "");
        // Shows that the request was really answered when there was one; without this an empty
        // error text could come from a run that did nothing.
        EXPECT_EQ(terminal.text().find("(Msg # 3)") != std::string::npos, request)
            << terminal.text();
      }
    }
  }
}

// Ten endings are each run under five settings, 50 runs in all. Without the setting a failed run
// still returns 0; with it, failures of the start-up, of the run and of the error trap return 1. A
// request left unanswered and a stop by a signal are no failures and return 0 either way. A page
// that cannot be written returns 1 in both, as that status does not depend on the setting.
TEST_F(RunTest, ExitStatusIsOneForAFailedRunOnlyWhenAskedFor) {
  using test_support::FaultyFileSystem;
  const std::string control = "C:\\GT\\NETMAIL\\MESSAGE.CTL";
  // Asks for a stop from the first question on, so the run ends after SEARCHING with the request
  // unanswered.
  struct AlwaysStop : platform::StopRequest {
    bool Requested() const override { return true; }
  } stop;
  // Declared outside the cases because the lock has to outlive the function that takes it and last
  // until the run is over.
  std::unique_ptr<platform::FileLock> other_run;
  // A version-15 host, whose reply is one message file of its own.
  const auto add_request = [&](int16_t number) {
    fs_.AddFile("C:\\GT\\MM\\MM.CNF", "gc=15\r\n");
    fs_.AddFile(control, test_support::MessageRecord(number, "ECHOMAIL REPORT", 370, 5));
  };
  struct Case {
    const char* name;
    std::function<void(FaultyFileSystem&)> change;
    std::vector<std::string> arguments;
    std::string ending;  // of the transcript, to show the run ended as meant
    int status;          // without --exit-status
    int failed_status;   // with it
    const platform::StopRequest* stop = nullptr;
  } cases[] = {
      {"done", [](FaultyFileSystem&) {}, {}, "  SEARCHING:\n  DONE\n", 0, 0},
      {"a request answered", [&](FaultyFileSystem&) { add_request(3); }, {}, "3)\n  DONE\n", 0, 0},
      {"a request not answered",
       [&](FaultyFileSystem&) { add_request(0); },
       {},
       "bad message number\n  DONE\n",
       0,
       0},
      {"a start-up message",
       [&](FaultyFileSystem&) { environment_.Set("GTPATH", ""); },
       {},
       "GTPATH not set!\n",
       0,
       1},
      {"a start-up message of a report",
       [&](FaultyFileSystem&) { fs_.Delete("C:\\GT\\MM\\MM.CNF"); },
       {"--report", "370/5"},
       "Unable to identify version of GT!\n",
       0,
       1},
      {"an unhandled failure of a dry run",
       [&](FaultyFileSystem&) { fs_.Delete("C:\\GT\\ROUTING.BBS"); },
       {"--dry-run"},
       "\nFile not found in LoadEchoTable\n",
       0,
       1},
      {"the error trap",
       [&](FaultyFileSystem& faulty) {
         add_request(3);
         // The first write of the run fails, which sends the request into the error trap. The
         // transcript then ends at the message number, without DONE.
         faulty.FailNth(test_support::FileCall::kWrite, 1, platform::FailureCode::kDiskFull);
       },
       {},
       "(Msg # 3)\n",
       0,
       1},
      {"another run holds the message base",
       [&](FaultyFileSystem&) {
         add_request(3);
         // Taken without waiting, on the same file system the run will use, so that the run finds
         // the message base held by someone else.
         other_run = fs_.LockExclusive(control, std::chrono::milliseconds(0), nullptr);
       },
       {},
       "\nPermission denied in ScanRequests\n",
       0,
       1},
      {"stopped by a signal",
       [&](FaultyFileSystem&) { add_request(3); },
       {},
       "  SEARCHING:\n",
       0,
       0,
       &stop},
      {"an overview page that cannot be written",
       [](FaultyFileSystem&) {},
       {"--overview", "--html=p.html"},
       "     -     Second\n\n",
       1,
       1},
  };
  // Passed to every run here, but it matters in the overview case alone, the one that asks for a
  // page.
  test_support::MemoryUserFiles refused;
  refused.refusal = platform::FailureCode::kPermissionDenied;
  // The option, and the variable that stands for it.
  const struct {
    std::vector<std::string> option;
    std::optional<std::string> variable;
    bool failed;
  } settings[] = {
      {{}, std::nullopt, false}, {{"--exit-status"}, std::nullopt, true},
      {{}, "1", true},           {{}, "0", false},
      {{}, "", false},
  };
  for (const Case& c : cases) {
    for (const auto& setting : settings) {
      fs_ = test_support::MemoryFileSystem();
      environment_ = test_support::MapEnvironment();
      SetUpHost();
      if (setting.variable) environment_.Set("KOVISK_EXIT_STATUS", *setting.variable);
      FaultyFileSystem faulty(fs_);
      // Made after the faulty file system, as a case may plant its failure in it, and after the
      // host is laid out, as a case may remove one of its files.
      c.change(faulty);
      std::vector<std::string> arguments = setting.option;
      arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
      test_support::CapturingTerminal terminal;
      test_support::CapturingErrorOutput errors;
      const int status = RunMain(arguments, terminal, errors, faulty, c.stop, &refused);
      const std::string shown =
          std::string(c.name) + (setting.option.empty() ? "" : ", option") +
          (setting.variable ? ", KOVISK_EXIT_STATUS=" + *setting.variable : "");
      EXPECT_EQ(status, setting.failed ? c.failed_status : c.status) << shown;
      // The ending proves that the run stopped where the case meant it to; a status of 0 or 1
      // alone could come from some other failure.
      EXPECT_TRUE(terminal.text().ends_with(c.ending)) << shown << "\n" << terminal.text();
      // Lets go of the lock that one case takes, so that it does not outlast its run.
      other_run.reset();
    }
  }
}

// A run the system gives no more memory says so on standard error and in the log too, not on
// the console alone, which cron may throw away.
TEST_F(RunTest, OutOfMemoryIsSaidOnStandardErrorAndInTheLog) {
  // Throws std::bad_alloc, which is not a platform::Failure, when the routing file is opened. By
  // then the start-up lines are out and the log is open, so all three outputs can be checked.
  class NoMemory : public test_support::FaultyFileSystem {
   public:
    using FaultyFileSystem::FaultyFileSystem;
    std::unique_ptr<platform::InputFile> OpenForReading(std::string_view path,
                                                        platform::IfMissing if_missing) override {
      if (path.ends_with("ROUTING.BBS")) throw std::bad_alloc();
      return FaultyFileSystem::OpenForReading(path, if_missing);
    }
  } files(fs_);
  test_support::CapturingTerminal terminal;
  test_support::CapturingErrorOutput errors;
  test_support::MemoryUserFiles user_files;
  EXPECT_EQ(RunMain({"--log", "kovisk.log"}, terminal, errors, files, nullptr, &user_files), 0);
  EXPECT_TRUE(terminal.text().ends_with("\nOut of memory\n")) << terminal.text();
  EXPECT_TRUE(
      errors.text().starts_with("kovisk: Out of memory\nkovisk:   the system gave the "
                                "run no more memory"))
      << errors.text();
  const std::vector<std::string>& log = user_files.logs["kovisk.log"];
  // Needed before the index below: with fewer than two lines, size minus 2 would wrap round to a
  // huge number.
  ASSERT_GE(log.size(), 2u);
  // The message is the last line but one, as the run still adds a closing line. The log has the
  // failure and its hint on one line, while standard error puts the hint on a line of its own.
  EXPECT_NE(log[log.size() - 2].find("] Out of memory: the system gave the run no more memory"),
            std::string::npos)
      << log[log.size() - 2];
}

TEST_F(RunTest, QuietNeverWaitsForAKey) {
  fs_.Delete("C:\\GT\\ROUTING.BBS");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--quiet"}}) {
    // A real terminal in both runs, so that --quiet alone decides whether the run waits. The
    // failure itself must be shown either way.
    test_support::CapturingTerminal terminal(/*is_terminal=*/true);
    test_support::CapturingErrorOutput errors;
    RunMain(arguments, terminal, errors, fs_);
    const bool quiet = !arguments.empty();
    EXPECT_EQ(terminal.keys_waited(), quiet ? 0 : 1);
    EXPECT_EQ(terminal.text().find("Hit any key") == std::string::npos, quiet) << terminal.text();
    EXPECT_NE(terminal.text().find("File not found in LoadEchoTable\n"), std::string::npos);
  }
}

TEST_F(RunTest, DryRunSaysOnStandardErrorThatNothingWasChanged) {
  const std::string line = "kovisk: dry run: no host file was changed\n";
  fs_.AddFile("C:\\GT\\MM\\MM.CNF", "gc=15\r\n");
  fs_.AddFile("C:\\GT\\NETMAIL\\MESSAGE.CTL",
              test_support::MessageRecord(3, "ECHOMAIL REPORT", 370, 5));
  // The order matters, since all the runs share one host: both dry runs need the request
  // unanswered and leave it so, and the plain run after them answers it. That is what leaves the
  // last quiet dry run below with nothing to say.
  const struct {
    std::vector<std::string> arguments;
    std::string errors;
  } cases[] = {
      {{"--dry-run"}, line},
      {{"--quiet", "--dry-run"}, line},
      {{}, ""},
      {{"--report", "370/5"}, ""},
  };
  for (const auto& c : cases) {
    test_support::CapturingTerminal terminal;
    test_support::CapturingErrorOutput errors;
    RunMain(c.arguments, terminal, errors, fs_);
    EXPECT_EQ(errors.text(), c.errors) << (c.arguments.empty() ? "" : c.arguments[0]);
  }
  // The request was answered by the plain run; a quiet dry run with nothing to say stays
  // silent.
  test_support::CapturingTerminal terminal;
  test_support::CapturingErrorOutput errors;
  RunMain({"--quiet", "--dry-run"}, terminal, errors, fs_);
  EXPECT_EQ(terminal.text(), "");
  EXPECT_EQ(errors.text(), "");
}

TEST_F(RunTest, BadUsageGoesToStandardErrorAndTouchesNothing) {
  test_support::CapturingTerminal terminal;
  test_support::CapturingErrorOutput errors;
  test_support::FaultyFileSystem watched(fs_);
  // Wrong usage returns 2, apart from the 1 of a failed run, and does so without --exit-status.
  // The file system counts its calls, so the zeros below show that the host was not even opened
  // for reading.
  EXPECT_EQ(RunMain({"--report", "x"}, terminal, errors, watched), 2);
  EXPECT_EQ(terminal.text(), "");
  EXPECT_EQ(errors.text(),
            "kovisk: --report cannot read the address x: write it as NET/NODE, for example "
            "370/5 or 2:370/5@fidonet\nTry 'kovisk --help' for more information.\n");
  for (test_support::FileCall call :
       {test_support::FileCall::kOpenForReading, test_support::FileCall::kOpenRecordFile,
        test_support::FileCall::kOpenForWriting, test_support::FileCall::kReplace}) {
    EXPECT_EQ(watched.Count(call), 0);
  }
}

TEST_F(RunTest, OverviewWritesItsPageOnlyThroughTheUsersFiles) {
  fs_.AddFile("C:\\MAILOUT\\GCONSOL.CTL", std::string("\x72\x01\x05\x00\x01\x00\x01\x00"
                                                      "\x62\x01",
                                                      10));
  struct Case {
    std::optional<platform::FailureCode> refusal;
    int status;
    std::string errors;
  } cases[] = {
      {std::nullopt, 0, ""},
      {platform::FailureCode::kDiskFull, 1, "kovisk: cannot write the page out.html: Disk full\n"},
  };
  for (const Case& c : cases) {
    const auto before = fs_.Contents("C:\\MAILOUT\\GCONSOL.CTL");
    // This test calls Run itself instead of Main, so it has to put the overlay and the other
    // services together on its own. Files the run creates or changes stay in the overlay, and the
    // host beneath can be checked afterwards.
    platform::OverlayFileSystem overlay(fs_);
    test_support::CapturingTerminal terminal;
    platform::Console console(terminal, platform::Colours::kOff);
    test_support::CapturingErrorOutput errors;
    test_support::MemoryUserFiles user_files;
    // Without a refusal the page is stored; with one, the same run meets a full disk when it
    // writes the page.
    user_files.refusal = c.refusal;
    // The services are given in the order of the struct's fields: no attention callback, no log,
    // no stop request, and the page output left at its null default.
    RunServices services{overlay, console, clock_,  environment_, user_files,
                         &errors, {},      nullptr, nullptr};
    Options options = ParseOptions({"--overview", "--html", "out.html"});
    EXPECT_EQ(app::Run(options, services), c.status);
    EXPECT_EQ(errors.text(), c.errors);
    // The ages follow from the shown day: today is 356 and the bag for E01/001 is of day 354, so
    // it is 2 days old. With a single entry, average and oldest agree. E02/001 has no entry and
    // shows dashes.
    const std::string tables =
        "  OVERVIEW: 1 nodes, 2 conferences\n\n"
        "  Node     Sysop                   G-Bag  Avg.  Oldest     Age  Worst    Bag\n"
        "  -------  ----------------------  -----  ----  -------  -----  -------  ---\n"
        "  370/005  Ann Smith                   1     2  E01/001      2    OK     Yes\n\n"
        "  Echo     Nodes  Newest  Oldest  Worst    Description\n"
        "  -------  -----  ------  ------  -------  ------------------------------------\n"
        "  E01/001      1     354     354    OK     First\n"
        "  E02/001      0       -       -     -     Second\n\n";
    // The tables are shown before the page is written, so a refused page loses none of them; only
    // the closing DONE is missing.
    EXPECT_EQ(terminal.text(), kBanner +
                                   "  GTPATH  = C:\\GT\\\n  GTVER   = 16.*\n"
                                   "  NETMAIL = C:\\GT\\NETMAIL\\\n  NODE    = 370/500 - Demo BBS\n"
                                   "  DAY     = 356 (12-23-2026 == Wednesday)\n"
                                   "  CONTROL = 1 entries\n  ECHOES  = 2 --SORTED-- (0 secs.)\n" +
                                   tables + (c.status == 0 ? "  DONE\n" : ""));
    if (!c.refusal) {
      ASSERT_EQ(user_files.pages.size(), 1u);
      EXPECT_NE(
          user_files.pages["out.html"].find("<td class=\"addr\">370/005</td><td>Ann Smith</td>"),
          std::string::npos);
    }
    // Nothing of the host was created or changed.
    EXPECT_EQ(fs_.Contents("C:\\MAILOUT\\GCONSOL.CTL"), before);
    // A run that scans for requests creates this file when it is missing. An overview must leave
    // the host without it.
    EXPECT_FALSE(fs_.Contents("C:\\GT\\NETMAIL\\MESSAGE.CTL"));
  }
}

TEST_F(RunTest, ThePageOnStandardOutputSendsTheConsoleToStandardError) {
  test_support::CapturingTerminal terminal;
  test_support::CapturingErrorOutput errors;
  // With "-" the page takes standard output for itself. The checks on its first and last
  // characters show that no console line got in before or after it, while the banner and DONE turn
  // up on standard error.
  EXPECT_EQ(RunMain({"--overview", "--html", "-"}, terminal, errors, fs_), 0);
  EXPECT_TRUE(terminal.text().starts_with("<!DOCTYPE html>")) << terminal.text();
  EXPECT_TRUE(terminal.text().ends_with("</html>\n")) << terminal.text();
  EXPECT_TRUE(errors.text().starts_with(kBanner)) << errors.text();
  EXPECT_TRUE(errors.text().ends_with("  DONE\n")) << errors.text();
  // The "-" must not be taken as the name of a file.
  EXPECT_TRUE(user_files_.pages.empty());
}

// The log, the page and the DOSBox configuration are files of this system: a DOS path there
// would make a file of that name in the working directory.
TEST_F(RunTest, AFileOfTheProgramsOwnNamedByADosPathIsRefusedWithItsHostPath) {
  // On a system with drive letters these paths are ordinary ones and must not be refused.
  if (test_support::kSystemHasDriveLetters) GTEST_SKIP() << "a DOS path is a path here";
  const struct {
    std::vector<std::string> arguments;
    const char* log_variable;
    std::string problem;
  } cases[] = {
      {{"--log", "C:\\GT\\KOVISK.LOG"},
       nullptr,
       "--log C:\\GT\\KOVISK.LOG is a DOS path, which this system would take as a file name in "
       "the working directory: give its path on this system, /srv/dosbox/c/GT/KOVISK.LOG"},
      {{},
       "c:/gt\\kovisk.log",
       "KOVISK_LOG c:/gt\\kovisk.log is a DOS path, which this system would take as a file name "
       "in the working directory: give its path on this system, /srv/dosbox/c/gt/kovisk.log"},
      {{"--overview", "--html=D:\\WWW\\GBAG.HTM"},
       nullptr,
       "--html D:\\WWW\\GBAG.HTM is a DOS path, which this system would take as a file name in "
       "the working directory: give its path on this system (drive D: is not mapped, so kovisk "
       "cannot tell it)"},
      {{"--dosbox-conf", "C:\\DOSBOX.CNF"},
       nullptr,
       "--dosbox-conf C:\\DOSBOX.CNF is a DOS path, which this system would take as a file name "
       "in the working directory: give its path on this system, /srv/dosbox/c/DOSBOX.CNF"},
  };
  // Maps drive C and no other. "C:\GT\KOVISK.LOG" therefore becomes /srv/dosbox/c/GT/KOVISK.LOG,
  // with the letter case kept and both kinds of slash turned into "/", while for a path on D: no
  // path can be suggested.
  environment_.Set("KOVISK_DRIVE_C", "/srv/dosbox/c/");
  for (const auto& c : cases) {
    if (c.log_variable != nullptr) environment_.Set("KOVISK_LOG", c.log_variable);
    test_support::CapturingTerminal terminal;
    test_support::CapturingErrorOutput errors;
    test_support::MemoryUserFiles user_files;
    // Counts as wrong usage, with status 2, before the console shows anything and before any log
    // or page is made.
    EXPECT_EQ(RunMain(c.arguments, terminal, errors, fs_, nullptr, &user_files), 2) << c.problem;
    EXPECT_EQ(errors.text(), "kovisk: " + c.problem + "\n");
    EXPECT_EQ(terminal.text(), "");
    EXPECT_TRUE(user_files.logs.empty() && user_files.pages.empty()) << c.problem;
    // Emptied again so that the next case is judged by its own argument and not by this variable.
    environment_.Set("KOVISK_LOG", "");
  }
}

// The DOSBox configuration and the directories its mounts name are the user's files, and the
// log's lines carry the process id the program was given: a run asks the system for none of
// them itself.
TEST_F(RunTest, TheDosboxConfigurationItsMountsAndTheProcessIdComeThroughTheServices) {
  const std::string box = test_support::kSystemHasDriveLetters ? "C:\\box\\" : "/box/";
  const std::string config = box + "dosbox.conf";
  user_files_.files[config] =
      "[autoexec]\r\nmount c " + box + "c\r\nmount e " + box + "e\r\nset GTPATH=C:\\GT\r\n";
  user_files_.directories = {box + "c"};
  // Removes the GTPATH the fixture sets, so that the one shown can only come from the
  // configuration's "set" line, and the output names the configuration as its source.
  environment_ = test_support::MapEnvironment();
  test_support::CapturingTerminal terminal;
  test_support::CapturingErrorOutput errors;
  EXPECT_EQ(RunMain({"--show-drives", "--dosbox-conf", config}, terminal, errors, fs_), 0);
  EXPECT_TRUE(terminal.text().starts_with("C: " + box + "c   (" + config + ")\nGTPATH=C:\\GT   (" +
                                          config + ")\nKOVISK.COM is not in C:\\GT\\"))
      << terminal.text();
  EXPECT_EQ(errors.text(), "kovisk: " + config + ":3: " + box +
                               "e is not a directory, so DOSBox mounts nothing as drive E:; "
                               "skipped\n");

  // The outputs are used again and not looked at; this run is made for its log.
  RunMain({"--dosbox-conf", config, "--log", "kovisk.log"}, terminal, errors, fs_);
  const std::vector<std::string>& log = user_files_.logs["kovisk.log"];
  // The next check reads the first line, which an empty log does not have.
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find(" [4321] begin, kovisk " KOVISK_VERSION), std::string::npos) << log[0];
}

TEST_F(RunTest, QuietOverviewShowsItsTablesAndWritesItsPage) {
  test_support::CapturingTerminal terminal;
  test_support::CapturingErrorOutput errors;
  test_support::MemoryUserFiles user_files;
  const auto before = fs_.Files();
  // The overview was asked for, which is reason enough to speak: --quiet holds back neither the
  // tables nor DONE.
  EXPECT_EQ(RunMain({"--quiet", "--overview", "--html=p.html"}, terminal, errors, fs_, nullptr,
                    &user_files),
            0);
  ASSERT_EQ(user_files.pages.size(), 1u);
  // The page is a text file of the user's system, so its lines end as that system's text files do.
  EXPECT_TRUE(user_files.pages["p.html"].starts_with("<!DOCTYPE html>" +
                                                     std::string(platform::SystemLineEnd())));
  EXPECT_NE(terminal.text().find("  OVERVIEW: "), std::string::npos) << terminal.text();
  EXPECT_TRUE(terminal.text().ends_with("  DONE\n"));
  EXPECT_EQ(errors.text(), "");
  EXPECT_EQ(fs_.Files(), before);
}

// Counts how often the nodelist is opened.
class NodelistOpenCount : public test_support::FaultyFileSystem {
 public:
  using FaultyFileSystem::FaultyFileSystem;
  // The nodelist can be opened as a stream or as a record file, so both ways are overridden and
  // share one count. Counting comes before the call is passed on, so an attempt that fails counts
  // as well.
  std::unique_ptr<platform::InputFile> OpenForReading(std::string_view path,
                                                      platform::IfMissing if_missing) override {
    Note(path);
    return FaultyFileSystem::OpenForReading(path, if_missing);
  }
  std::unique_ptr<platform::RecordFile> OpenRecordFile(
      std::string_view path, platform::RecordAccess access,
      platform::IfRecordFileMissing if_missing) override {
    Note(path);
    return FaultyFileSystem::OpenRecordFile(path, access, if_missing);
  }
  int opens = 0;

 private:
  void Note(std::string_view path) {
    // The key is compared instead of the path as given, so that another spelling of the same path
    // is counted too.
    if (test_support::MemoryFileSystem::Key(path) == "C:\\GT\\NODELIST.BBS") ++opens;
  }
};

TEST_F(RunTest, OneNodelistServesTheWholeRun) {
  // The own node at start-up, two requesters, the own node again in each report, and the
  // overview's node: all through the one nodelist of the run.
  fs_.AddFile("C:\\GT\\NETMAIL\\MESSAGE.CTL",
              test_support::MessageRecord(3, "ECHOMAIL REPORT", 370, 5) +
                  test_support::MessageRecord(4, "ECHOMAIL REPORT", 370, 6));
  fs_.AddFile("C:\\MAILOUT\\GCONSOL.CTL",
              std::string("\x72\x01\x05\x00\x01\x00\x01\x00\x50\x01", 10));
  // The plain run comes last because it answers the requests and so changes the host. The three
  // before it leave the host as it was and can share it.
  const std::vector<std::vector<std::string>> runs = {
      {"--dry-run"}, {"--report", "370/5"}, {"--overview"}, {}};
  for (const std::vector<std::string>& arguments : runs) {
    // A new counter for each run, so the 1 expected below is the count of a single run.
    NodelistOpenCount counting(fs_);
    test_support::CapturingTerminal terminal;
    test_support::CapturingErrorOutput errors;
    EXPECT_EQ(RunMain(arguments, terminal, errors, counting), 0);
    // The name comes from the nodelist, so the one open counted was one that was really read from.
    EXPECT_NE(terminal.text().find("Ann Smith"), std::string::npos) << terminal.text();
    EXPECT_EQ(counting.opens, 1) << (arguments.empty() ? "" : arguments[0]);
  }
}

}  // namespace
}  // namespace kovisk::app
