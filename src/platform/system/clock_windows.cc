#include <windows.h>

#include "platform/system/clock_system.h"

namespace kovisk::platform::internal {

// The C runtime's local time honours TZ as the POSIX one does and falls back on the Windows
// time zone, so a run shows the same local time on both systems.
bool LocalTimeOf(std::time_t seconds, std::tm& parts) {
  return ::localtime_s(&parts, &seconds) == 0;
}

void SystemTimeNow(std::time_t& seconds, int& hundredths) {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  // 100-nanosecond ticks since 1601; 11644473600 seconds lie between 1601 and 1970.
  unsigned long long ticks =
      (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr unsigned long long kTicksPerSecond = 10000000ULL;
  seconds = static_cast<std::time_t>(ticks / kTicksPerSecond - 11644473600ULL);
  hundredths = static_cast<int>((ticks % kTicksPerSecond) / 100000ULL);
}

}  // namespace kovisk::platform::internal
