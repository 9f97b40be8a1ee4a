#include "app/options.h"

#include <string_view>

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

// One option as it was written: its name and, for "--opt=value", the value.
struct Written {
  std::string_view name;
  std::optional<std::string_view> value;
};

Written Split(std::string_view argument) {
  if (argument.starts_with("--")) {
    size_t equals = argument.find('=');
    if (equals != std::string_view::npos) {
      return {argument.substr(0, equals), argument.substr(equals + 1)};
    }
  }
  return {argument, std::nullopt};
}

Options BadUsage(std::string problem) {
  Options options;
  options.action = Action::kBadUsage;
  options.problem = std::move(problem);
  return options;
}

}  // namespace

std::optional<int> ParseCodePage(std::string_view text) {
  for (int number : {437, 850, 852, 866}) {
    if (text == std::to_string(number)) return number;
  }
  return std::nullopt;
}

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool help = false, version = false, dry_run = false, report = false, overview = false;
  std::optional<std::string> html;
  size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "/?") {
      help = true;
      continue;
    }
    if (argument.empty() || argument[0] != '-') break;
    const Written written = Split(argument);
    const std::string name(written.name);
    // Takes the option's value from "=value" or the next argument.
    auto value = [&]() -> std::optional<std::string> {
      if (written.value) return std::string(*written.value);
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    auto flag = [&](bool& set) {
      if (written.value) return false;
      set = true;
      return true;
    };
    if (name == "--help" || name == "-h") {
      if (!flag(help)) return BadUsage(name + " takes no value");
    } else if (name == "--version") {
      if (!flag(version)) return BadUsage(name + " takes no value");
    } else if (name == "--dry-run") {
      if (!flag(dry_run)) return BadUsage(name + " takes no value");
    } else if (name == "--overview") {
      if (!flag(overview)) return BadUsage(name + " takes no value");
    } else if (name == "--html") {
      html = value();
      if (!html || html->empty()) return BadUsage("--html needs the file to write");
    } else if (name == "--quiet") {
      if (!flag(options.quiet)) return BadUsage(name + " takes no value");
    } else if (name == "--log") {
      std::optional<std::string> file = value();
      if (!file || file->empty()) return BadUsage("--log needs the name of the log file");
      options.log_file = *file;
    } else if (name == "--codepage") {
      std::optional<std::string> number = value();
      std::optional<int> page = number ? ParseCodePage(*number) : std::nullopt;
      if (!page) return BadUsage("--codepage needs 437, 850, 852 or 866");
      options.code_page = *page;
    } else if (name == "--dosbox-conf") {
      std::optional<std::string> file = value();
      if (!file || file->empty()) {
        return BadUsage("--dosbox-conf needs the name of a DOSBox configuration file");
      }
      options.dosbox_conf = *file;
    } else if (name == "--show-drives") {
      if (!flag(options.show_drives)) return BadUsage(name + " takes no value");
    } else if (name == "--report") {
      std::optional<std::string> address = value();
      std::optional<uint16_t> net, node;
      if (address) {
        size_t slash = address->find('/');
        if (slash != std::string::npos) {
          net = ParseNumber(std::string_view(*address).substr(0, slash));
          node = ParseNumber(std::string_view(*address).substr(slash + 1));
        }
      }
      if (!net || !node) {
        return BadUsage("--report needs the node's address as NET/NODE, for example 370/5");
      }
      report = true;
      options.report_net = *net;
      options.report_node = *node;
    } else {
      return BadUsage("unknown option " + argument);
    }
  }
  for (size_t j = i; j < arguments.size(); ++j) {
    if (!arguments[j].empty() && arguments[j][0] == '-') {
      return BadUsage("options come before the routing file: " + arguments[j]);
    }
  }
  if (help) {
    options.action = Action::kHelp;
    return options;
  }
  if (version) {
    options.action = Action::kVersion;
    return options;
  }
  if (dry_run && report) return BadUsage("--dry-run and --report exclude each other");
  if (overview && dry_run) return BadUsage("--overview and --dry-run exclude each other");
  if (overview && report) return BadUsage("--overview and --report exclude each other");
  if (html && !overview) return BadUsage("--html goes with --overview only");
  if (dry_run) options.action = Action::kDryRun;
  if (report) options.action = Action::kReport;
  if (overview) {
    options.action = Action::kOverview;
    if (html) options.html_file = *html;
  }
  options.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  return options;
}

std::string UsageText() {
  return "Usage: kovisk [OPTION]... [ROUTING | 15 | 16]\n"
         "\n"
         "Answers the echomail status requests in a GT host's netmail message base: every\n"
         "message whose subject reads \"ECHOMAIL REPORT\" is rewritten into a reply to the\n"
         "requesting node's Sysop, with a report of the echo conferences this system\n"
         "distributes and how fresh each one's last G-Bag arrival is.\n"
         "\n"
         "Arguments:\n"
         "  ROUTING             the routing file, relative to GTPATH (default ROUTING.BBS);\n"
         "                      the host version comes from GTPATH\\MM\\MM.CNF\n"
         "  15, 16              exactly one of these sets the host version instead; the\n"
         "                      routing file stays ROUTING.BBS\n"
         "\n"
         "Options (options come first; --opt=value works as well as --opt value):\n"
         "  --dry-run           run as usual but change no file; show each reply instead\n"
         "  --report NET/NODE   show the report that node would get now; change no file\n"
         "  --overview          show every node's G-Bag health and every echo's; change no\n"
         "                      host file\n"
         "  --html FILE         with --overview: also write it as a web page to FILE, a\n"
         "                      path of this system\n"
         "  --quiet             write nothing, to the console or to standard error, unless\n"
         "                      a request is answered or something goes wrong; then\n"
         "                      everything held is written at once (for cron and timers)\n"
         "  --log FILE          append a line to FILE at the start and end of the run, for\n"
         "                      each answered request and for each failure\n"
         "  --codepage N        show host texts in DOS code page N: 437 (the default),\n"
         "                      850, 852 or 866\n"
         "  --dosbox-conf FILE  map the drives as the [autoexec] mount lines of the DOSBox\n"
         "                      configuration FILE do (and take its SET GTPATH= when\n"
         "                      GTPATH is not set); KOVISK_DRIVE_X still wins; a relative\n"
         "                      mount path is taken from FILE's folder\n"
         "  --show-drives       show the drive mapping and GTPATH, then end\n"
         "  --help, -h, /?      show this text and end\n"
         "  --version           show the program version and end\n"
         "\n"
         "Environment:\n"
         "  GTPATH              the host's home directory, a DOS path such as C:\\GT\n"
         "  KOVISK_DRIVE_X      the directory that stands for DOS drive X: (X from A to Z),\n"
         "                      e.g. KOVISK_DRIVE_C=/srv/dosbox/c; \\MAILOUT lies at the root\n"
         "                      of the drive holding the working directory, else of\n"
         "                      GTPATH's drive\n"
         "  KOVISK_CODEPAGE     the code page when --codepage is not given\n"
         "  KOVISK_DOSBOX_CONF  the DOSBox configuration when --dosbox-conf is not given\n"
         "  KOVISK_LOG          the log file when --log is not given\n"
         "  KOVISK_MAINTAINER   the address named in a failed reply (default 370/12)\n"
         "  NO_COLOR            when set and not empty, no colours on a terminal\n"
         "  SOURCE_DATE_EPOCH   seconds since 1970 UTC to use as the date and time\n"
         "\n"
         "Exit status:\n"
         "  0                   every run, whatever its end, as host event schedulers expect\n"
         "  1                   the page of --html could not be written\n"
         "  2                   a command line kovisk cannot take; nothing read or written\n";
}

}  // namespace kovisk::app
