// The held button on a scroll bar, step by step: each case sets up one bar,
// lays it out, puts the mouse somewhere and applies one step. The bars are
// laid out by the same function the repaint uses, so the cases state only
// what the step does with the geometry.
#include <gtest/gtest.h>

#include "control/control.h"
#include "control/recording_host.h"
#include "input/mouse.h"
#include "input/scroll.h"
#include "input/wheel.h"
#include "text/text_engine.h"
#include "render/scrollbar_layout.h"

namespace gm {
namespace {

class ScrollMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetFixedMetrics(true);
    c = Control::Create(host);
  }
  // A vertical bar on a W x H surface with the range 0..max at value.
  void Vertical(double w, double h, std::int32_t max, std::int32_t value) {
    c->Model().mVScrollVisible = model::kTrue;
    c->Model().mHScrollVisible = model::kFalse;
    c->Model().mVScrollMax = max;
    c->Model().mVScrollValue = value;
    c->Model().mVScrollLargeChange = 10;
    render::ComputeScrollBarLayouts(c->Model(), w, h);
  }
  std::int32_t StepAt(std::int32_t action, std::int32_t y) {
    c->Model().mMouseAction = action;
    c->Model().mMouseY = y;
    input::ApplyScrollMouse(c->Model());
    return c->Model().mVScrollValue;
  }
  test::RecordingHost host;
  std::shared_ptr<Control> c;
};

// 300 x 200: the vertical track runs from 17 to 165 (149 pixels), the
// thumb is 17 long and can move 132 pixels; at value 40 of 90 it spans
// 76..92 (40/90 of 132 is 58.67, from 17).
TEST_F(ScrollMouse, ArrowsAndTrackOfTheVerticalBar) {
  struct Case {
    std::int32_t value, y, want;
    const char* what;
  } cases[] = {
      {40, 5, 39, "top arrow: one small step back"},
      {0, 16, 0, "top arrow at the minimum stays"},
      {40, 166, 41, "bottom arrow: one step on"},
      {90, 182, 90, "bottom arrow at the maximum stays"},
      {40, 75, 30, "track above the thumb: a page back"},
      {5, 20, 0, "a page back stops at the minimum (thumb at 24..40)"},
      {40, 76, 40, "on the thumb's first pixel: the thumb covers the mouse"},
      {40, 92, 40, "on the thumb's last pixel"},
      {40, 93, 50, "track below the thumb: a page on"},
      {85, 160, 90, "a page on stops at the maximum (thumb at 142..158)"},
      {40, -500, 39, "above the bar still acts on it: only y matters"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Vertical(300, 200, 90, k.value);
    EXPECT_EQ(StepAt(input::kActionPressed | input::kActionVertBar, k.y), k.want);
  }
}

// A grabbed thumb puts its middle under the mouse: the ratio of
// (y - 17 - 8) to the 132 pixels of room, as float32, of the range.
TEST_F(ScrollMouse, GrabbedThumbFollowsTheMouse) {
  struct Case {
    std::int32_t y, want;
    const char* what;
  } cases[] = {
      {25, 0, "thumb's middle at the start of the track"},
      {157, 90, "at the end"},
      {-40, 0, "beyond the start: the minimum"},
      {400, 90, "beyond the end: the maximum"},
      {91, 45, "half way"},
      {58, 22, "a quarter: 22.5 rounds to even"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Vertical(300, 200, 90, 40);
    EXPECT_EQ(StepAt(input::kActionPressed | input::kActionVertBar | input::kActionThumb, k.y), k.want);
  }
}

// A bar 45 long: full buttons (0..16 and 28..44), an 11-pixel track
// (17..27) and no thumb; a press on the track sets the value in proportion.
TEST_F(ScrollMouse, BarWithoutThumbSetsTheValueFromTheTrack) {
  struct Case {
    std::int32_t y, want;
  } cases[] = {{17, 0}, {27, 91}, {22, 46}, {16, 39}, {28, 41}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.y);
    Vertical(300, 62, 91, 40);
    ASSERT_EQ(c->Model().mVScrollLayout.ThumbSize, 0);
    ASSERT_EQ(c->Model().mVScrollLayout.TrackLength, 11);
    EXPECT_EQ(StepAt(input::kActionPressed | input::kActionVertBar, k.y), k.want);
  }
  // 33 long: buttons of 16 and a one-pixel track (16) that does nothing.
  Vertical(300, 50, 91, 40);
  EXPECT_EQ(StepAt(input::kActionPressed | input::kActionVertBar, 16), 40);
  EXPECT_EQ(StepAt(input::kActionPressed | input::kActionVertBar, 15), 39);
  EXPECT_EQ(StepAt(input::kActionPressed | input::kActionVertBar, 17), 40);
}

TEST_F(ScrollMouse, OnlyTheShownBarOfThePressMoves) {
  Vertical(300, 200, 90, 40);
  c->Model().mVScrollVisible = model::kFalse;
  EXPECT_EQ(StepAt(input::kActionPressed | input::kActionVertBar, 5), 40);
  // A press on the (hidden) horizontal bar leaves the vertical one alone.
  c->Model().mVScrollVisible = model::kTrue;
  c->Model().mHScrollVisible = model::kFalse;
  EXPECT_EQ(StepAt(input::kActionPressed | input::kActionHorizBar | input::kActionVertBar, 5), 40);
  EXPECT_EQ(StepAt(input::kActionPressed | input::kActionHeader, 5), 40);

  // The horizontal bar of 300 x 200 with 0..100 at 50: thumb 133..149.
  c->Model().mHScrollVisible = model::kTrue;
  c->Model().mHScrollMax = 100;
  c->Model().mHScrollValue = 50;
  c->Model().mHScrollLargeChange = 10;
  render::ComputeScrollBarLayouts(c->Model(), 300, 200);
  c->Model().mMouseAction = input::kActionPressed | input::kActionHorizBar;
  c->Model().mMouseY = 5;  // along the vertical bar's top arrow: not read
  for (auto [x, want] : {std::pair{140, 50}, {132, 40}, {150, 60}, {10, 49}, {270, 51}}) {
    c->Model().mHScrollValue = 50;
    c->Model().mMouseX = x;
    input::ApplyScrollMouse(c->Model());
    EXPECT_EQ(c->Model().mHScrollValue, want) << "x " << x;
  }
  EXPECT_EQ(c->Model().mVScrollValue, 40);
}

TEST_F(ScrollMouse, PublicStepsCountAnyNonZeroIncrementAndOnlyMinusOneAsLarge) {
  c->Model().mVScrollMax = 90;
  c->Model().mVScrollLargeChange = 10;
  struct Case {
    std::int32_t from;
    model::Bool16 inc, large;
    std::int32_t want;
  } cases[] = {
      {40, -1, 0, 41}, {40, 1, 0, 41}, {40, 0, 0, 39}, {40, -1, -1, 50}, {40, -1, 1, 41},
      {40, 0, -1, 30}, {90, -1, 0, 90}, {3, 0, -1, 0}, {85, 7, -1, 90},
  };
  for (const Case& k : cases) {
    c->Model().mVScrollValue = k.from;
    c->Scroll_Vert(k.inc, k.large);
    EXPECT_EQ(c->VSCROLL_VALUE(), k.want) << k.from << " " << k.inc << " " << k.large;
  }
  EXPECT_EQ(c->PaintCount(), 0);  // AutoRefresh False
  c->Scroll_Vert(model::kTrue, model::kFalse, 1);
  EXPECT_EQ(c->PaintCount(), 0);  // only -1 is True
  c->Scroll_Vert(model::kTrue, model::kFalse, model::kTrue);
  EXPECT_EQ(c->PaintCount(), 1);
}

}  // namespace
}  // namespace gm
