// A clock on the system's steady time whose ticks the loop delivers on its
// own thread: it sleeps until the next deadline and then delivers what is due.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/timer.h"

namespace gm::sdl2 {

class SteadyClock : public platform::Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  ~SteadyClock() override;
  std::unique_ptr<platform::Timer> CreateTimer() override;
  // -1 when no timer is armed, 0 when a tick is due.
  std::int32_t MillisecondsToDeadline() const;
  int DeliverDue();

 private:
  friend class SteadyTimer;
  std::vector<class SteadyTimer*> timers_;
};

}  // namespace gm::sdl2
