#ifndef KOVISK_APP_OPTIONS_H_
#define KOVISK_APP_OPTIONS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovisk::app {

enum class Action {
  kAnswer,    // the normal run: answer every request in the message base
  kDryRun,    // the whole run, every change kept in memory, each reply shown
  kReport,    // show the report one node would get now
  kOverview,  // show every node's G-Bag health, and with html_file write it as a page
  kWatch,     // stay beside the host and answer each request of its event program with a run
  kHelp,
  kVersion,
  kBadUsage,
};

struct Options {
  Action action = Action::kAnswer;
  // The arguments that make the command-line text (the routing file name or host version).
  std::vector<std::string> arguments;
  // For kReport: the node's net and node numbers.
  uint16_t report_net = 0;
  uint16_t report_node = 0;
  // For kOverview: the host path of the page to write, empty for none.
  std::string html_file;
  // --quiet: the console and standard error are held until the run has something to say.
  bool quiet = false;
  // --log FILE: the host path of the log; empty when not given.
  std::string log_file;
  // --codepage N: the DOS code page host texts are shown in (437, 850, 852 or 866); 0 when
  // not given.
  int code_page = 0;
  // --dosbox-conf FILE: the host path of a DOSBox configuration; empty when not given.
  std::string dosbox_conf;
  // --show-drives: show the drive mapping and end.
  bool show_drives = false;
  // --exit-status: a run that ends in a start-up message, an unhandled failure or the error
  // trap exits 1 instead of 0.
  bool exit_status = false;
  // --event DIR: the run answers a request of the host's event program, whose current drive
  // and directory DIR is (a DOS path such as C:\GT); empty for every other run.
  std::string event_directory;
  // For kBadUsage: what is wrong, one line without its end.
  std::string problem;
};

// Reads the arguments after the program name. Options come first, each as "--opt value" or
// "--opt=value" where it takes a value; "-h" and "/?" stand for "--help". The first argument
// that is no option starts the command-line text, which runs to the end; so does the argument
// after "--", whatever it is. An argument starting
// with "-" that is no option (also within the command-line text), an option without its value
// or with a value it cannot read, "--html" without "--overview", and options that exclude each
// other give kBadUsage; the problem of an unknown option names the long option one typing slip
// away from it ("did you mean --dry-run?") when there is one.
// "--help" and "--version" win over every other option.
//
// The address of "--report" is taken as sysops write it: NET/NODE, with ZONE: before it,
// .POINT after it and @DOMAIN at its end, each number 0 to 65535. The zone and the domain are
// dropped, as the host keeps net/node only; point 0 is the node itself, and any other point is
// kBadUsage.
Options ParseOptions(const std::vector<std::string>& arguments);

// What KOVISK_EXIT_STATUS says: "1" on, "0" or empty off; nothing for any other text.
std::optional<bool> ParseExitStatusSetting(std::string_view text);

// The code page a text names: "437", "850", "852" or "866"; nothing for any other text.
std::optional<int> ParseCodePage(std::string_view text);

// The usage text for --help, lines ending in "\n".
std::string UsageText();

// What --version shows: the name and version, the copyright, the licence and that there is no
// warranty, as GNU programs say them.
std::string VersionText();

}  // namespace kovisk::app

#endif  // KOVISK_APP_OPTIONS_H_
