/*
 * Turns system time into local calendar time, with SOURCE_DATE_EPOCH able to hold it at one
 * moment. The constructor reads the variable once and keeps the value only if it passes every
 * check. Now converts either that moment or the current system time by the same route.
 * SystemSeconds and ElapsedSeconds do not look at the fixed moment.
 */
#include "platform/system/clock.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/system/ascii.h"
#include "platform/system/clock_system.h"

namespace kovisk::platform {

namespace {

LocalTime FromTimeT(std::time_t seconds, int hundredths) {
  std::tm parts{};
  internal::LocalTimeOf(seconds, parts);
  LocalTime local;
  local.year = parts.tm_year + 1900;
  local.month = parts.tm_mon + 1;
  local.day = parts.tm_mday;
  local.hour = parts.tm_hour;
  local.minute = parts.tm_min;
  // A leap second can arrive as 60; it is shown as 59 to keep the field within 0 to 59.
  local.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  local.hundredths = hundredths;
  return local;
}

}  // namespace

long long SystemSeconds() {
  std::time_t seconds = 0;
  int hundredths = 0;
  internal::SystemTimeNow(seconds, hundredths);
  return static_cast<long long>(seconds);
}

SystemClock::SystemClock(const Environment& environment) {
  std::optional<std::string> epoch = environment.Get("SOURCE_DATE_EPOCH");
  if (!epoch || epoch->empty()) return;
  // Only plain digits name a moment; anything else (a sign, blanks, a number too large for
  // the calendar) leaves the real clock in force.
  for (char c : *epoch) {
    if (!IsAsciiDigit(c)) return;
  }
  // strtoll reports overflow through errno and does not clear it on success, so an older ERANGE
  // must be wiped first.
  errno = 0;
  long long value = std::strtoll(epoch->c_str(), nullptr, 10);
  if (errno == ERANGE) return;
  std::time_t seconds = static_cast<std::time_t>(value);
  std::tm parts{};
  // The cast back catches a time_t too narrow for the value. The conversion refuses moments such
  // as 9000000000000000000, which fits 64 bits but whose year does not fit the calendar.
  if (static_cast<long long>(seconds) != value || !internal::LocalTimeOf(seconds, parts)) return;
  fixed_epoch_ = value;
}

LocalTime SystemClock::Now() {
  if (fixed_epoch_) return FromTimeT(static_cast<std::time_t>(*fixed_epoch_), 0);
  std::time_t seconds = 0;
  int hundredths = 0;
  internal::SystemTimeNow(seconds, hundredths);
  return FromTimeT(seconds, hundredths);
}

double SystemClock::ElapsedSeconds() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(since).count();
}

}  // namespace kovisk::platform
