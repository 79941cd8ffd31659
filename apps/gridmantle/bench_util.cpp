/*
 * Measures and prints for the bench scenarios. The CPU clock and the status reader take their
 * figures from the operating system, and each has a value for failure, 0 and -1, instead of an
 * error. Report sorts nothing itself: it lets Summarise work on copies, since the order of the
 * samples tells the cold one from the warm ones.
 */
#include "apps/gridmantle/bench_util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/background.h"

namespace gm::app {

double ThreadCpuSeconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

long StatusKb(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long v = -1;
  const std::size_t kl = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    // The colon must follow at once, so a key that is only the start of a longer field name does
    // not match. strtol then skips the blanks and stops before the unit.
    if (std::strncmp(line, key, kl) == 0 && line[kl] == ':') {
      v = std::strtol(line + kl + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return v;
}

Stats Summarise(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.min = v.front();
  s.max = v.back();
  const std::size_t n = v.size();
  // An even count averages the two middle values: 1, 2, 3, 10 gives 0.5 * (2 + 3) = 2.5.
  s.median = (n & 1) ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
  return s;
}

void Report(const char* scenario, std::size_t rows, const std::vector<double>& samples, const char* unit,
            const std::string& extra) {
  const Stats s = Summarise(samples);
  // The first sample is the cold one (nothing reused from an earlier run in
  // this process); the warm figure is the median of the others, or the one
  // sample when there is no other.
  const double cold = samples.empty() ? 0.0 : samples.front();
  // Samples 9, 2, 4 give cold 9 and warm 3, while the median of all three is 4.
  const double warm =
      samples.size() > 1 ? Summarise(std::vector<double>(samples.begin() + 1, samples.end())).median : cold;
  std::printf(
      "{\"impl\":\"gridmantle\",\"scenario\":\"%s\",\"rows\":%zu,\"median\":%.9g,\"min\":%.9g,\"max\":%.9g,"
      "\"cold\":%.9g,\"warm\":%.9g,\"unit\":\"%s\",\"peak_rss_mb\":%.1f,\"samples\":%zu,\"cpus\":%zu%s}\n",
      scenario, rows, s.median, s.min, s.max, cold, warm, unit, Mb(StatusKb("VmHWM")), samples.size(),
      platform::UsableCpus(), extra.c_str());
  std::fflush(stdout);
}

std::string Field(const char* name, double v, const char* fmt) {
  char num[64];
  std::snprintf(num, sizeof num, fmt, v);
  return std::string(",\"") + name + "\":" + num;
}

}  // namespace gm::app
