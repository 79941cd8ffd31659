// gridmantle bench paint: one full repaint per frame while TrackVisible moves
// the first visible row down by one, 200 frames per repeat, as the Qt peer
// renders its table view. Clearing the surface alone is timed beside it, as
// the floor a repaint is measured against.
#include "apps/gridmantle/bench_paint.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "apps/gridmantle/bench_util.h"
#include "control/internal.h"
#include "platform/surface.h"

namespace gm::app {

namespace {

constexpr int kFrames = 200;
constexpr std::int32_t kWidth = 1280, kHeight = 800, kColumnWidth = 120;

}  // namespace

void BenchPaint(BenchData& d, int repeat) {
  QuietHost host;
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
    // The bare clear, on a surface of the same size and colour as PicMain.
    platform::Surface bare(c->PicMain.Width(), c->PicMain.Height());
    bare.SetBackColor(c->BackColor());
    for (int f = 0; f < kFrames; ++f) {
      const auto t0 = Clock::now();
      bare.Cls();
      clear.push_back(Seconds(t0, Clock::now()));
    }
  }
  const double median = Summarise(t).median, clear_median = Summarise(clear).median;
  Report("paint", d.rows.size(), t, "s/frame",
         Field("frames", static_cast<double>(t.size()), "%.0f") + Field("first_frame_s", first) +
             Field("row_height_px", StateView(*c).Model().mRowHeight, "%.0f") +
             Field("visible_rows", StateView(*c).Model().mVisibleRows, "%.0f") +
             Field("clear_median_s", clear_median) +
             Field("ratio_to_clear", clear_median > 0 ? median / clear_median : 0.0, "%.3g") +
             ",\"render\":\"full repaint of PicMain " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
             "\"");
}

}  // namespace gm::app
