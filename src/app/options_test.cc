/*
 * Checks the command-line reader against tables: a row holds the arguments after the program name
 * and what ParseOptions must make of them. Accepted lines are checked by action and fields,
 * refused ones by kBadUsage and the text in problem, which some tables compare word for word and
 * others only in part. Shown turns a row into the label of a failure message. The last two tests
 * read UsageText instead, for its width, its characters, the examples that suit the system and the
 * names it has to mention. The tests share no state, so their order does not matter.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "testing/process.h"

namespace kovisk::app {
namespace {

// Puts each argument in brackets so that blanks and the borders between arguments stay visible in
// a failure: {"15 "} gives "[15 ]" and {"route", "2.bbs"} gives "[route][2.bbs]". An empty list
// gives "(none)", since an empty label would tell nothing.
std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += "[" + argument + "]";
  return shown.empty() ? "(none)" : shown;
}

// The rows pin some rules that are easy to break: --help wins even after --dry-run, the trailing
// blank of "15 " is kept, and "route" and "2.bbs" stay two arguments instead of being joined.
TEST(OptionsTest, ReadsActionsAndRoutingArguments) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    // What must be left over as command-line text once the options and their values are taken out:
    // --overview --html o.html 16 leaves only 16.
    std::vector<std::string> routing;
  } cases[] = {
      {{}, Action::kAnswer, {}},
      {{"--help"}, Action::kHelp, {}},
      {{"-h"}, Action::kHelp, {}},
      {{"/?"}, Action::kHelp, {}},
      {{"--dry-run", "--help"}, Action::kHelp, {}},
      {{"--version"}, Action::kVersion, {}},
      {{"myroute.bbs"}, Action::kAnswer, {"myroute.bbs"}},
      {{"route", "2.bbs"}, Action::kAnswer, {"route", "2.bbs"}},
      {{"15 "}, Action::kAnswer, {"15 "}},
      {{"--dry-run"}, Action::kDryRun, {}},
      {{"--dry-run", "16"}, Action::kDryRun, {"16"}},
      {{"--report", "370/5"}, Action::kReport, {}},
      {{"--report=370/5"}, Action::kReport, {}},
      {{"--report", "370/5", "ROUTE.BBS"}, Action::kReport, {"ROUTE.BBS"}},
      {{"--overview"}, Action::kOverview, {}},
      {{"--overview", "ROUTE.BBS"}, Action::kOverview, {"ROUTE.BBS"}},
      {{"--overview", "--html", "o.html", "16"}, Action::kOverview, {"16"}},
      {{"--html=o.html", "--overview"}, Action::kOverview, {}},
      {{"--quiet", "--overview"}, Action::kOverview, {}},
  };
  for (const Case& c : cases) {
    Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, c.action) << Shown(c.arguments);
    EXPECT_EQ(options.arguments, c.routing) << Shown(c.arguments);
  }
  // Mixes both ways of giving a value in one line, so that neither form swallows the option after
  // it. --show-drives is a flag beside the action, which is why the action stays kAnswer.
  Options all = ParseOptions({"--quiet", "--log", "/var/log/k.log", "--codepage=866",
                              "--dosbox-conf", "d.conf", "--show-drives", "ROUTE"});
  EXPECT_EQ(all.action, Action::kAnswer);
  EXPECT_TRUE(all.quiet);
  EXPECT_EQ(all.log_file, "/var/log/k.log");
  EXPECT_EQ(all.code_page, 866);
  EXPECT_EQ(all.dosbox_conf, "d.conf");
  EXPECT_TRUE(all.show_drives);
  EXPECT_EQ(all.arguments, std::vector<std::string>{"ROUTE"});
  // A value may itself begin with "-".
  EXPECT_EQ(ParseOptions({"--log", "-odd.log"}).log_file, "-odd.log");
  // The numbers are compared by value, so the leading zeros of 005 still give node 5.
  Options report = ParseOptions({"--report=370/005"});
  EXPECT_EQ(report.report_net, 370);
  EXPECT_EQ(report.report_node, 5);
  EXPECT_EQ(ParseOptions({"--overview", "--html", "a b.html"}).html_file, "a b.html");
  EXPECT_EQ(ParseOptions({"--html=/tmp/o.html", "--overview"}).html_file, "/tmp/o.html");
  EXPECT_EQ(ParseOptions({"--overview"}).html_file, "");
}

TEST(OptionsTest, CommandLinesItCannotTake) {
  // The rows fall into groups: unknown options, a value given to a flag, an option after the
  // routing file has begun, a value that is absent, empty or unreadable, and options that exclude
  // each other. Excluding pairs are refused in either order, as with --dry-run and --report.
  // --codepage=8660 shows that a code page must match as a whole, not just by its first digits.
  const std::vector<std::string> cases[] = {
      {"--bogus"},
      {"-x"},
      {"-"},
      {"--help=yes"},
      {"--dry-run=1"},
      {"ROUTE2.BBS", "--dry-run"},
      {"ROUTE2.BBS", "-x"},
      {"--report"},
      {"--report="},
      {"--report", "370"},
      {"--report", "370/x"},
      {"--report", "70000/1"},
      {"--dry-run", "--report", "370/5"},
      {"--report=370/5", "--dry-run"},
      {"--html", "o.html"},
      {"--html=o.html"},
      {"--overview", "--html"},
      {"--overview", "--html="},
      {"--dry-run", "--html", "o.html"},
      {"--overview", "--dry-run"},
      {"--report=370/5", "--overview"},
      {"--overview=1"},
      {"--overview", "ROUTE.BBS", "--html=o.html"},
      {"--quiet=yes"},
      {"--log"},
      {"--log="},
      {"--codepage", "1251"},
      {"--codepage=8660"},
      {"--codepage"},
      {"--dosbox-conf="},
      {"--show-drives=1"},
  };
  for (const auto& arguments : cases) {
    Options options = ParseOptions(arguments);
    EXPECT_EQ(options.action, Action::kBadUsage) << Shown(arguments);
    // Only the presence of a reason is checked here; the tables further down compare the wording.
    EXPECT_FALSE(options.problem.empty()) << Shown(arguments);
  }
}

TEST(OptionsTest, ReadsNodeAddressesAsSysopsWriteThem) {
  // The limit is on a number's value, not on its count of digits: 00000065535 has eleven digits
  // and is still 65535. A zone, a domain and a point of zero, also written .000, may be there but
  // leave net and node unchanged.
  struct Case {
    std::string address;
    uint16_t net, node;
  } cases[] = {
      {"370/5", 370, 5},
      {"370/005", 370, 5},
      {"0/0", 0, 0},
      {"65535/65535", 65535, 65535},
      {"00000065535/1", 65535, 1},
      {"2:370/5", 370, 5},
      {"0:370/5", 370, 5},
      {"370/5.0", 370, 5},
      {"370/5.000", 370, 5},
      {"370/5@fidonet", 370, 5},
      {"2:370/5.0@fidonet", 370, 5},
      {"21:370/5@fsxnet.nz", 370, 5},
  };
  for (const Case& c : cases) {
    // The address is a separate argument here and joined with "=" in the refused table, so both
    // forms go through the address reader.
    Options options = ParseOptions({"--report", c.address});
    EXPECT_EQ(options.action, Action::kReport) << c.address << ": " << options.problem;
    EXPECT_EQ(options.report_net, c.net) << c.address;
    EXPECT_EQ(options.report_node, c.node) << c.address;
  }
  // Each refused with why: what cannot be read, a number out of range, a point.
  const struct {
    std::string address;
    // A part of the message that must appear, not the whole of it. Where it ends in a colon, the
    // colon right after the address shows that the address is quoted to its end. For
    // 2:370/005.12@fidonet the message names point 12 of 370/5, without the zone, the domain and
    // the leading zeros.
    std::string problem;
  } refused[] = {
      {"370", "cannot read the address 370: write it as NET/NODE"},
      {"370/", "cannot read the address 370/:"},
      {"/5", "cannot read the address /5:"},
      {"370/x", "cannot read the address 370/x:"},
      {"370/5/6", "cannot read the address 370/5/6:"},
      {"-370/5", "cannot read the address -370/5:"},
      {"370/ 5", "cannot read the address 370/ 5:"},
      {":370/5", "cannot read the address :370/5:"},
      {"2:3:370/5", "cannot read the address 2:3:370/5:"},
      {"370/5.", "cannot read the address 370/5.:"},
      {"370/5.1.2", "cannot read the address 370/5.1.2:"},
      {"370/5@", "cannot read the address 370/5@: the \"@\" needs a domain after it"},
      {"@fidonet", "cannot read the address @fidonet:"},
      {"70000/1", "cannot read the address 70000/1: its numbers run from 0 to 65535"},
      {"1/65536", "its numbers run from 0 to 65535"},
      {"65536:1/1", "its numbers run from 0 to 65535"},
      {"1/1.65536", "its numbers run from 0 to 65535"},
      {"370/5.1",
       "--report 370/5.1 names point 1 of 370/5, and the host keeps nodes only: give "
       "370/5"},
      {"2:370/005.12@fidonet", "names point 12 of 370/5"},
  };
  for (const auto& c : refused) {
    Options options = ParseOptions({"--report=" + c.address});
    EXPECT_EQ(options.action, Action::kBadUsage) << c.address;
    // The problem is printed on failure because a mismatch in a partial search would otherwise not
    // show what was said.
    EXPECT_NE(options.problem.find(c.problem), std::string::npos)
        << c.address << ": " << options.problem;
  }
}

TEST(OptionsTest, ExitStatusFromTheOptionOrTheVariable) {
  EXPECT_FALSE(ParseOptions({}).exit_status);
  Options on = ParseOptions({"--exit-status", "--quiet", "ROUTE"});
  EXPECT_EQ(on.action, Action::kAnswer);
  EXPECT_TRUE(on.exit_status);
  EXPECT_EQ(on.arguments, std::vector<std::string>{"ROUTE"});
  // The option is a plain flag: even "=1", the text that turns the variable on, is refused here.
  EXPECT_EQ(ParseOptions({"--exit-status=1"}).action, Action::kBadUsage);
  const struct {
    std::string text;
    // Three results are kept apart: true, false and nullopt for a text that is not understood. An
    // empty optional is not equal to one that holds false, so "01" or "1 " read as off would fail.
    std::optional<bool> on;
  } settings[] = {
      {"1", true},           {"0", false},           {"", false},
      {"yes", std::nullopt}, {"true", std::nullopt}, {"01", std::nullopt},
      {" 1", std::nullopt},  {"1 ", std::nullopt},   {"2", std::nullopt},
  };
  for (const auto& c : settings) EXPECT_EQ(ParseExitStatusSetting(c.text), c.on) << c.text;
}

// One slip is a character too many, too few or wrong, or two neighbours swapped: --rdy-run swaps d
// and r, while --drrun lacks both y and the inner dash and gets no suggestion. Case does not
// count. A value after "=" is left out of the comparison but stays in the quoted argument, as with
// --reprot=370/5. A start that fits two options, such as --e, names both.
TEST(OptionsTest, AnUnknownOptionNamesTheOneItIsATypingSlipFrom) {
  const struct {
    std::vector<std::string> arguments;
    std::string problem;
  } cases[] = {
      {{"--dryrun"}, "unknown option --dryrun; did you mean --dry-run?"},
      {{"--dry-runn"}, "unknown option --dry-runn; did you mean --dry-run?"},
      {{"--dry_run"}, "unknown option --dry_run; did you mean --dry-run?"},
      {{"--rdy-run"}, "unknown option --rdy-run; did you mean --dry-run?"},
      {{"-dry-run"}, "unknown option -dry-run; did you mean --dry-run?"},
      {{"--DRY-RUN"}, "unknown option --DRY-RUN; did you mean --dry-run?"},
      {{"--reprot=370/5"}, "unknown option --reprot=370/5; did you mean --report?"},
      {{"--quiet", "--exitstatus"}, "unknown option --exitstatus; did you mean --exit-status?"},
      {{"--show-drive"}, "unknown option --show-drive; did you mean --show-drives?"},
      {{"--codepages", "866"}, "unknown option --codepages; did you mean --codepage?"},
      {{"--hlep"}, "unknown option --hlep; did you mean --help?"},
      {{"ROUTE2.BBS", "--dryrun"}, "unknown option --dryrun; did you mean --dry-run?"},
      // The start of an option, or an option with more after it.
      {{"--dry"}, "unknown option --dry; did you mean --dry-run?"},
      {{"-dry"}, "unknown option -dry; did you mean --dry-run?"},
      {{"--dosbox-config", "x.conf"},
       "unknown option --dosbox-config; did you mean --dosbox-conf?"},
      {{"--log-file=k.log"}, "unknown option --log-file=k.log; did you mean --log?"},
      {{"--e"}, "unknown option --e; did you mean --exit-status or --event?"},
      // Two slips, or too short to tell.
      {{"--drrun"}, "unknown option --drrun"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"-"}, "unknown option -"},
      // A DOS program's switch, or a path of this system.
      {{"/Q"},
       "/Q is no option: kovisk's options begin with two dashes, such as --quiet, and the "
       "routing file is a name in GTPATH, such as ROUTE2.BBS; did you mean --quiet?"},
      {{"--quiet", "/DRY-RUN"},
       "/DRY-RUN is no option: kovisk's options begin with two dashes, such as --quiet, and the "
       "routing file is a name in GTPATH, such as ROUTE2.BBS; did you mean --dry-run?"},
      {{"/srv/gt/ROUTING.BBS"},
       "/srv/gt/ROUTING.BBS is no option: kovisk's options begin with two dashes, such as "
       "--quiet, and the routing file is a name in GTPATH, such as ROUTE2.BBS"},
      // A known option in the wrong place says so.
      {{"ROUTE2.BBS", "--dry-run"}, "options come before the routing file: --dry-run"},
      {{"ROUTE2.BBS", "--log=k.log"}, "options come before the routing file: --log=k.log"},
  };
  for (const auto& c : cases) {
    Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, Action::kBadUsage) << Shown(c.arguments);
    // Compared in full, so the rows without "did you mean" also prove that no suggestion is made.
    EXPECT_EQ(options.problem, c.problem) << Shown(c.arguments);
  }
}

// "--" ends the options, and what follows is the command-line text, whatever it looks like:
// a run for the host's event takes its text so.
TEST(OptionsTest, TwoDashesEndTheOptions) {
  const struct {
    std::vector<std::string> arguments;
    // Only the first "--" is taken away; a second one is text like anything else, so {"--", "--"}
    // leaves {"--"}.
    std::vector<std::string> text;
  } cases[] = {
      {{"--"}, {}},
      {{"--", "16"}, {"16"}},
      {{"--quiet", "--", "--dry-run"}, {"--dry-run"}},
      {{"--", "-x", "15 "}, {"-x", "15 "}},
      {{"--", "--"}, {"--"}},
  };
  for (const auto& c : cases) {
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, Action::kAnswer) << Shown(c.arguments);
    EXPECT_EQ(options.arguments, c.text) << Shown(c.arguments);
  }
  // What stands before the "--" still counts as options.
  EXPECT_TRUE(ParseOptions({"--quiet", "--", "x"}).quiet);
}

TEST(OptionsTest, WatchAndEventTakeWhatTheyNeed) {
  const Options watch = ParseOptions({"--watch", "--log", "k.log", "--exit-status"});
  EXPECT_EQ(watch.action, Action::kWatch);
  EXPECT_EQ(watch.log_file, "k.log");
  // "--event" takes the directory as its value, and the "--" keeps the event's own text apart from
  // the options. The blank at the end of "16 " must survive.
  const Options event = ParseOptions({"--event", "C:\\GT", "--exit-status", "--", "16 "});
  EXPECT_EQ(event.action, Action::kAnswer);
  EXPECT_EQ(event.event_directory, "C:\\GT");
  EXPECT_EQ(event.arguments, std::vector<std::string>{"16 "});
  const struct {
    std::vector<std::string> arguments;
    // The full message. A directory that is no full DOS path and an absent one give the same text,
    // as the same correction helps in both cases.
    std::string problem;
  } refused[] = {
      {{"--watch", "16"},
       "--watch takes no routing file: each request of the host's event names its own"},
      {{"--watch", "--quiet"},
       "--watch says only when it starts and what it does with each request: it goes without "
       "--quiet"},
      {{"--watch", "--dry-run"},
       "--watch answers the host's event with runs of its own: it goes with no --dry-run, "
       "--report, --overview, --show-drives or --event"},
      {{"--event", "GT"},
       "--event needs the event's current drive and directory, a DOS path such as C:\\GT"},
      {{"--event"},
       "--event needs the event's current drive and directory, a DOS path such as C:\\GT"},
      {{"--event", "C:\\", "--report", "370/5"},
       "--event is a run that answers: it goes with no --dry-run, --report, --overview or "
       "--show-drives"},
      {{"--wacth"}, "unknown option --wacth; did you mean --watch?"},
  };
  for (const auto& c : refused) {
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.action, Action::kBadUsage) << Shown(c.arguments);
    EXPECT_EQ(options.problem, c.problem) << Shown(c.arguments);
  }
}

TEST(OptionsTest, UsageFitsEightyColumnsAndSpeaksThisSystem) {
  const std::string usage = UsageText();
  std::istringstream lines(usage);
  int count = 0;
  // getline drops the line end, so the 80 columns count only what is seen.
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_LE(line.size(), 80u) << line;
    // Printable ASCII only, which also rules out tabs and carriage returns. A byte above 127 fails
    // whether char is signed or not: it is negative and below 0x20, or it is above 0x7E.
    for (char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << line;
  }
  // Guards the loop above, which would pass without a single check on an empty text.
  EXPECT_GT(count, 40);
  // getline returns a last line without its end just the same, so the loop cannot notice that the
  // final "\n" is absent.
  EXPECT_TRUE(usage.ends_with("\n"));
  // The examples are written as a sysop of this system writes them.
  const std::vector<std::string> windows = {"set KOVISK_DRIVE_C=C:\\DOSBox\\c", "%USERPROFILE%\\",
                                            "Task Scheduler", "schtasks"};
  const std::vector<std::string> posix = {"KOVISK_DRIVE_C=/srv/dosbox/c", "~/", "cron",
                                          "/usr/share/doc/kovisk", "crontab(5)"};
  const bool on_windows = test_support::kSystemHasDriveLetters;
  // The examples of the system the test runs on must be there, and the loop after this one makes
  // sure that those of the other system are not.
  for (const std::string& text : on_windows ? windows : posix) {
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  }
  for (const std::string& text : on_windows ? posix : windows) {
    EXPECT_EQ(usage.find(text), std::string::npos) << text;
  }
}

TEST(OptionsTest, UsageNamesEveryOptionAndVariable) {
  std::string usage = UsageText();
  // This list is kept by hand: a new option or variable is checked only once its name is added
  // here.
  for (const char* name : {"GTPATH",
                           "KOVISK_DRIVE_X",
                           "KOVISK_MAINTAINER",
                           "NO_COLOR",
                           "SOURCE_DATE_EPOCH",
                           "KOVISK_LOG",
                           "KOVISK_CODEPAGE",
                           "KOVISK_DOSBOX_CONF",
                           "--dry-run",
                           "--report",
                           "--overview",
                           "--html",
                           "--help",
                           "--version",
                           "--quiet",
                           "--log",
                           "--codepage",
                           "--dosbox-conf",
                           "--show-drives",
                           "--exit-status",
                           "KOVISK_EXIT_STATUS",
                           "--watch",
                           "--event"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace kovisk::app
