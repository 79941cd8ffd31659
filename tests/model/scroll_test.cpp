// Scroll clamping and the limits a repaint sets.
#include "model/scroll.h"

#include <gtest/gtest.h>

namespace gm::model {
namespace {

TEST(Scroll, ClampAndStepStayInRange) {
  struct Case { std::int64_t value; std::int32_t min, max, want; } cases[] = {
      {5, 0, 10, 5}, {-3, 0, 10, 0}, {11, 0, 10, 10},
      {0, 0, -1, 0},                     // a provisional maximum below the minimum: the minimum wins
      {std::int64_t(INT32_MAX) + 5, 0, INT32_MAX, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ClampScroll(c.value, c.min, c.max), c.want) << c.value;
  EXPECT_EQ(StepScroll(INT32_MAX, INT32_MAX, 0, INT32_MAX), INT32_MAX);  // no wrap
  EXPECT_EQ(StepScroll(3, -10, 0, 9), 0);
  EXPECT_EQ(CutToMax(5, -1), -1);
}

TEST(Scroll, OneSidedStepsLeaveTheOtherLimitAlone) {
  EXPECT_EQ(StepBack(9, 1, 0, 6), 8);         // past a maximum of 6: stays past it
  EXPECT_EQ(StepBack(1, 4, 0, 6), 0);
  EXPECT_EQ(StepForward(-1, 1, 0, -1), -1);   // an emptied list's -1 stays
  EXPECT_EQ(StepForward(3, 4, 0, 6), 6);
  EXPECT_EQ(StepForward(0, -1, 0, 8), 0);     // a negative page moves back: held at the minimum
  EXPECT_EQ(StepBack(8, -1, 0, 8), 8);        // and forward: held at the maximum
  EXPECT_EQ(StepForward(5, -1, 0, 8), 4);
  EXPECT_EQ(StepForward(INT32_MAX, INT32_MAX, 0, INT32_MAX), INT32_MAX);  // no wrap
  EXPECT_EQ(StepBack(INT32_MIN, INT32_MAX, INT32_MIN, 0), INT32_MIN);
}

TEST(Scroll, RepaintLimitsFollowTheBars) {
  ControlState s;
  s.mHScrollSmallChange = s.mVScrollSmallChange = 1;
  s.mHScrollLargeChange = s.mVScrollLargeChange = 10;
  s.mItemCount = 100;
  s.mVisibleRows = 10;
  s.mTotalColumnsWidth = 1234 + 300;
  s.mHScrollValue = 5000;
  s.mVScrollValue = 95;
  BringScrollInLine(s, true, true, 300);
  EXPECT_EQ(s.mHScrollMax, 1234);
  EXPECT_EQ(s.mHScrollValue, 1234);
  EXPECT_EQ(s.mHScrollLargeChange, 123);
  EXPECT_EQ(s.mVScrollMax, 90);
  EXPECT_EQ(s.mVScrollValue, 90);
  EXPECT_EQ(s.mVScrollLargeChange, 10);

  s.mTotalColumnsWidth = 304;  // range 0..4: a tenth rounds to 0, raised to the small change
  s.mVisibleRows = 0;          // no whole row fits
  BringScrollInLine(s, true, true, 300);
  EXPECT_EQ(s.mHScrollLargeChange, 1);
  EXPECT_EQ(s.mVScrollLargeChange, 1);
  EXPECT_EQ(s.mVScrollMax, 99);

  s.mTotalColumnsWidth = 315;  // 1.5 rounds to even: 2
  BringScrollInLine(s, true, false, 300);
  EXPECT_EQ(s.mHScrollLargeChange, 2);
  EXPECT_EQ(s.mVScrollValue, 0);  // hidden bar: back to the minimum
  EXPECT_EQ(s.mVScrollMax, 99);   // keeps its value

  s.mHScrollMax = 77;
  BringScrollInLine(s, false, false, 300);
  EXPECT_EQ(s.mHScrollValue, 0);
  EXPECT_EQ(s.mHScrollMax, 77);
}

}  // namespace
}  // namespace gm::model
