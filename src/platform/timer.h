// Timers tick on the user-interface thread. The clock that drives them is
// the host's (the public gm::Clock); the virtual clock is advanced by hand
// (tests, automation host), the steady clock follows the system's time.
#pragma once
#include "gridmantle/clock.h"

namespace gm::platform {
using gm::Clock;
using gm::SteadyClock;
using gm::Timer;
using gm::VirtualClock;
}  // namespace gm::platform
