#ifndef KOVISK_PLATFORM_SYSTEM_LINE_END_H_
#define KOVISK_PLATFORM_SYSTEM_LINE_END_H_

#include <string>
#include <string_view>

// The line end of the files the program keeps for itself, its log and its page, as the system's
// own text files end their lines (line_end_posix.cc, line_end_windows.cc). Host files are not
// among them: their lines always end in CR LF, as the host writes them.
namespace kovisk::platform {

// "\n" on POSIX systems, CR LF on Windows.
std::string_view SystemLineEnd();

// `text`, whose lines end in "\n", with each "\n" written as SystemLineEnd().
std::string WithSystemLineEnds(std::string_view text);

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_SYSTEM_LINE_END_H_
