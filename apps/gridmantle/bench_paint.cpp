// gridmantle bench paint: one full repaint per frame while TrackVisible moves
// the first visible row down by one, 200 frames per repeat, as the Qt peer
// renders its table view. Clearing the surface alone is timed beside it, as
// the floor a repaint is measured against.
#include "apps/gridmantle/bench_paint.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "control/gridmantle.h"
#include "platform/font.h"
#include "platform/timer.h"

namespace gm::app {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 200;
constexpr std::int32_t kWidth = 1280, kHeight = 800, kColumnWidth = 120;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return (n & 1) ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

long PeakRssKb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long v = -1;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "VmHWM:", 6) == 0) {
      v = std::strtol(line + 6, nullptr, 10);
      break;
    }
  }
  std::fclose(f);
  return v;
}

// Nobody listens.
class PaintHost : public Host {
 public:
  void RaiseEvent(EventId, std::span<const Variant>) override {}
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<platform::Font> AmbientFont() override { return platform::Font::CreateDefault(); }
  bool ToolTipText(std::u16string*) override { return false; }
  platform::Clock& Clock() override { return clock_; }

 private:
  platform::VirtualClock clock_;
};

}  // namespace

void BenchPaint(BenchData& d, int repeat) {
  PaintHost host;
  std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
  const auto cols = static_cast<std::int32_t>(d.header.size());
  c->ColumnCount(cols);
  for (std::int32_t k = 0; k < cols; ++k) {
    c->SetColumnheaderValue(k, d.header[static_cast<std::size_t>(k)], model::kFalse);
    c->SetColumnheaderWidth(k, kColumnWidth, model::kFalse);
  }
  for (BenchRow& r : d.rows) c->InsertItem(r.cells, -1, model::kFalse, r.flags);
  c->SetExtent(kWidth, kHeight);  // check boxes, header and grid lines are on from creation

  std::vector<double> t, clear;
  double first = 0;
  const std::int32_t rows = c->ItemCount();
  for (int k = 0; k < repeat; ++k) {
    const std::int32_t middle = rows / 2;
    for (int f = 0; f < kFrames; ++f) {
      const auto t0 = Clock::now();
      c->TrackVisible(std::min(middle + f, std::max(rows - 1, 0)), model::kFalse);
      c->UserControl_Resize();
      t.push_back(Seconds(t0, Clock::now()));
      if (k == 0 && f == 0) first = t.back();
    }
    for (int f = 0; f < kFrames; ++f) {
      const auto t0 = Clock::now();
      c->PicMain.Cls();
      clear.push_back(Seconds(t0, Clock::now()));
    }
  }
  std::vector<double> sorted = t;
  std::sort(sorted.begin(), sorted.end());
  const double median = Median(t), clear_median = Median(clear);
  std::printf(
      "{\"impl\":\"gridmantle\",\"scenario\":\"paint\",\"rows\":%zu,\"median\":%.9g,\"min\":%.9g,\"max\":%.9g,"
      "\"unit\":\"s/frame\",\"peak_rss_mb\":%.1f,\"samples\":%zu,\"frames\":%zu,\"first_frame_s\":%.6g,"
      "\"row_height_px\":%d,\"visible_rows\":%d,\"clear_median_s\":%.6g,\"ratio_to_clear\":%.3g,"
      "\"render\":\"full repaint of PicMain %dx%d\"}\n",
      d.rows.size(), median, sorted.empty() ? 0 : sorted.front(), sorted.empty() ? 0 : sorted.back(),
      PeakRssKb() / 1024.0, t.size(), t.size(), first, c->mRowHeight, c->mVisibleRows, clear_median,
      clear_median > 0 ? median / clear_median : 0.0, kWidth, kHeight);
  std::fflush(stdout);
}

}  // namespace gm::app
