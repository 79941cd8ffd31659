// Timers on the system's steady time, ticked by whoever calls DeliverDue
// (the host's event loop, on its own thread). Like a window system's timer
// messages, a late timer ticks once and counts on from that moment: after a
// stall the list does not scroll a burst of catch-up steps.
#include <algorithm>

#include "platform/clock_timer.h"
#include "platform/timer.h"

namespace gm {

class SteadyTimer final : public platform::ClockTimer<SteadyClock, SteadyClock::TimePoint> {
 public:
  explicit SteadyTimer(SteadyClock* clock) : ClockTimer(clock) { clock_->timers_.push_back(this); }
  ~SteadyTimer() override {
    if (clock_) std::erase(clock_->timers_, this);
  }

 private:
  SteadyClock::TimePoint Now() const override { return clock_->now_(); }
};

SteadyClock::SteadyClock() : SteadyClock([] { return std::chrono::steady_clock::now(); }) {}
SteadyClock::SteadyClock(std::function<TimePoint()> now) : now_(std::move(now)) {}
SteadyClock::~SteadyClock() {
  for (SteadyTimer* t : timers_) t->clock_ = nullptr;
}

std::unique_ptr<Timer> SteadyClock::CreateTimer() { return std::make_unique<SteadyTimer>(this); }

std::optional<SteadyClock::TimePoint> SteadyClock::NextDeadline() const {
  std::optional<TimePoint> next;
  for (const SteadyTimer* t : timers_) {
    if (t->Armed() && (!next || t->due < *next)) next = t->due;
  }
  return next;
}

std::int32_t SteadyClock::MillisecondsToDeadline() const {
  const std::optional<TimePoint> next = NextDeadline();
  if (!next) return -1;
  const auto wait = *next - now_();
  if (wait <= wait.zero()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<std::int32_t>(std::min<decltype(ms)>(ms, 0x7FFFFFFF));
}

int SteadyClock::DeliverDue() {
  const TimePoint now = now_();
  // Each timer due now ticks once, earliest first; one re-armed or created
  // by a handler waits for the next call, so a handler cannot keep the loop here.
  std::vector<SteadyTimer*> due;
  for (SteadyTimer* t : timers_) {
    if (t->Armed() && t->due <= now) due.push_back(t);
  }
  std::stable_sort(due.begin(), due.end(), [](const SteadyTimer* a, const SteadyTimer* b) { return a->due < b->due; });
  int delivered = 0;
  for (SteadyTimer* t : due) {
    // An earlier handler may have destroyed, disabled or re-armed this one.
    if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
    if (!t->Armed() || t->due > now) continue;
    t->Ticked(now);
    const std::function<void()> tick = t->OnTick;  // the handler may destroy the timer
    ++delivered;
    if (tick) tick();
  }
  return delivered;
}

}  // namespace gm
