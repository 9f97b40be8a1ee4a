#ifndef KOVISK_HOST_DISCOVERY_H_
#define KOVISK_HOST_DISCOVERY_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_settings.h"
#include "platform/files/file_system.h"
#include "platform/system/environment.h"

// The steps of finding the host. The driver runs them in order, writes their console lines
// and ends the run with the start-up message of a step that finds nothing.
namespace kovisk::host {

// The command-line text: the arguments joined with one blank each, leading blanks skipped,
// ASCII letters made capitals; inner and trailing blanks kept.
std::string CommandLineText(const std::vector<std::string>& arguments);

// The host version the command-line text sets: exactly "15" or "16"; nothing for any other
// text.
std::optional<HostVersion> CommandLineVersion(std::string_view command_line_text);

// The routing file name: "ROUTING.BBS" when the command-line text is empty or sets the host
// version, otherwise the text itself.
std::string RoutingFileName(std::string_view command_line_text);

// GTPATH with "\" appended when it does not end in one; nothing when it is missing or empty.
std::optional<std::string> FindHomeDirectory(const platform::Environment& environment);

// Reads home_directory + "\MM\MM.CNF" up to its first line that begins with "gc=" in any case
// and returns the (up to) two characters after it; nothing when there is no such line. A file
// that cannot be read fails as the file system says.
std::optional<std::string> ReadVersionText(platform::FileSystem& fs,
                                           std::string_view home_directory);

// The host version of a version text, nothing unless it is exactly "15" or "16".
std::optional<HostVersion> ParseHostVersion(std::string_view version_text);

// The netmail directory of home_directory + "GTMDIR.BBS": the first line whose text after its
// first blank (leading blanks removed; the whole line when it has no blank) begins with "~";
// the directory runs from after "~" to the next blank or the end of the line, with "\"
// appended when it does not end in one. Nothing when there is no such line.
std::optional<std::string> FindNetmailDirectory(platform::FileSystem& fs,
                                                std::string_view home_directory);

// The rest of the first line of home_directory + "SCHEDULE.BBS" that begins with "NET=" and of
// the first that begins with "NODE=", lines compared in capitals; each rest is in capitals and
// not trimmed, and nothing when there is no such line. The file is read once, from its first
// line; past where both are found, only to tell a later line that gives another net or node
// (what goes wrong there is no failure: the address stands).
struct ScheduleAddress {
  std::optional<std::string> net;
  std::optional<std::string> node;
  // The first later "NET=" or "NODE=" line whose rest differs from the one taken, in capitals
  // ("NET=371"), and its line number from 1; empty when there is none.
  std::string other_line;
  int other_line_number = 0;
};
ScheduleAddress FindScheduleAddress(platform::FileSystem& fs, std::string_view home_directory);

// The BBS name for the console: leading and trailing blanks removed, then every trailing ".".
std::string ConsoleBbsName(std::string_view bbs_name);

}  // namespace kovisk::host

#endif  // KOVISK_HOST_DISCOVERY_H_
