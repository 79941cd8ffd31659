// What every gridmantle bench scenario shares: the clock, resident memory
// from /proc/self/status, a host nobody listens to, and the JSON line in the
// shape ../shared/bench/compare reads.
#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "control/internal.h"
#include "platform/timer.h"

namespace gm::app {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
// CPU seconds the calling thread has used: on a busy machine its growth
// over a run is steadier than the run's time.
double ThreadCpuSeconds();

// A /proc/self/status field in kB (VmRSS, VmHWM); -1 when absent.
long StatusKb(const char* key);
inline double Mb(long kb) { return kb / 1024.0; }

// The host of a benchmark: nobody listens. The clock is open so a scenario
// can move time on (TimerMouse ticks).
class QuietHost : public Host {
 public:
  void RaiseEvent(EventId, std::span<const Variant>) override {}
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<platform::Font> AmbientFont() override { return platform::Font::CreateDefault(); }
  bool ToolTipText(std::u16string*) override { return false; }
  platform::Clock& Clock() override { return clock; }

  platform::VirtualClock clock;
};

struct Stats {
  double median = 0, min = 0, max = 0;
};
// All zero for no samples.
Stats Summarise(std::vector<double> v);

// One JSON line: impl, scenario, rows, median, min, max, cold (the first
// sample), warm (the median of the samples after the first), unit,
// peak_rss_mb, samples, cpus (the CPUs the process may run on, which size
// its threads), then `extra` as it stands (a run of Field()s, each
// with its comma).
void Report(const char* scenario, std::size_t rows, const std::vector<double>& samples, const char* unit,
            const std::string& extra = {});

// ,"name":v with v printed by fmt.
std::string Field(const char* name, double v, const char* fmt = "%.6g");

}  // namespace gm::app
