/// @file
/// Timers and the clocks that drive them. The control's one timer
/// (`TimerMouse`, the auto-repeat of scrolling and column dragging) is created
/// on the clock the host gives through Host::Clock(); its ticks run on the
/// thread that delivers them, which must be the host's thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gm {

/// A timer: an interval in milliseconds, an enabled switch, and the handler
/// its clock calls on each tick.
class Timer {
 public:
  /// Stops the timer; its clock forgets it.
  virtual ~Timer() = default;
  /// Sets the interval and restarts the count.
  /// @param ms milliseconds between ticks; 0 or less never ticks
  virtual void SetInterval(std::int32_t ms) = 0;
  /// @return the interval in milliseconds
  virtual std::int32_t Interval() const = 0;
  /// Switches the timer on or off; enabling starts the count from now.
  /// @param on enabled or not
  virtual void SetEnabled(bool on) = 0;
  /// @return whether the timer is enabled
  virtual bool Enabled() const = 0;
  /// Called on each tick, on the thread that delivers the clock's ticks.
  std::function<void()> OnTick;
};

/// What creates timers. A host implements it on its own event loop or uses
/// SteadyClock.
class Clock {
 public:
  /// Timers that outlive their clock stop ticking.
  virtual ~Clock() = default;
  /// @return a new timer, disabled, with interval 0
  virtual std::unique_ptr<Timer> CreateTimer() = 0;
};

/// A clock on the system's steady time whose ticks the host delivers on its
/// own thread: the event loop waits until NextDeadline() (or for input,
/// whichever comes first) and then calls DeliverDue(). Nothing runs on any
/// other thread. A timer whose tick came late ticks once and counts its next
/// interval from then; missed ticks are not delivered in a burst.
class SteadyClock : public Clock {
 public:
  /// A point on the steady time line.
  using TimePoint = std::chrono::steady_clock::time_point;
  /// A clock on std::chrono::steady_clock.
  SteadyClock();
  /// A clock on another time source (for tests of a host's loop).
  /// @param now called for the current time
  explicit SteadyClock(std::function<TimePoint()> now);
  /// Timers still alive stop ticking.
  ~SteadyClock() override;
  SteadyClock(const SteadyClock&) = delete;             ///< not copyable
  SteadyClock& operator=(const SteadyClock&) = delete;  ///< not copyable
  /// @return a new timer on this clock, disabled
  std::unique_ptr<Timer> CreateTimer() override;
  /// @return the earliest time a tick falls due; empty when no timer is armed
  ///         (the loop may then wait for input alone)
  std::optional<TimePoint> NextDeadline() const;
  /// @return milliseconds from now to NextDeadline(), rounded up: 0 when a
  ///         tick is due, -1 when none is armed (SDL_WaitEventTimeout and poll()
  ///         take it as is)
  std::int32_t MillisecondsToDeadline() const;
  /// Delivers every tick due by now, earliest first, on the calling thread;
  /// a handler may re-arm, disable or destroy timers.
  /// @return the number of ticks delivered
  int DeliverDue();

 private:
  friend class SteadyTimer;
  std::function<TimePoint()> now_;
  std::vector<class SteadyTimer*> timers_;
};

/// A clock moved forward by hand (tests and the automation host).
class VirtualClock : public Clock {
 public:
  /// A clock at time 0.
  VirtualClock() = default;
  VirtualClock(const VirtualClock&) = delete;             ///< not copyable
  VirtualClock& operator=(const VirtualClock&) = delete;  ///< not copyable
  /// Timers that outlive the clock stop ticking.
  ~VirtualClock() override;
  /// @return a new timer on this clock, disabled
  std::unique_ptr<Timer> CreateTimer() override;
  /// @return milliseconds since the clock was made
  std::int64_t Now() const { return now_; }
  /// Moves the clock forward, delivering every tick that falls due in time
  /// order; a timer re-armed by its own tick is honoured in the same advance.
  /// @param ms milliseconds (nothing happens when negative)
  void Advance(std::int64_t ms);

 private:
  friend class VirtualTimer;
  std::int64_t now_ = 0;
  std::vector<class VirtualTimer*> timers_;
};

}  // namespace gm
