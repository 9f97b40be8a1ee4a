/*
 * Reads the POSIX system time and converts a moment to local calendar parts for the clock.
 */
#include <sys/time.h>

#include "platform/system/clock_system.h"

namespace kovisk::platform::internal {

bool LocalTimeOf(std::time_t seconds, std::tm& parts) {
  return ::localtime_r(&seconds, &parts) != nullptr;
}

void SystemTimeNow(std::time_t& seconds, int& hundredths) {
  timeval now{};
  ::gettimeofday(&now, nullptr);
  seconds = now.tv_sec;
  // From microseconds: 999999 / 10000 is 99, so the result stays within 0 to 99.
  hundredths = static_cast<int>(now.tv_usec / 10000);
}

}  // namespace kovisk::platform::internal
