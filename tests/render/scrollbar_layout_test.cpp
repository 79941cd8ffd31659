// Scroll-bar geometry: the worked examples as one table, then the cases
// where the bar is too short for a thumb or for full buttons.
#include "render/scrollbar_layout.h"

#include <gtest/gtest.h>

namespace gm::render {
namespace {

using model::ControlState;
using model::ScrollBarLayout;

ControlState Scrolled(std::int32_t hmin, std::int32_t hvalue, std::int32_t hmax, std::int32_t vmin = 0,
                      std::int32_t vvalue = 0, std::int32_t vmax = 0) {
  ControlState s;
  s.mHScrollMin = hmin, s.mHScrollValue = hvalue, s.mHScrollMax = hmax;
  s.mVScrollMin = vmin, s.mVScrollValue = vvalue, s.mVScrollMax = vmax;
  return s;
}

TEST(ScrollBarLayout, BothBarsOfA300By200Surface) {
  ControlState s = Scrolled(0, 50, 100, 0, 30, 30);
  ComputeScrollBarLayouts(s, 300, 200);
  // Length, ButtonSize, Button1 LTRB, Button2 LTRB, Track LTRB, TrackLength, Thumb LTRB, ThumbSize.
  const ScrollBarLayout h{283, 17, 0, 183, 16, 199, 266, 183, 282, 199, 17, 183, 265, 199, 249, 133, 183, 149, 199, 17};
  EXPECT_EQ(s.mHScrollLayout, h);
  // Vertical: value at its maximum puts the thumb's end at the track's end.
  const ScrollBarLayout v{183, 17, 283, 0, 299, 16, 283, 166, 299, 182, 283, 17, 299, 165, 149, 283, 149, 299, 165, 17};
  EXPECT_EQ(s.mVScrollLayout, v);
  EXPECT_EQ(s.mVScrollLayout.ThumbBottom, s.mVScrollLayout.TrackBottom);
}

TEST(ScrollBarLayout, LengthDecidesButtonsTrackAndThumb) {
  struct Case {
    double width;  // horizontal Length = width - 17
    std::int32_t length, button, track, thumb;
  } cases[] = {
      {67, 50, 17, 16, 0},   // 36..51: full buttons, a track, no thumb
      {53, 36, 17, 2, 0},
      {68, 51, 17, 17, 0},   // track as long as a button: still no thumb
      {69, 52, 17, 18, 17},  // the shortest bar with a thumb
      {50, 33, 16, 1, 0},    // below 34: the buttons share the bar
      {37, 20, 10, 0, 0},
      {17, 0, 0, 0, 0},
      {10, -7, -4, 1, -4},   // narrower than the thickness: negative sizes, which users test for > 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ControlState s = Scrolled(0, 0, 10);
    ComputeScrollBarLayouts(s, c.width, 100);
    const ScrollBarLayout& h = s.mHScrollLayout;
    EXPECT_EQ(h.Length, c.length);
    EXPECT_EQ(h.ButtonSize, c.button);
    EXPECT_EQ(h.TrackLength, c.track);
    EXPECT_EQ(h.ThumbSize, c.thumb);
    EXPECT_EQ(h.Button2Left, c.width - 17 - c.button);
    EXPECT_EQ(h.TrackRight - h.TrackLeft + 1, c.track);
  }
}

TEST(ScrollBarLayout, ThumbFollowsTheValueAcrossTheTrack) {
  struct Case {
    std::int32_t min, value, max, left;
  } cases[] = {
      {0, 0, 100, 17},     // minimum: at the track's start
      {0, 100, 100, 249},  // maximum: ThumbRight = TrackRight = 265
      {0, 0, 0, 17},       // nothing to scroll
      {5, 5, 5, 17},
      {0, 1, 3, 94},       // 1/3 of 232 = 77.33 -> 77, + 17
      {-10, 0, 10, 133},   // a range with a negative minimum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ControlState s = Scrolled(c.min, c.value, c.max);
    ComputeScrollBarLayouts(s, 300, 200);
    EXPECT_EQ(s.mHScrollLayout.ThumbLeft, c.left);
    EXPECT_EQ(s.mHScrollLayout.ThumbRight, c.left + 16);
  }
}

TEST(ScrollBarLayout, VerticalBarMovesByOnePixelWhenItBarelyHasAThumb) {
  ControlState s = Scrolled(0, 0, 0, 0, 7, 7);
  ComputeScrollBarLayouts(s, 100, 69);  // vertical Length 52
  EXPECT_EQ(s.mVScrollLayout.ThumbSize, 17);
  EXPECT_EQ(s.mVScrollLayout.ThumbTop, 18);  // one pixel below the track's start
  EXPECT_EQ(s.mVScrollLayout.ThumbBottom, s.mVScrollLayout.TrackBottom);
}

TEST(ScrollBarLayout, FractionalSurfaceSizeIsRoundedAfterSubtracting) {
  ControlState s = Scrolled(0, 0, 0);
  ComputeScrollBarLayouts(s, 300.5, 200.5);  // 283.5 and 183.5 round to even
  EXPECT_EQ(s.mHScrollLayout.Length, 284);
  EXPECT_EQ(s.mHScrollLayout.Button1Top, 184);
  EXPECT_EQ(s.mHScrollLayout.Button1Bottom, 200);  // 199.5 -> 200
  EXPECT_EQ(s.mVScrollLayout.Button1Left, 284);
}

}  // namespace
}  // namespace gm::render
