#ifndef KOVISK_PLATFORM_SYSTEM_CLOCK_H_
#define KOVISK_PLATFORM_SYSTEM_CLOCK_H_

#include <optional>

#include "platform/system/environment.h"

namespace kovisk::platform {

// A local date and time of day.
struct LocalTime {
  int year = 1987;
  int month = 1;   // 1 to 12
  int day = 1;     // 1 to 31
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
  int second = 0;  // 0 to 59
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time of day now.
  virtual LocalTime Now() = 0;
  // Seconds from a fixed point, never going back; for measuring how long something took.
  virtual double ElapsedSeconds() = 0;
};

// The system's own time in whole seconds since 1970 UTC, as it stamps files; SOURCE_DATE_EPOCH
// does not change it.
long long SystemSeconds();

// The system's clock. When SOURCE_DATE_EPOCH holds whole seconds since 1970 UTC, that moment
// is "now" for the date and the time of day (hundredths 0).
class SystemClock : public Clock {
 public:
  explicit SystemClock(const Environment& environment);
  LocalTime Now() override;
  double ElapsedSeconds() override;

 private:
  std::optional<long long> fixed_epoch_;
};

}  // namespace kovisk::platform

#endif  // KOVISK_PLATFORM_SYSTEM_CLOCK_H_
