// bench drag: the vertical thumb dragged from the top of the track to its
// end in 400 mouse moves, each followed by one tick of TimerMouse (whose
// repaint applies the thumb's position), on the data file's rows in a
// 1280 x 800 control with the columns of bench paint (120 pixels each).
// One figure: seconds per step (move + tick + repaint), with the bare
// repaint at the same positions beside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/gridmantle/bench_data.h"
#include "apps/gridmantle/bench_util.h"
#include "control/internal.h"
#include "text/text_engine.h"

namespace gm::app {

namespace {

constexpr int kSteps = 400;
constexpr std::int32_t kWidth = 1280, kHeight = 800;

}  // namespace

int BenchDrag(const std::string& file, int repeat, bool fixed) {
  if (fixed) platform::SetFixedMetrics(true);
  BenchData d;
  std::string why;
  if (!ReadBenchFile(file, &d, &why)) {
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    return 2;
  }
  QuietHost host;
  std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
  c->ColumnCount(static_cast<std::int32_t>(d.header.size()));
  for (std::size_t k = 0; k < d.header.size(); ++k)
    c->SetColumnheaderValue(static_cast<std::int32_t>(k), d.header[k], model::kFalse);
  for (BenchRow& r : d.rows) c->InsertItem(r.cells, -1, model::kFalse, r.flags);
  // The view of bench paint: every column 120 pixels wide.
  for (std::size_t k = 0; k < d.header.size(); ++k)
    c->SetColumnheaderWidth(static_cast<std::int32_t>(k), 120, model::kFalse);
  c->SetExtent(kWidth, kHeight);
  c->UserControl_Show();

  std::vector<double> steps;
  bool reached_end = true;
  for (int k = 0; k < repeat; ++k) {
    c->PicMain.FireKeyDown(36, 0);  // Home: back to the top
    const model::ScrollBarLayout& L = StateView(*c).Model().mVScrollLayout;
    const float x = static_cast<float>(L.Button1Left + 8);
    // The thumb's middle, from the start of the track to its end.
    const double y0 = L.TrackTop + L.ThumbSize / 2;
    const double y1 = y0 + (L.TrackLength - L.ThumbSize);
    c->PicMain.FireMouseDown(1, 0, x, static_cast<float>(y0));
    for (int s = 1; s <= kSteps; ++s) {
      const float y = static_cast<float>(y0 + (y1 - y0) * s / kSteps);
      const auto t0 = Clock::now();
      c->PicMain.FireMouseMove(1, 0, x, y);
      host.clock.Advance(10);
      steps.push_back(Seconds(t0, Clock::now()));
    }
    reached_end = reached_end && c->VSCROLL_VALUE() == c->VSCROLL_MAX() && c->VSCROLL_MAX() > 0;
    c->PicMain.FireMouseUp(1, 0, x, static_cast<float>(y1));
  }
  // For comparison: the bare repaint at as many positions spread over the
  // list, reached through the public members.
  std::vector<double> paints;
  const std::int32_t rows = c->ItemCount();
  for (int s = 1; s <= kSteps; ++s) {
    c->TrackVisible(static_cast<std::int32_t>(std::int64_t{rows} * s / kSteps) - 1, model::kFalse);
    const auto t0 = Clock::now();
    c->Refresh();
    paints.push_back(Seconds(t0, Clock::now()));
  }
  Report("drag", d.rows.size(), steps, "s/step",
         std::string(",\"reached_end\":") + (reached_end ? "true" : "false") +
             Field("repaint_median_s", Summarise(paints).median, "%.9g"));
  std::fflush(stdout);
  // The list and the parsed input are left to the system.
  std::_Exit(0);
}

}  // namespace gm::app
