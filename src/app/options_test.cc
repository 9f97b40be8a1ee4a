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
  };
  for (const Case& c : cases) {
    Options options = ParseOptions(c.arguments);
    std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
    EXPECT_EQ(options.action, c.action) << shown;
    if (options.action != Action::kBadUsage) {
      EXPECT_EQ(options.arguments, c.routing) << shown;
    }
  }
  Options report = ParseOptions({"--report", "370/005"});
  EXPECT_EQ(report.report_net, 370);
  EXPECT_EQ(report.report_node, 5);
}

TEST(OptionsTest, UsageNamesEveryVariable) {
  std::string usage = UsageText();
  for (const char* name : {"GTPATH", "KOVISK_DRIVE_X", "KOVISK_MAINTAINER", "NO_COLOR",
                           "SOURCE_DATE_EPOCH", "--dry-run", "--report"}) {
    EXPECT_NE(usage.find(name), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace kovisk::app
