#ifndef KOVISK_TESTING_FIXED_CLOCK_H_
#define KOVISK_TESTING_FIXED_CLOCK_H_

#include "platform/system/clock.h"

namespace kovisk::test_support {

// A clock that says what it is told, for tests.
class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(platform::LocalTime now = {}) : now_(now) {}
  void Set(platform::LocalTime now) { now_ = now; }
  // Each call of ElapsedSeconds moves the elapsed time on by `step` seconds.
  void SetElapsedStep(double step) { step_ = step; }
  platform::LocalTime Now() override { return now_; }
  double ElapsedSeconds() override {
    double now = elapsed_;
    elapsed_ += step_;
    return now;
  }

 private:
  platform::LocalTime now_;
  double elapsed_ = 0;
  double step_ = 0;
};

}  // namespace kovisk::test_support

#endif  // KOVISK_TESTING_FIXED_CLOCK_H_
