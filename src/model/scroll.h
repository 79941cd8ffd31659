// Scroll values and their limits. Every change of a scroll value goes
// through ClampScroll, so no caller can leave a value outside its range.
#pragma once
#include <cstdint>

#include "model/state.h"

namespace gm::model {

// Above max becomes max; then below min becomes min. While max is below
// min (a list operation's provisional maximum) min wins.
inline std::int32_t ClampScroll(std::int64_t value, std::int32_t min, std::int32_t max) {
  if (value > max) value = max;
  if (value < min) value = min;
  return static_cast<std::int32_t>(value);
}

// Cut to the maximum only: the list operations' rule, whose maximum
// (mItemCount - 1) is provisional until the next repaint.
inline std::int32_t CutToMax(std::int32_t value, std::int32_t max) { return value > max ? max : value; }

// One step (negative moves back) from the current value, clamped.
inline std::int32_t StepScroll(std::int32_t value, std::int64_t step, std::int32_t min, std::int32_t max) {
  return ClampScroll(std::int64_t(value) + step, min, max);
}

inline void ClampHScrollValue(ControlState& s) {
  s.mHScrollValue = ClampScroll(s.mHScrollValue, s.mHScrollMin, s.mHScrollMax);
}
inline void ClampVScrollValue(ControlState& s) {
  s.mVScrollValue = ClampScroll(s.mVScrollValue, s.mVScrollMin, s.mVScrollMax);
}

// The limits a full repaint sets once it knows which bars are shown, how
// wide the columns are and how many rows fit: maxima, large changes and the
// values cut to them; a hidden bar's value goes back to its minimum.
void BringScrollInLine(ControlState& s, bool hbar_shown, bool vbar_shown, std::int32_t available_width);

}  // namespace gm::model
