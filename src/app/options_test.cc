#include "app/options.h"

#include <gtest/gtest.h>

namespace kovisk::app {
namespace {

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
      {{"--version"}, Action::kVersion, {}},
      {{"myroute.bbs"}, Action::kAnswer, {"myroute.bbs"}},
      {{"--help", "x"}, Action::kAnswer, {"--help", "x"}},
      {{"-x"}, Action::kAnswer, {"-x"}},
      {{"--dry-run"}, Action::kDryRun, {}},
      {{"--dry-run", "16"}, Action::kDryRun, {"16"}},
      {{"--report", "370/5"}, Action::kReport, {}},
      {{"--report", "370/5", "ROUTE.BBS"}, Action::kReport, {"ROUTE.BBS"}},
      {{"--report"}, Action::kBadUsage, {}},
      {{"--report", "370"}, Action::kBadUsage, {}},
      {{"--report", "370/x"}, Action::kBadUsage, {}},
      {{"--report", "70000/1"}, Action::kBadUsage, {}},
      {{"--overview"}, Action::kOverview, {}},
      {{"--overview", "ROUTE.BBS"}, Action::kOverview, {"ROUTE.BBS"}},
      {{"--overview", "--html", "o.html", "16"}, Action::kOverview, {"16"}},
      {{"--html=o.html", "--overview"}, Action::kOverview, {}},
      {{"--html", "o.html"}, Action::kUsageError, {}},
      {{"--html=o.html"}, Action::kUsageError, {}},
      {{"--overview", "--html"}, Action::kUsageError, {}},
      {{"--overview", "--html="}, Action::kUsageError, {}},
      {{"--dry-run", "--html", "o.html"}, Action::kUsageError, {}},
      {{"--report", "370/5", "--html=o.html"}, Action::kUsageError, {}},
  };
  for (const Case& c : cases) {
    Options options = ParseOptions(c.arguments);
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(options.action, c.action) << shown;
    if (options.action != Action::kBadUsage && options.action != Action::kUsageError) {
      EXPECT_EQ(options.arguments, c.routing) << shown;
    }
  }
  Options report = ParseOptions({"--report", "370/005"});
  EXPECT_EQ(report.report_net, 370);
  EXPECT_EQ(report.report_node, 5);
  EXPECT_EQ(ParseOptions({"--overview", "--html", "a b.html"}).html_file, "a b.html");
  EXPECT_EQ(ParseOptions({"--html=/tmp/o.html", "--overview"}).html_file, "/tmp/o.html");
  EXPECT_EQ(ParseOptions({"--overview"}).html_file, "");
}

TEST(OptionsTest, UsageNamesEveryVariable) {
  std::string usage = UsageText();
  for (const char* name : {"GTPATH", "KOVISK_DRIVE_X", "KOVISK_MAINTAINER", "NO_COLOR",
                           "SOURCE_DATE_EPOCH", "--dry-run", "--report", "--overview", "--html"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace kovisk::app
