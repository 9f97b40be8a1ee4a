#ifndef KOVISK_PLATFORM_SYSTEM_CLOCK_SYSTEM_H_
#define KOVISK_PLATFORM_SYSTEM_CLOCK_SYSTEM_H_

#include <ctime>

// The two calls of the clock that each system makes its own way (clock_posix.cc,
// clock_windows.cc); only the clock uses them.
namespace kovisk::platform::internal {

// Fills `parts` with the local date and time of `seconds` since 1970 UTC; false when the
// system's calendar cannot show that moment.
bool LocalTimeOf(std::time_t seconds, std::tm& parts);

// The system time now: whole seconds since 1970 UTC and hundredths of the current second.
void SystemTimeNow(std::time_t& seconds, int& hundredths);

}  // namespace kovisk::platform::internal

#endif  // KOVISK_PLATFORM_SYSTEM_CLOCK_SYSTEM_H_
