#ifndef KOVISK_APP_OPTIONS_H_
#define KOVISK_APP_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kovisk::app {

enum class Action {
  kAnswer,    // the normal run: answer every request in the message base
  kDryRun,    // the whole run, every change kept in memory, each reply shown
  kReport,    // show the report one node would get now
  kOverview,  // show every node's G-Bag health, and with html_file write it as a page
  kHelp,
  kVersion,
  kBadUsage,
  kUsageError,  // a command line that cannot be taken: the problem and the usage on standard
                // error, exit status 2
};

struct Options {
  Action action = Action::kAnswer;
  // The arguments that make the command-line text (the routing file name).
  std::vector<std::string> arguments;
  // For kReport: the node's net and node numbers.
  uint16_t report_net = 0;
  uint16_t report_node = 0;
  // For kOverview: the host path of the page to write, empty for none.
  std::string html_file;
  // For kBadUsage and kUsageError: what is wrong.
  std::string problem;
};

// Reads the arguments after the program name. "--help", "-h", "/?" and "--version" stand
// alone; "--dry-run", "--report NET/NODE" and "--overview" (with "--html FILE" or
// "--html=FILE" before or after it) come first and may be followed by the routing file name.
// Anything else is the routing file name itself.
Options ParseOptions(const std::vector<std::string>& arguments);

// The usage text for --help, lines ending in "\n".
std::string UsageText();

}  // namespace kovisk::app

#endif  // KOVISK_APP_OPTIONS_H_
