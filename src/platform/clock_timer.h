// What a timer keeps on either clock (timer.cpp: the virtual clock,
// steady_clock.cpp: the system's steady time): its interval, whether it is
// on, the time it is next due, counted again from now whenever either
// changes, and the clock it belongs to until that clock goes.
#pragma once
#include <chrono>
#include <cstdint>

#include "platform/timer.h"

namespace gm::platform {

// `ms` milliseconds after `t`, on either clock's time line.
inline std::int64_t After(std::int64_t t, std::int32_t ms) { return t + ms; }
inline SteadyClock::TimePoint After(SteadyClock::TimePoint t, std::int32_t ms) {
  return t + std::chrono::milliseconds(ms);
}

template <class ClockT, class TimePoint>
class ClockTimer : public Timer {
 public:
  void SetInterval(std::int32_t ms) override {
    interval_ = ms;
    Restart();  // a new interval counts from now
  }
  std::int32_t Interval() const override { return interval_; }
  void SetEnabled(bool on) override {
    enabled_ = on;
    Restart();
  }
  bool Enabled() const override { return enabled_; }
  // An interval of 0 (or less) never ticks, nor a timer whose clock is gone.
  bool Armed() const { return clock_ != nullptr && enabled_ && interval_ > 0; }
  // The tick delivered at `now`: the next is an interval later.
  void Ticked(TimePoint now) { due = After(now, interval_); }

  TimePoint due{};
  ClockT* clock_;  // nullptr once the clock is gone

 protected:
  explicit ClockTimer(ClockT* clock) : clock_(clock) {}
  // The clock's time now (the derived timer is the clock's friend).
  virtual TimePoint Now() const = 0;

 private:
  void Restart() {
    if (clock_ != nullptr) due = After(Now(), interval_);
  }
  std::int32_t interval_ = 0;
  bool enabled_ = false;
};

}  // namespace gm::platform
