// Scenario "paint" of gridmantle bench, in a file of its own.
#pragma once
#include "apps/gridmantle/bench_data.h"

namespace gm::app {
// Full repaints of a 1280 x 800 control showing the data's five columns at
// 120 pixels with check boxes, the first row moving by one each frame from
// the middle of the list; prints the JSON line of s/frame.
void BenchPaint(BenchData& d, int repeat);
}  // namespace gm::app
