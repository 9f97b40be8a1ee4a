/*
 * Runs ShowDrives on a hand-built DriveMapping and compares the start of the terminal's text. The
 * two rounds differ only in the tilde line, so they pin both its place, between the drives and
 * GTPATH, and its complete absence.
 */
#include "app/show_drives.h"

#include <gtest/gtest.h>

#include "testing/capturing_output.h"
#include "testing/map_environment.h"
#include "testing/memory_file_system.h"

namespace kovisk::app {
namespace {

// What "~" stood for is said beside the drives only when the configuration's mounts use it.
TEST(ShowDrivesTest, SaysWhoseHomeTildeIs) {
  // Holds no KOVISK.COM, which the last expected line reports.
  test_support::MemoryFileSystem tree;
  tree.AddFile("C:\\GT\\MM\\MM.CNF", "gc=16\r\n");
  const std::string config = "/home/bbs/.dosbox/dosbox.conf";
  const std::string home = "~ is /home/bbs, the home of bbs, who owns the configuration";
  for (const std::string& tilde : {home, std::string()}) {
    DriveMapping mapping;
    mapping.drives = {{'C', "/home/bbs/dosbox/c"}};
    mapping.sources = {{'C', config}};
    mapping.config_gtpath = "C:\\GT";
    mapping.config_name = config;
    mapping.tilde = tilde;
    test_support::CapturingTerminal terminal;
    test_support::CapturingErrorOutput errors;
    EXPECT_EQ(ShowDrives(mapping, test_support::MapEnvironment(), "C:\\GT",
                         platform::CodePage::Cp437(), terminal, tree, errors),
              0);
    // An empty tilde must not leave a blank line, so the line break is added only together with
    // the text. What follows the host folder's name is left unchecked.
    EXPECT_TRUE(terminal.text().starts_with(
        "C: /home/bbs/dosbox/c   (" + config + ")\n" + (tilde.empty() ? "" : tilde + "\n") +
        "GTPATH=C:\\GT   (" + config + ")\nKOVISK.COM is not in C:\\GT\\"))
        << terminal.text();
    EXPECT_EQ(errors.text(), "");
  }
}

}  // namespace
}  // namespace kovisk::app
