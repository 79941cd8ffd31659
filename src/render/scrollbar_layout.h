// Where the two scroll bars lie: both records are computed together from
// the surface's size and the scroll members, and everything that draws or
// hit-tests a bar reads them.
#pragma once
#include "model/state.h"

namespace gm::render {

// Fills mHScrollLayout, then mVScrollLayout. width and height are the
// surface's (floating-point) inner size; the subtractions from them are made
// before rounding to whole pixels.
void ComputeScrollBarLayouts(model::ControlState& s, double width, double height);

}  // namespace gm::render
