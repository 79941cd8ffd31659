// Scroll-bar geometry. The bars are 17 pixels thick (times the scale), the
// horizontal one along the bottom, the vertical one along the right edge;
// each leaves the corner square free. Buttons are as long as the bar is
// thick when the bar has room for both, else they share it; the thumb exists only when the track is longer
// than a button, and its leading edge moves in proportion to the value.
#include "render/scrollbar_layout.h"

#include <cmath>
#include <cstdint>

#include "model/sizes.h"

namespace gm::render {

namespace {

// Nearest integer, halves to even (the current rounding mode).
std::int32_t Round(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// Length, ButtonSize, TrackLength and ThumbSize from the length along the bar.
void Sizes(model::ScrollBarLayout& L, std::int32_t length, std::int32_t thickness) {
  L.Length = length;
  L.ButtonSize = length >= 2 * thickness ? thickness : (length >= 0 ? length / 2 : -((-length + 1) / 2));  // rounded down
  L.TrackLength = length - 2 * L.ButtonSize;
  L.ThumbSize = L.TrackLength > L.ButtonSize ? L.ButtonSize : 0;
}

// The thumb's leading edge: the value's place in [min, max], as a float32
// ratio, across the room the thumb can move in.
std::int32_t ThumbLead(const model::ScrollBarLayout& L, std::int32_t min, std::int32_t value, std::int32_t max,
                       std::int32_t track_lead) {
  float r = 0.0f;
  if (max != min) r = static_cast<float>((double(value) - min) / (double(max) - min));
  return Round(double(r) * (double(L.TrackLength) - L.ThumbSize) + track_lead);
}

}  // namespace

void ComputeScrollBarLayouts(model::ControlState& s, double width, double height) {
  const std::int32_t thickness = s.mMeasures.ScrollBarThickness;
  const double kThickness = thickness;
  // Where the horizontal bar's top and the vertical bar's left edge lie, and
  // the control's last pixel row and column, which the bars end on.
  const std::int32_t hbar_top = Round(height - kThickness), vbar_left = Round(width - kThickness);
  const std::int32_t last_row = Round(height - 1.0), last_column = Round(width - 1.0);

  model::ScrollBarLayout& H = s.mHScrollLayout;
  Sizes(H, vbar_left, thickness);
  H.Button1Left = 0;
  H.Button1Top = hbar_top;
  H.Button1Right = H.ButtonSize - 1;
  H.Button1Bottom = last_row;
  H.TrackLeft = H.Button1Right + 1;
  H.TrackTop = H.Button1Top;
  H.Button2Left = Round(width - kThickness - H.ButtonSize);
  H.Button2Top = H.Button1Top;
  H.Button2Right = H.Button2Left + H.ButtonSize - 1;
  H.Button2Bottom = H.Button1Bottom;
  H.TrackRight = H.Button2Left - 1;
  H.TrackBottom = H.Button1Bottom;
  H.ThumbLeft = ThumbLead(H, s.mHScrollMin, s.mHScrollValue, s.mHScrollMax, H.TrackLeft);
  H.ThumbTop = H.Button1Top;
  H.ThumbRight = H.ThumbLeft + H.ThumbSize - 1;
  H.ThumbBottom = H.Button1Bottom;

  model::ScrollBarLayout& V = s.mVScrollLayout;
  Sizes(V, hbar_top, thickness);
  V.Button1Left = vbar_left;
  V.Button1Top = 0;
  V.Button1Right = last_column;
  V.Button1Bottom = V.ButtonSize - 1;
  V.TrackLeft = V.Button1Left;
  V.TrackTop = V.Button1Bottom + 1;
  V.Button2Left = V.Button1Left;
  V.Button2Top = Round(height - kThickness - V.ButtonSize);
  V.Button2Right = V.Button1Right;
  V.Button2Bottom = V.Button2Top + V.ButtonSize - 1;
  V.TrackRight = V.Button1Right;
  V.TrackBottom = V.Button2Top - 1;
  V.ThumbLeft = V.Button1Left;
  V.ThumbTop = ThumbLead(V, s.mVScrollMin, s.mVScrollValue, s.mVScrollMax, V.TrackTop);
  V.ThumbRight = V.Button1Right;
  V.ThumbBottom = V.ThumbTop + V.ThumbSize - 1;
}

}  // namespace gm::render
