// Scenario "open" of gridmantle bench: OpenCSV of the data file on a
// 1280 x 800 control, as the Qt peer's `open` case shows its mapped file.
// Prints three lines: open (the call to the first frame drawn), indexed
// (the call to every row counted, the control's timer driving the count as
// a host's loop would) and jump (a frame after a jump to a random row, the
// last row first, 200 frames), each with anon_mb, the process's RssAnon
// after the jumps.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "apps/gridmantle/bench_util.h"
#include "control/internal.h"

namespace gm::app {

namespace {
constexpr int kFrames = 200;
constexpr std::int32_t kWidth = 1280, kHeight = 800, kColumnWidth = 120;
}  // namespace

int BenchOpen(const std::string& file, int repeat) {
  bool unicode = false;
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    unsigned char head[2] = {0, 0};
    unicode = std::fread(head, 1, 2, f) == 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF));
    std::fclose(f);
  } else {
    std::fprintf(stderr, "bench: %s: cannot open it\n", file.c_str());
    return 2;
  }
  const std::u16string fn(file.begin(), file.end());
  QuietHost host;
  std::vector<double> open, indexed, jump;
  std::size_t rows = 0;
  double anon = 0;
  unsigned seed = 12345;
  for (int k = 0; k < repeat; ++k) {
    std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
    c->SetExtent(kWidth, kHeight);
    const auto t0 = Clock::now();
    if (c->OpenCSV(fn, unicode ? model::kTrue : model::kFalse) != model::kTrue) {
      std::fprintf(stderr, "bench: %s: OpenCSV failed\n", file.c_str());
      return 2;
    }
    // The peer's columns: 120 pixels each, set without waiting for the count.
    model::ListModel& m = Internals(*c).Model();
    for (std::int32_t col = 0; col < m.mColumnCount; ++col) m.mColumns[static_cast<std::size_t>(col)].Width = kColumnWidth;
    c->UserControl_Resize();
    open.push_back(Seconds(t0, Clock::now()));
    while (c->Counting()) host.clock.Advance(15);
    indexed.push_back(Seconds(t0, Clock::now()));
    rows = static_cast<std::size_t>(c->ItemCount());
    const auto n = static_cast<std::int32_t>(rows);
    for (int f = 0; f < kFrames; ++f) {
      seed = seed * 1103515245u + 12345u;
      const std::int32_t target = f == 0 ? n - 1 : static_cast<std::int32_t>((seed >> 4) % unsigned(n > 0 ? n : 1));
      const auto t1 = Clock::now();
      c->TrackVisible(target, model::kFalse);
      c->UserControl_Resize();
      jump.push_back(Seconds(t1, Clock::now()));
    }
    const double a = Mb(StatusKb("RssAnon"));
    if (a > anon) anon = a;
  }
  const std::string extra = Field("anon_mb", anon, "%.1f") +
                            ",\"render\":\"OpenCSV, full repaint of PicMain 1280x800, columns of 120 pixels\"";
  Report("open", rows, open, "s", extra);
  Report("indexed", rows, indexed, "s", extra);
  Report("jump", rows, jump, "s/frame", extra);
  return 0;
}

}  // namespace gm::app
