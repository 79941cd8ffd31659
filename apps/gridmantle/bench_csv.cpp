// Scenarios "load" and "save" of gridmantle bench: LoadCSV of the data file
// (UTF-16, default chunk) followed by Refresh, and SaveCSV of the loaded
// list in UTF-16 with a byte-order mark into a file in /tmp. The load also
// reports resident memory: before, after, and the peak during the first
// load, so the peak's excess over the list can be read off.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/gridmantle.h"
#include "platform/timer.h"

namespace gm::app {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

long StatusKb(const char* key) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long v = -1;
  const std::size_t kl = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, key, kl) == 0 && line[kl] == ':') {
      v = std::strtol(line + kl + 1, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return v;
}

class QuietHost : public Host {
 public:
  void RaiseEvent(EventId, std::span<const Variant>) override {}
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<platform::Font> AmbientFont() override { return platform::Font::CreateDefault(); }
  bool ToolTipText(std::u16string*) override { return false; }
  platform::Clock& Clock() override { return clock_; }

 private:
  platform::VirtualClock clock_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : (n & 1) ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void Report(const char* scenario, std::size_t rows, const std::vector<double>& t, const std::string& extra) {
  std::printf(
      "{\"impl\":\"gridmantle\",\"scenario\":\"%s\",\"rows\":%zu,\"median\":%.9g,\"min\":%.9g,\"max\":%.9g,"
      "\"unit\":\"s\",\"peak_rss_mb\":%.1f,\"samples\":%zu%s}\n",
      scenario, rows, Median(t), *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end()),
      StatusKb("VmHWM") / 1024.0, t.size(), extra.c_str());
  std::fflush(stdout);
}

std::string Field(const char* name, double v) {
  char num[64];
  std::snprintf(num, sizeof num, "%.4g", v);
  return std::string(",\"") + name + "\":" + num;
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

int Load(const std::string& file, int repeat) {
  QuietHost host;
  std::vector<double> t;
  std::size_t rows = 0;
  long before = 0, after = 0, peak = 0;
  for (int k = 0; k < repeat; ++k) {
    std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
    c->SetExtent(1280, 800);
    malloc_trim(0);
    if (k == 0) before = StatusKb("VmRSS");
    const auto t0 = Clock::now();
    const Bool16 ok = c->LoadCSV(Wide(file), 32768, model::kTrue);
    c->Refresh();
    t.push_back(Seconds(t0, Clock::now()));
    if (ok != model::kTrue) {
      std::fprintf(stderr, "bench load: LoadCSV of %s failed\n", file.c_str());
      return 2;
    }
    rows = static_cast<std::size_t>(c->ItemCount());
    if (k == 0) {
      after = StatusKb("VmRSS");
      peak = StatusKb("VmHWM");
    }
  }
  Report("load", rows, t,
         Field("rss_before_mb", before / 1024.0) + Field("rss_after_mb", after / 1024.0) +
             Field("peak_during_first_mb", peak / 1024.0) + Field("list_mb", (after - before) / 1024.0) +
             Field("peak_over_list_mb", (peak - after) / 1024.0) + ",\"chunk_bytes\":32768");
  return 0;
}

int Save(const std::string& file, int repeat) {
  QuietHost host;
  std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
  if (c->LoadCSV(Wide(file), 32768, model::kTrue) != model::kTrue) {
    std::fprintf(stderr, "bench save: LoadCSV of %s failed\n", file.c_str());
    return 2;
  }
  const std::string out = "/tmp/gridmantle-bench-save-" + std::to_string(::getpid()) + ".csv";
  std::vector<double> t;
  long bytes = 0;
  for (int k = 0; k < repeat; ++k) {
    const auto t0 = Clock::now();
    const Bool16 ok = c->SaveCSV(Wide(out), model::kTrue, model::kTrue);
    t.push_back(Seconds(t0, Clock::now()));
    if (ok != model::kTrue) {
      std::fprintf(stderr, "bench save: SaveCSV to %s failed\n", out.c_str());
      ::unlink(out.c_str());
      return 2;
    }
    if (std::FILE* f = std::fopen(out.c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      bytes = std::ftell(f);
      std::fclose(f);
    }
  }
  ::unlink(out.c_str());
  Report("save", static_cast<std::size_t>(c->ItemCount()), t,
         Field("bytes", static_cast<double>(bytes)) + Field("mb_per_s", bytes / 1048576.0 / Median(t)));
  return 0;
}

}  // namespace

int BenchCsv(const std::string& scenario, const std::string& file, int repeat) {
  const int status = scenario == "load" ? Load(file, repeat) : Save(file, repeat);
  std::fflush(stdout);
  std::_Exit(status);  // the list is left to the system
}

}  // namespace gm::app
