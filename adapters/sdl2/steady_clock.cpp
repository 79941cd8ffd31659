/*
 * Timers add themselves to the clock's list on construction and leave it on destruction; their
 * creator owns them, and the clock holds plain pointers. Waiting and delivery both scan that
 * unsorted list for the earliest armed deadline. Nothing locks it, so timers and clock belong on
 * one thread.
 */
#include "steady_clock.h"

#include <algorithm>
#include <functional>

namespace gm::sdl2 {

class SteadyTimer final : public platform::Timer {
 public:
  explicit SteadyTimer(SteadyClock* clock) : clock_(clock) { clock_->timers_.push_back(this); }
  ~SteadyTimer() override {
    if (clock_) std::erase(clock_->timers_, this);
  }
  void SetInterval(std::int32_t ms) override {
    interval_ = ms;
    Restart();
  }
  std::int32_t Interval() const override { return interval_; }
  // Enabling an already enabled timer also starts its interval over.
  void SetEnabled(bool on) override {
    enabled_ = on;
    Restart();
  }
  bool Enabled() const override { return enabled_; }
  bool Armed() const { return clock_ && enabled_ && interval_ > 0; }
  void Restart() { due = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval_); }

  SteadyClock::TimePoint due;
  SteadyClock* clock_;

 private:
  std::int32_t interval_ = 0;
  bool enabled_ = false;
};

SteadyClock::~SteadyClock() {
  // A timer may outlive the clock: with a null clock it is never armed and its destructor skips
  // the list.
  for (SteadyTimer* t : timers_) t->clock_ = nullptr;
}

std::unique_ptr<platform::Timer> SteadyClock::CreateTimer() { return std::make_unique<SteadyTimer>(this); }

std::int32_t SteadyClock::MillisecondsToDeadline() const {
  std::optional<TimePoint> next;
  for (const SteadyTimer* t : timers_)
    if (t->Armed() && (!next || t->due < *next)) next = t->due;
  if (!next) return -1;
  // Rounds up: 0.4 ms left gives 1, since 0 would wake the loop too early.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - std::chrono::steady_clock::now()).count();
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, INT32_MAX));
}

// A late tick ticks once and counts its next interval from now.
int SteadyClock::DeliverDue() {
  int delivered = 0;
  const TimePoint now = std::chrono::steady_clock::now();
  for (;;) {
    SteadyTimer* next = nullptr;
    for (SteadyTimer* t : timers_)
      if (t->Armed() && t->due <= now && (!next || t->due < next->due)) next = t;
    if (!next) break;
    next->Restart();
    if (next->due <= now) next->due = now + std::chrono::milliseconds(1);
    // Copied because the tick may destroy its timer; the next pass rescans the list for the same
    // reason.
    const std::function<void()> tick = next->OnTick;
    ++delivered;
    if (tick) tick();
  }
  return delivered;
}

}  // namespace gm::sdl2
