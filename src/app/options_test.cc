#include "app/options.h"

#include <gtest/gtest.h>

namespace kovisk::app {
namespace {

std::string Shown(const std::vector<std::string>& arguments) {
  std::string shown;
  for (const std::string& argument : arguments) shown += "[" + argument + "]";
  return shown.empty() ? "(none)" : shown;
}

TEST(OptionsTest, ReadsActionsAndRoutingArguments) {
  struct Case {
    std::vector<std::string> arguments;
    Action action;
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
  Options report = ParseOptions({"--report=370/005"});
  EXPECT_EQ(report.report_net, 370);
  EXPECT_EQ(report.report_node, 5);
  EXPECT_EQ(ParseOptions({"--overview", "--html", "a b.html"}).html_file, "a b.html");
  EXPECT_EQ(ParseOptions({"--html=/tmp/o.html", "--overview"}).html_file, "/tmp/o.html");
  EXPECT_EQ(ParseOptions({"--overview"}).html_file, "");
}

TEST(OptionsTest, CommandLinesItCannotTake) {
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
    EXPECT_FALSE(options.problem.empty()) << Shown(arguments);
  }
}

TEST(OptionsTest, UsageNamesEveryOptionAndVariable) {
  std::string usage = UsageText();
  for (const char* name :
       {"GTPATH", "KOVISK_DRIVE_X", "KOVISK_MAINTAINER", "NO_COLOR", "SOURCE_DATE_EPOCH",
        "KOVISK_LOG", "KOVISK_CODEPAGE", "KOVISK_DOSBOX_CONF", "--dry-run", "--report",
        "--overview", "--html", "--help", "--version", "--quiet", "--log", "--codepage",
        "--dosbox-conf", "--show-drives"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace kovisk::app
