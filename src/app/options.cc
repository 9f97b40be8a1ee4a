/*
 * Turns the command-line arguments into one Options value: an action with its settings, or the
 * bad-usage action with the sentence that says why. ParseOptions walks the arguments with one
 * index, which TakeOption moves on when an option takes its value from the next argument. Some
 * settings go straight into Options, while others wait in Seen until every option is read, so that
 * their order does not matter. What stands from that index on is checked for misplaced options and
 * kept as the command-line text. An option is spelled out in three places that have to agree:
 * kLongOptions, TakeOption and UsageText.
 */
#include "app/options.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/usage_examples.h"
#include "kovisk_version.h"
#include "platform/system/ascii.h"

namespace kovisk::app {

namespace {

// The long options, for the suggestion after a mistyped one.
constexpr std::string_view kLongOptions[] = {
    "--help", "--version",  "--dry-run",     "--report",      "--overview",    "--html",  "--quiet",
    "--log",  "--codepage", "--dosbox-conf", "--show-drives", "--exit-status", "--watch", "--event",
};

// A number of the address, 0 to 65535, in decimal digits only.
std::optional<uint16_t> ParseNumber(std::string_view digits) {
  // Without this an empty text would come out as 0.
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    if (!platform::IsAsciiDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Tested after each digit and not at the end: value is at most 65535 before a step, so a step
    // gives at most 655359 and 32 bits cannot overflow, however long the text is. "65536" fails at
    // its last digit; leading zeros do no harm, so "00370" is 370.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

bool AllDigits(std::string_view text) {
  // all_of is true for an empty range, so the empty text has to be ruled out by itself.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return platform::IsAsciiDigit(c); });
}

// Whether `a` becomes `b` by at most one insertion, deletion or substitution of a character,
// or by swapping two neighbours.
bool AtMostOneEditApart(std::string_view a, std::string_view b) {
  // From here on `a` is the shorter text or as long as `b`, which makes insertion and deletion one
  // case: `b` has one character more.
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > 1) return false;
  size_t start = 0;
  while (start < a.size() && a[start] == b[start]) ++start;
  // `a` is used up, so `b` is the same text or has one more character at its end, as "--html" has
  // after "--htm".
  if (start == a.size()) return true;
  // The extra character of `b` must be the one at start: "--dryrun" and "--dry-run" agree up to
  // "--dry", and skipping the dash leaves "run" in both.
  if (a.size() < b.size()) return a.substr(start) == b.substr(start + 1);
  // The lengths are equal from here on. A substitution leaves the same rest after the differing
  // character.
  if (a.substr(start + 1) == b.substr(start + 1)) return true;
  // Two swapped neighbours: "--quite" and "--quiet" part at index 5, where "te" stands against
  // "et" with nothing after it. The test of start + 1 also keeps substr(start + 2) in range, since
  // substr throws when it starts beyond the end.
  return start + 1 < a.size() && a[start] == b[start + 1] && a[start + 1] == b[start] &&
         a.substr(start + 2) == b.substr(start + 2);
}

// The problem with an argument that is no option, with the long option it was likely meant
// to be: one a typing slip away, or else each one that it begins (--dry) or that begins it
// (--dosbox-config).
std::string UnknownOption(std::string_view argument, std::string_view name) {
  // The message shows the argument as typed, with any "=value", while the comparisons below use
  // the name alone.
  std::string problem = "unknown option " + std::string(argument);
  // "-x" is as near to "-h" as a typing slip, and nothing tells which was meant.
  if (name.size() <= 2) return problem;
  // TakeOption compares names as written, so "--QUIET" ends up here; in lower case it is no edit
  // away from "--quiet" and gets that suggestion.
  const std::string lower = platform::ToLowerAscii(name);
  for (std::string_view option : kLongOptions) {
    // The first option in list order that is one slip away ends the search, so the looser test by
    // beginnings runs only when no slip explains the name.
    if (AtMostOneEditApart(lower, option)) {
      return problem + "; did you mean " + std::string(option) + "?";
    }
  }
  // "-dry" is "--dry" written with one dash.
  const std::string dashed = lower.starts_with("--") ? lower : "-" + lower;
  std::string meant;
  for (std::string_view option : kLongOptions) {
    // More than one option can fit here: "--h" yields "--help or --html". The second half catches
    // longer additions: "--dosbox-config" has two characters more than "--dosbox-conf", too many
    // for the test above.
    if (option.starts_with(dashed) || dashed.starts_with(option)) {
      meant += (meant.empty() ? "" : " or ") + std::string(option);
    }
  }
  if (!meant.empty()) problem += "; did you mean " + meant + "?";
  return problem;
}

// One option as it was written: its name and, for "--opt=value", the value.
struct Written {
  // Both members are views into the argument given to Split, so that text has to outlive them.
  std::string_view name;
  std::optional<std::string_view> value;
};

// Splits at the first "=" and only after two dashes: "--log=a=b" has the value "a=b", and "--log="
// has an empty value, which differs from having none. "-h=1" stays whole and so matches no option.
Written Split(std::string_view argument) {
  if (argument.starts_with("--")) {
    size_t equals = argument.find('=');
    if (equals != std::string_view::npos) {
      return {argument.substr(0, equals), argument.substr(equals + 1)};
    }
  }
  return {argument, std::nullopt};
}

// The net and node of an address as sysops write it: NET/NODE, with ZONE: before it, .POINT
// after it and @DOMAIN at its end, each of them optional. Nothing, with the problem, for a
// point other than 0 and for a text that is no such address.
std::optional<std::pair<uint16_t, uint16_t>> ParseNodeAddress(std::string_view text,
                                                              std::string& problem) {
  const std::string shown(text);
  std::string_view address = text;
  const size_t at = address.find('@');
  if (at != std::string_view::npos) {
    // The domain names the network; the host keeps one network's net/node only.
    if (at + 1 == address.size()) {
      problem = "--report cannot read the address " + shown +
                ": the \"@\" needs a domain after it, such as @fidonet";
      return std::nullopt;
    }
    address = address.substr(0, at);
  }
  std::string_view zone, point;
  if (const size_t colon = address.find(':'); colon != std::string_view::npos) {
    zone = address.substr(0, colon);
    address = address.substr(colon + 1);
  } else {
    // A part that is left out counts as "0" and passes the checks below. A part that is begun but
    // empty, as in ":370/5" or "370/5.", stays empty and is refused.
    zone = "0";
  }
  if (const size_t dot = address.find('.'); dot != std::string_view::npos) {
    point = address.substr(dot + 1);
    address = address.substr(0, dot);
  } else {
    point = "0";
  }
  const size_t slash = address.find('/');
  std::string_view net_text = address.substr(0, slash);
  std::string_view node_text =
      slash == std::string_view::npos ? std::string_view() : address.substr(slash + 1);
  // By now "2:370/5.0@fidonet" has become zone "2", net "370", node "5" and point "0". Without a
  // slash, net_text is the whole rest and node_text is empty, so the address fails here.
  if (!AllDigits(zone) || !AllDigits(net_text) || !AllDigits(node_text) || !AllDigits(point)) {
    problem = "--report cannot read the address " + shown +
              ": write it as NET/NODE, for example 370/5 or 2:370/5@fidonet";
    return std::nullopt;
  }
  const std::optional<uint16_t> net = ParseNumber(net_text), node = ParseNumber(node_text);
  // Only digits get this far, so ParseNumber can fail only on a value above 65535, and the message
  // can speak of the range alone. The zone is held to the same range although it is not returned.
  if (!ParseNumber(zone) || !net || !node || !ParseNumber(point)) {
    problem = "--report cannot read the address " + shown + ": its numbers run from 0 to 65535";
    return std::nullopt;
  }
  // The point was parsed successfully just above, so the optional can be read. "370/5.0" is the
  // node itself and passes; "370/5.2" is refused with the advice to give 370/5.
  if (const uint16_t point_number = *ParseNumber(point); point_number != 0) {
    const std::string node_address = std::to_string(*net) + "/" + std::to_string(*node);
    problem = "--report " + shown + " names point " + std::to_string(point_number) + " of " +
              node_address + ", and the host keeps nodes only: give " + node_address;
    return std::nullopt;
  }
  return std::pair(*net, *node);
}

// Starts from fresh Options, so settings taken before the mistake do not travel with the problem.
Options BadUsage(std::string problem) {
  Options options;
  options.action = Action::kBadUsage;
  options.problem = std::move(problem);
  return options;
}

}  // namespace

// Three outcomes: on, off, or nothing for a text that is neither, such as "yes", which the caller
// then has to deal with.
std::optional<bool> ParseExitStatusSetting(std::string_view text) {
  if (text == "1") return true;
  if (text.empty() || text == "0") return false;
  return std::nullopt;
}

// Compares texts and not numbers, so "0437" is not accepted. The same four pages are named in
// TakeOption's message and in UsageText; a change here has to be made there too.
std::optional<int> ParseCodePage(std::string_view text) {
  for (int number : {437, 850, 852, 866}) {
    if (text == std::to_string(number)) return number;
  }
  return std::nullopt;
}

namespace {

// What the options say before they are settled into an action.
struct Seen {
  bool help = false, version = false, dry_run = false, report = false, overview = false;
  bool watch = false;
  // Empty until --html is given, which lets ParseOptions notice the option without --overview.
  std::optional<std::string> html;
};

// A DOS drive and directory from its root: "C:\", "C:\GT".
bool IsDosDirectory(std::string_view text) {
  // The length is tested first so that the three characters can be read. "C:" is too short and
  // "C:GT" does not start at the root, so both are refused; what follows the slash is not
  // examined.
  return text.size() >= 3 &&
         ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
         text[1] == ':' && (text[2] == '\\' || text[2] == '/');
}

// Takes the option of arguments[i] (and its value, which may be the next argument, moving i on)
// into `options` and `seen`. Returns what is wrong with it, if anything.
std::optional<std::string> TakeOption(const std::vector<std::string>& arguments, size_t& i,
                                      Options& options, Seen& seen) {
  const std::string& argument = arguments[i];
  const Written written = Split(argument);
  const std::string name(written.name);
  // Takes the option's value from "=value" or the next argument.
  auto value = [&]() -> std::optional<std::string> {
    // A value after "=" wins even when it is empty, so "--log=" is refused instead of using up the
    // next argument.
    if (written.value) return std::string(*written.value);
    // Moving i on keeps ParseOptions from reading the value as an argument of its own, so this may
    // be called only once for an option. The next argument is taken whatever it begins with, which
    // is what lets "--html -" work.
    if (i + 1 < arguments.size()) return arguments[++i];
    return std::nullopt;
  };
  auto flag = [&](bool& set) -> std::optional<std::string> {
    // Refuses "--quiet=1" rather than dropping the value silently.
    if (written.value) return name + " takes no value";
    set = true;
    return std::nullopt;
  };
  if (name == "--help" || name == "-h") return flag(seen.help);
  if (name == "--version") return flag(seen.version);
  if (name == "--dry-run") return flag(seen.dry_run);
  if (name == "--overview") return flag(seen.overview);
  if (name == "--quiet") return flag(options.quiet);
  if (name == "--show-drives") return flag(options.show_drives);
  if (name == "--exit-status") return flag(options.exit_status);
  if (name == "--watch") return flag(seen.watch);
  if (name == "--event") {
    std::optional<std::string> dir = value();
    if (!dir || !IsDosDirectory(*dir)) {
      return "--event needs the event's current drive and directory, a DOS path such as C:\\GT";
    }
    // An accepted directory has at least three characters, so ParseOptions can read a non-empty
    // event_directory as the sign that --event was given.
    options.event_directory = *dir;
    return std::nullopt;
  }
  if (name == "--html") {
    seen.html = value();
    if (!seen.html || seen.html->empty()) return "--html needs the file to write";
    return std::nullopt;
  }
  if (name == "--log") {
    std::optional<std::string> file = value();
    if (!file || file->empty()) return "--log needs the name of the log file";
    options.log_file = *file;
    return std::nullopt;
  }
  if (name == "--codepage") {
    std::optional<std::string> number = value();
    // A missing value and an unsupported page both end as no page and share one message.
    std::optional<int> page = number ? ParseCodePage(*number) : std::nullopt;
    if (!page) return "--codepage needs 437, 850, 852 or 866";
    options.code_page = *page;
    return std::nullopt;
  }
  if (name == "--dosbox-conf") {
    std::optional<std::string> file = value();
    if (!file || file->empty())
      return "--dosbox-conf needs the name of a DOSBox configuration file";
    options.dosbox_conf = *file;
    return std::nullopt;
  }
  if (name == "--report") {
    std::optional<std::string> address = value();
    if (!address || address->empty()) {
      return "--report needs the node's address as NET/NODE, for example 370/5";
    }
    std::string problem;
    std::optional<std::pair<uint16_t, uint16_t>> numbers = ParseNodeAddress(*address, problem);
    // ParseNodeAddress fills problem whenever it returns nothing, so there is a message to pass on
    // here.
    if (!numbers) return problem;
    seen.report = true;
    options.report_net = numbers->first;
    options.report_node = numbers->second;
    return std::nullopt;
  }
  return UnknownOption(argument, name);
}

// What is wrong with the command-line text from arguments[first] on: an option there.
std::optional<std::string> CheckCommandLineText(const std::vector<std::string>& arguments,
                                                size_t first) {
  // When the options used up all the arguments, first equals the size and the loop does not run.
  for (size_t j = first; j < arguments.size(); ++j) {
    const std::string& argument = arguments[j];
    if (argument.size() > 1 && argument[0] == '/' && argument != "/?") {
      // A DOS program's switch, or a path of this system: neither is anything kovisk takes.
      std::string problem = argument +
                            " is no option: kovisk's options begin with two dashes, such as "
                            "--quiet, and the routing file is a name in GTPATH, such as "
                            "ROUTE2.BBS";
      // Tries the switch as an option of this program: "/QUIET" becomes "--QUIET" and, in lower
      // case, is found in the list.
      const std::string dashed = "--" + argument.substr(1);
      const std::string_view name = Split(dashed).name;
      const std::string lower = platform::ToLowerAscii(name);
      if (std::ranges::find(kLongOptions, lower) != std::end(kLongOptions)) {
        problem += "; did you mean " + lower + "?";
      } else if (const std::string unknown = UnknownOption(dashed, name);
                 unknown.find("; did you mean") != std::string::npos) {
        // Only the end of the message is taken over, since for "/dry" it opens with "unknown
        // option --dry", which nobody typed. The search relies on the exact words "; did you mean"
        // in UnknownOption; changing them there alone would lose the suggestion here.
        problem += unknown.substr(unknown.find("; did you mean"));
      }
      return problem;
    }
    if (argument.empty() || argument[0] != '-') continue;
    const std::string_view name = Split(argument).name;
    // A correctly written option is only in the wrong place, so it gets a message about the order
    // and not about its name.
    if (name == "-h" || std::ranges::find(kLongOptions, name) != std::end(kLongOptions)) {
      return "options come before the routing file: " + argument;
    }
    return UnknownOption(argument, name);
  }
  return std::nullopt;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  Seen seen;
  size_t i = 0;
  bool options_ended = false;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Begins with a slash, so it has to be tested before the check for a dash below, which would
    // end the options here.
    if (argument == "/?") {
      seen.help = true;
      continue;
    }
    if (argument == "--") {
      // Whatever follows is the command-line text, as GNU programs read it.
      options_ended = true;
      // The break skips the loop's own increment, so the index is moved past "--" by hand.
      ++i;
      break;
    }
    if (argument.empty() || argument[0] != '-') break;
    if (std::optional<std::string> problem = TakeOption(arguments, i, options, seen)) {
      return BadUsage(*problem);
    }
  }
  // After "--" the text goes unchecked, which is how a routing file whose name begins with a dash
  // can be given.
  if (!options_ended) {
    if (std::optional<std::string> problem = CheckCommandLineText(arguments, i)) {
      return BadUsage(*problem);
    }
  }
  // Help goes before the version, and both before the conflicts below: "--help --dry-run
  // --overview" shows the help. An argument refused above has already ended the parse, so "--help
  // --log" is bad usage.
  if (seen.help) {
    options.action = Action::kHelp;
    return options;
  }
  if (seen.version) {
    options.action = Action::kVersion;
    return options;
  }
  // These three tests cover each pair of --dry-run, --report and --overview, so at most one of
  // them is set afterwards.
  if (seen.dry_run && seen.report) return BadUsage("--dry-run and --report exclude each other");
  if (seen.overview && seen.dry_run) return BadUsage("--overview and --dry-run exclude each other");
  if (seen.overview && seen.report) return BadUsage("--overview and --report exclude each other");
  if (seen.html && !seen.overview) return BadUsage("--html goes with --overview only");
  if (seen.watch) {
    if (seen.dry_run || seen.report || seen.overview || options.show_drives ||
        !options.event_directory.empty()) {
      return BadUsage(
          "--watch answers the host's event with runs of its own: it goes with no --dry-run, "
          "--report, --overview, --show-drives or --event");
    }
    if (options.quiet) {
      return BadUsage(
          "--watch says only when it starts and what it does with each request: "
          "it goes without --quiet");
    }
    // The index stands at the first argument of the command-line text, so anything left over, also
    // after "--", is refused.
    if (i < arguments.size()) {
      return BadUsage(
          "--watch takes no routing file: each request of the host's event names "
          "its own");
    }
    // Returns before options.arguments is filled, which the check above has shown to be empty
    // anyway.
    options.action = Action::kWatch;
    return options;
  }
  if (!options.event_directory.empty() &&
      (seen.dry_run || seen.report || seen.overview || options.show_drives)) {
    return BadUsage(
        "--event is a run that answers: it goes with no --dry-run, --report, "
        "--overview or --show-drives");
  }
  // At most one of the three holds here, so the order of these tests does not matter. With none of
  // them the action stays as Options starts it.
  if (seen.dry_run) options.action = Action::kDryRun;
  if (seen.report) options.action = Action::kReport;
  if (seen.overview) {
    options.action = Action::kOverview;
    if (seen.html) options.html_file = *seen.html;
  }
  // The index is at most the size, even after "--" as the last argument, so the range is valid and
  // may be empty.
  options.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
  return options;
}

// KOVISK_VERSION is joined to its neighbours as adjacent literals, so it has to be defined as a
// string literal.
std::string VersionText() {
  return "kovisk " KOVISK_VERSION
         "\n"
         "Copyright (C) 2026 kovisk developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

// The literals between the plus signs are joined by the compiler. The two inserted pieces are
// turned into std::string because two literals cannot be added with a plus; one operand must be a
// string. Line breaks and column padding are written by hand, so a new entry has to keep the
// alignment itself.
std::string UsageText() {
  return "Usage: kovisk [OPTION]... [ROUTING | 15 | 16]\n"
         "\n"
         "Answers the echomail status requests in a GT host's netmail message base: every\n"
         "message whose subject reads \"ECHOMAIL REPORT\" is rewritten into a reply to the\n"
         "requesting node's Sysop, with a report of the echo conferences this system\n"
         "distributes and how fresh each one's last G-Bag arrival is.\n"
         "\n"
         "Arguments:\n"
         "  ROUTING             the routing file in GTPATH (default ROUTING.BBS); the\n"
         "                      host version comes from GTPATH\\MM\\MM.CNF\n"
         "  15, 16              exactly one of these sets the host version instead; the\n"
         "                      routing file stays ROUTING.BBS\n"
         "\n"
         "Options (options come first; --opt=value works as well as --opt value):\n"
         "  --dry-run           run as usual but change no file; show each reply instead\n"
         "  --report NET/NODE   show the report that node would get now; change no file;\n"
         "                      2:370/5, 370/5.0 and 370/5@fidonet name node 370/5 too\n"
         "  --overview          show every node's G-Bag health and every echo's; change no\n"
         "                      host file\n"
         "  --html FILE         with --overview: also write it as a web page to FILE, a\n"
         "                      path of this system (- for standard output, the console\n"
         "                      then on standard error)\n"
         "  --quiet             write nothing, to the console or to standard error, unless\n"
         "                      a request is answered or something goes wrong; then\n"
         "                      everything held is written at once; never wait for a key\n"
         "                      (for scheduled runs)\n"
         "  --exit-status       exit 1 when the run ends in a failure (see Exit status)\n"
         "  --log FILE          append a line to FILE at the start and end of the run, for\n"
         "                      each answered request and for each failure\n"
         "  --codepage N        show host texts in DOS code page N: 437 (the default),\n"
         "                      850, 852 or 866\n"
         "  --dosbox-conf FILE  map the drives as the [autoexec] mount lines of the DOSBox\n"
         "                      configuration FILE do (and take its SET GTPATH= when\n"
         "                      GTPATH is not set); KOVISK_DRIVE_X still wins; a relative\n"
         "                      mount path is taken from FILE's folder\n"
         "  --show-drives       show and check the drive mapping and GTPATH, then end\n"
         "  --watch             stay beside the host and answer each run that the host's\n"
         "                      event program KOVISK.COM hands over in GTPATH\\KOVISK.RUN,\n"
         "                      each with a run of its own (with --log, --dosbox-conf,\n"
         "                      --codepage and --exit-status)\n"
         "  --event DIR         (the runs of --watch) answer as the host's event: DIR is\n"
         "                      the current drive and directory, such as C:\\GT\n"
         "  --help, -h, /?      show this text and end\n"
         "  --version           show the program version and end\n"
         "\n"
         "Environment:\n"
         "  GTPATH              the host's home directory, a DOS path such as C:\\GT\n" +
         std::string(DriveVariableUsage()) +
         "  KOVISK_CODEPAGE     the code page when --codepage is not given\n"
         "  KOVISK_DOSBOX_CONF  the DOSBox configuration when --dosbox-conf is not given\n"
         "  KOVISK_EXIT_STATUS  1: as --exit-status; 0 or empty: not\n"
         "  KOVISK_LOG          the log file when --log is not given\n"
         "  KOVISK_MAINTAINER   the address named in a failed reply (default 370/12)\n"
         "  NO_COLOR            when set and not empty, no colours on a terminal\n"
         "  SOURCE_DATE_EPOCH   seconds since 1970 UTC to use as the date and time\n"
         "  TERM                dumb: no colours, no clear-screen, no bell, as NO_COLOR\n"
         "\n"
         "Exit status:\n"
         "  0                   every run, whatever its end, as host event schedulers\n"
         "                      expect\n"
         "  1                   with --exit-status: the run ended in a start-up message, a\n"
         "                      failure or the error trap, or gave up waiting for another\n"
         "                      run; and always: the page of --html could not be written\n"
         "  2                   a command line kovisk cannot take; nothing read or written\n"
         "\n"
         "Examples:\n" +
         std::string(UsageExamples());
}

}  // namespace kovisk::app
