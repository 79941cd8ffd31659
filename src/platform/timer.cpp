// Timers on the virtual clock. Each timer keeps its next due time; Advance
// repeatedly delivers the earliest due tick (ties in creation order) until
// none falls within the advance. A tick's handler may re-arm, disable or
// destroy its own timer: the due time is moved before the handler runs and
// the timer is looked up again afterwards, never touched through a stale
// pointer.
#include "platform/timer.h"

#include "platform/clock_timer.h"

#include <algorithm>

namespace gm {

class VirtualTimer final : public platform::ClockTimer<VirtualClock, std::int64_t> {
 public:
  explicit VirtualTimer(VirtualClock* clock) : ClockTimer(clock) { clock_->timers_.push_back(this); }
  ~VirtualTimer() override {
    if (clock_) std::erase(clock_->timers_, this);
  }

 private:
  std::int64_t Now() const override { return clock_->now_; }
};

VirtualClock::~VirtualClock() {
  for (VirtualTimer* t : timers_) t->clock_ = nullptr;
}

std::unique_ptr<Timer> VirtualClock::CreateTimer() { return std::make_unique<VirtualTimer>(this); }

void VirtualClock::Advance(std::int64_t ms) {
  const std::int64_t target = now_ + std::max<std::int64_t>(ms, 0);
  for (;;) {
    VirtualTimer* next = nullptr;
    for (VirtualTimer* t : timers_) {
      if (t->Armed() && t->due <= target && (!next || t->due < next->due)) next = t;
    }
    if (!next) break;
    now_ = std::max(now_, next->due);
    next->Ticked(now_);
    // The handler may destroy the timer: call a copy.
    const std::function<void()> tick = next->OnTick;
    if (tick) tick();
  }
  now_ = std::max(now_, target);
}

}  // namespace gm
