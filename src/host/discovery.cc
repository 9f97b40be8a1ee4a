/*
 * Finds the host's home directory, version, netmail directory and address from the command line,
 * the environment and text files below the home directory. FindHomeDirectory comes first, because
 * the file readers append their file names to its result and rely on its closing backslash. The
 * readers scan line by line and let the first match stand; an entry that is not found comes back
 * as an empty optional.
 */
#include "host/discovery.h"

#include "platform/errors/failure.h"
#include "text/line_reader.h"
#include "text/text.h"

namespace kovisk::host {

std::string CommandLineText(const std::vector<std::string>& arguments) {
  std::string joined;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  // Trimming after the join also drops the blank that an empty first argument leaves: "" and "15"
  // give "15".
  return text::ToUpperAscii(text::TrimLeft(joined));
}

std::optional<HostVersion> CommandLineVersion(std::string_view command_line_text) {
  return ParseHostVersion(command_line_text);
}

std::string RoutingFileName(std::string_view command_line_text) {
  // The version must match exactly, so "15 " with its trailing blank is taken as a file name.
  if (command_line_text.empty() || CommandLineVersion(command_line_text)) {
    return "ROUTING.BBS";
  }
  return std::string(command_line_text);
}

std::optional<std::string> FindHomeDirectory(const platform::Environment& environment) {
  std::optional<std::string> home = environment.Get("GTPATH");
  // The test for empty must come before back(), which is undefined on an empty string.
  if (!home || home->empty()) return std::nullopt;
  if (home->back() != '\\') *home += '\\';
  return home;
}

std::optional<std::string> ReadVersionText(platform::FileSystem& fs,
                                           std::string_view home_directory) {
  text::LineReader reader = text::OpenTextFile(fs, std::string(home_directory) + "\\MM\\MM.CNF");
  while (!reader.AtEnd()) {
    std::string line = reader.ReadLine();
    if (text::ToLowerAscii(text::Left(line, 3)) == "gc=") {
      reader.Close();
      // Mid counts from 1, so 4 is the first character after "gc=". The text is returned
      // unchecked, even when empty, and ParseHostVersion decides whether it is a version.
      return std::string(text::Mid(line, 4, 2));
    }
  }
  return std::nullopt;
}

std::optional<HostVersion> ParseHostVersion(std::string_view version_text) {
  if (version_text == "15") return HostVersion::k15;
  if (version_text == "16") return HostVersion::k16;
  return std::nullopt;
}

std::optional<std::string> FindNetmailDirectory(platform::FileSystem& fs,
                                                std::string_view home_directory) {
  text::LineReader reader = text::OpenTextFile(fs, std::string(home_directory) + "GTMDIR.BBS");
  while (!reader.AtEnd()) {
    std::string line = reader.ReadLine();
    std::string_view entry = line;
    size_t blank = entry.find(' ');
    // Drops the first word and the blanks after it: "1   ~D:\NET Netmail" leaves "~D:\NET
    // Netmail". A "~" in the first word therefore counts only when the line has no blank at all.
    if (blank != std::string_view::npos) entry = text::TrimLeft(entry.substr(blank + 1));
    if (entry.empty() || entry[0] != '~') continue;
    reader.Close();
    std::string_view directory = entry.substr(1);
    // An entry without a blank after the directory takes it to the end of the line.
    directory = directory.substr(0, directory.find(' '));
    std::string netmail(directory);
    // A lone "~" names an empty directory and gives "\"; testing empty() first keeps back() valid.
    if (netmail.empty() || netmail.back() != '\\') netmail += '\\';
    return netmail;
  }
  return std::nullopt;
}

ScheduleAddress FindScheduleAddress(platform::FileSystem& fs, std::string_view home_directory) {
  constexpr std::string_view kNet = "NET=";
  constexpr std::string_view kNode = "NODE=";
  ScheduleAddress address;
  text::LineReader reader = text::OpenTextFile(fs, std::string(home_directory) + "SCHEDULE.BBS");
  int line_number = 0;
  // Stops on the line that completes the pair, so the second loop goes on from the next line with
  // the same reader and line count. A read failure in this loop reaches the caller.
  while ((!address.net || !address.node) && !reader.AtEnd()) {
    const std::string line = text::ToUpperAscii(reader.ReadLine());
    ++line_number;
    // compare looks at no more characters than the line has, so a line shorter than the prefix
    // just fails to match. A line with a leading blank does not match either.
    if (!address.net && line.compare(0, kNet.size(), kNet) == 0) {
      address.net = line.substr(kNet.size());
    } else if (!address.node && line.compare(0, kNode.size(), kNode) == 0) {
      address.node = line.substr(kNode.size());
    }
  }
  if (!address.net || !address.node) return address;
  // A second address further on is most likely the one the sysop meant, or an old one left
  // behind: the first stands, as the host takes it, and the other is told.
  try {
    // By now net and node are both set, so a read failure from here on costs only the remark about
    // another address.
    while (!reader.AtEnd()) {
      const std::string line = text::ToUpperAscii(reader.ReadLine());
      ++line_number;
      const bool net = line.compare(0, kNet.size(), kNet) == 0;
      const bool node = line.compare(0, kNode.size(), kNode) == 0;
      if ((net && line.substr(kNet.size()) != *address.net) ||
          (node && line.substr(kNode.size()) != *address.node)) {
        address.other_line = line;
        address.other_line_number = line_number;
        break;
      }
    }
  } catch (const platform::Failure&) {
  }
  return address;
}

std::string ConsoleBbsName(std::string_view bbs_name) {
  // Blanks must go first, or those at the end would hide the dots: "Demo BBS...  " becomes "Demo
  // BBS...", then "Demo BBS".
  std::string_view name = text::Trim(bbs_name);
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return std::string(name);
}

}  // namespace kovisk::host
