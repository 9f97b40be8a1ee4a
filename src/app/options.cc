#include "app/options.h"

#include <optional>

namespace kovisk::app {

namespace {

std::optional<uint16_t> ParseNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

// "--overview" and "--html FILE" in either order, then the routing file name.
Options ParseOverview(const std::vector<std::string>& arguments) {
  Options options;
  bool overview = false;
  bool html = false;
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--overview") {
      overview = true;
    } else if (argument == "--html" || argument.starts_with("--html=")) {
      if (argument == "--html") {
        if (i + 1 == arguments.size()) {
          options.action = Action::kUsageError;
          options.problem = "--html needs the file to write";
          return options;
        }
        options.html_file = arguments[++i];
      } else {
        options.html_file = argument.substr(7);
      }
      html = true;
      if (options.html_file.empty()) {
        options.action = Action::kUsageError;
        options.problem = "--html needs the file to write";
        return options;
      }
    } else {
      break;
    }
  }
  if (html && !overview) {
    options.action = Action::kUsageError;
    options.problem = "--html goes with --overview only";
    options.html_file.clear();
    return options;
  }
  options.action = Action::kOverview;
  options.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  return options;
}

Options ParseAction(const std::vector<std::string>& arguments) {
  Options options;
  if (arguments.size() == 1) {
    const std::string& only = arguments[0];
    if (only == "--help" || only == "-h" || only == "/?") {
      options.action = Action::kHelp;
      return options;
    }
    if (only == "--version") {
      options.action = Action::kVersion;
      return options;
    }
  }
  if (!arguments.empty() && arguments[0] == "--dry-run") {
    options.action = Action::kDryRun;
    options.arguments.assign(arguments.begin() + 1, arguments.end());
    return options;
  }
  if (!arguments.empty() && arguments[0] == "--report") {
    options.action = Action::kReport;
    std::optional<uint16_t> net, node;
    if (arguments.size() >= 2) {
      const std::string& address = arguments[1];
      size_t slash = address.find('/');
      if (slash != std::string::npos) {
        net = ParseNumber(std::string_view(address).substr(0, slash));
        node = ParseNumber(std::string_view(address).substr(slash + 1));
      }
    }
    if (!net || !node) {
      options.action = Action::kBadUsage;
      options.problem = "--report needs the node's address as NET/NODE, for example 370/5";
      return options;
    }
    options.report_net = *net;
    options.report_node = *node;
    options.arguments.assign(arguments.begin() + 2, arguments.end());
    return options;
  }
  if (!arguments.empty() && (arguments[0] == "--overview" || arguments[0] == "--html" ||
                             arguments[0].starts_with("--html="))) {
    return ParseOverview(arguments);
  }
  options.arguments = arguments;
  return options;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options = ParseAction(arguments);
  if (options.action != Action::kOverview) {
    for (const std::string& argument : options.arguments) {
      if (argument == "--html" || argument.starts_with("--html=")) {
        Options refused;
        refused.action = Action::kUsageError;
        refused.problem = "--html goes with --overview only";
        return refused;
      }
    }
  }
  return options;
}

std::string UsageText() {
  return "Usage: kovisk [ROUTING]\n"
         "       kovisk --dry-run [ROUTING]\n"
         "       kovisk --report NET/NODE [ROUTING]\n"
         "       kovisk --overview [--html FILE] [ROUTING]\n"
         "       kovisk --help | --version\n"
         "\n"
         "Answers the echomail status requests in a GT host's netmail message base: every\n"
         "message whose subject reads \"ECHOMAIL REPORT\" is rewritten into a reply to the\n"
         "requesting node's Sysop, with a report of the echo conferences this system\n"
         "distributes and how fresh each one's last G-Bag arrival is.\n"
         "\n"
         "  ROUTING             the routing file, relative to GTPATH (default ROUTING.BBS);\n"
         "                      an argument of 15 or 16 also sets the host version\n"
         "  --dry-run           run as usual but change no file; show each reply instead\n"
         "  --report NET/NODE   show the report that node would get now; change no file\n"
         "  --overview          show every node's G-Bag health and every echo's; change no\n"
         "                      host file\n"
         "  --html FILE         with --overview: also write it as a web page to FILE\n"
         "  --help, -h, /?      show this text\n"
         "  --version           show the program version\n"
         "\n"
         "Environment:\n"
         "  GTPATH              the host's home directory, a DOS path such as C:\\GT\n"
         "  KOVISK_DRIVE_X      the directory that stands for DOS drive X: (X from A to Z),\n"
         "                      e.g. KOVISK_DRIVE_C=/srv/dosbox/c; \\MAILOUT is read from\n"
         "                      the root of the drive that holds the working directory\n"
         "  KOVISK_MAINTAINER   the address named in a failed reply (default 370/12)\n"
         "  NO_COLOR            when set and not empty, no colours on a terminal\n"
         "  SOURCE_DATE_EPOCH   seconds since 1970 UTC to use as the date and time\n"
         "\n"
         "The exit status is 0 at every end, as host event schedulers expect.\n";
}

}  // namespace kovisk::app
