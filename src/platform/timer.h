// Timers tick on the user-interface thread. The clock that drives them is
// the host's; the virtual clock is advanced by hand (tests, automation host).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace gm::platform {

class Timer {
 public:
  virtual ~Timer() = default;
  virtual void SetInterval(std::int32_t ms) = 0;
  virtual std::int32_t Interval() const = 0;
  // Enabling starts the count from now; disabling and enabling restarts it.
  virtual void SetEnabled(bool on) = 0;
  virtual bool Enabled() const = 0;
  std::function<void()> OnTick;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::unique_ptr<Timer> CreateTimer() = 0;
};

class VirtualClock : public Clock {
 public:
  VirtualClock() = default;
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;
  ~VirtualClock() override;  // timers that outlive the clock stop ticking
  std::unique_ptr<Timer> CreateTimer() override;
  std::int64_t Now() const { return now_; }
  // Moves the clock forward, delivering every tick that falls due in time
  // order; a timer re-armed by its own tick is honoured in the same advance.
  void Advance(std::int64_t ms);

 private:
  friend class VirtualTimer;
  std::int64_t now_ = 0;
  std::vector<class VirtualTimer*> timers_;
};

}  // namespace gm::platform
