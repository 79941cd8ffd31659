// The scroll limits of a repaint.
#include "model/scroll.h"

#include <cmath>

namespace gm::model {

void BringScrollInLine(ControlState& s, bool hbar_shown, bool vbar_shown, std::int32_t available_width) {
  if (hbar_shown) {
    std::int64_t max = std::int64_t(s.mTotalColumnsWidth) - available_width;
    if (max < s.mHScrollMin) max = s.mHScrollMin;
    s.mHScrollMax = static_cast<std::int32_t>(max);
    s.mHScrollValue = ClampScroll(s.mHScrollValue, s.mHScrollMin, s.mHScrollMax);
    // A tenth of the range, halves to even.
    const double tenth = static_cast<double>(std::int64_t(s.mHScrollMax) - s.mHScrollMin) / 10.0;
    std::int32_t large = static_cast<std::int32_t>(std::nearbyint(tenth));
    if (large < s.mHScrollSmallChange) large = s.mHScrollSmallChange;
    s.mHScrollLargeChange = large;
  } else {
    s.mHScrollValue = s.mHScrollMin;
  }
  if (vbar_shown) {
    std::int64_t max;
    if (s.mVisibleRows == 0) {
      s.mVScrollLargeChange = 1;
      max = std::int64_t(s.mItemCount) - 1;
    } else {
      s.mVScrollLargeChange = s.mVisibleRows;
      max = std::int64_t(s.mItemCount) - s.mVisibleRows;
    }
    if (max < s.mVScrollMin) max = s.mVScrollMin;
    if (max > INT32_MAX) max = INT32_MAX;
    s.mVScrollMax = static_cast<std::int32_t>(max);
    // Cut from above and lifted to the minimum: the -1 an emptied list left
    // (the maximum's provisional value) ends at this repaint.
    s.mVScrollValue = ClampScroll(s.mVScrollValue, s.mVScrollMin, s.mVScrollMax);
  } else {
    s.mVScrollValue = s.mVScrollMin;
  }
}

}  // namespace gm::model
