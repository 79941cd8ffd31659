// Scroll values and their limits. Every change of a scroll value goes
// through one of these: clamped on both sides (the public steps, a thumb,
// the repaint) or on the side a step moves towards (keys, wheel, arrows).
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

// One step (negative moves back) from the current value, clamped on both
// sides: the public Scroll_Horiz and Scroll_Vert.
inline std::int32_t StepScroll(std::int32_t value, std::int64_t step, std::int32_t min, std::int32_t max) {
  return ClampScroll(std::int64_t(value) + step, min, max);
}

// The keys, the wheel and a held arrow button or track: a step towards the
// minimum is raised to the minimum and a step towards the maximum is cut to
// the maximum, nothing more. A value that a list operation left beyond the
// other limit (TrackVisible past the last page, -1 on an emptied list) stays
// there until the next repaint brings it in line. Steps are at least 1 (a
// page through PageStep), so a step never moves away from its side.
inline std::int32_t StepTowards(std::int32_t value, std::int64_t delta, std::int32_t min, std::int32_t max) {
  std::int64_t v = std::int64_t(value) + delta;
  if (delta < 0 && v < min) v = min;
  if (delta > 0 && v > max) v = max;
  return ClampScroll(v, INT32_MIN, INT32_MAX);
}
inline std::int32_t StepForward(std::int32_t value, std::int64_t step, std::int32_t min, std::int32_t max) {
  return StepTowards(value, step, min, max);
}
inline std::int32_t StepBack(std::int32_t value, std::int64_t step, std::int32_t min, std::int32_t max) {
  return StepTowards(value, -step, min, max);
}

// A page: the large change, but at least one row. On a surface lower than
// its header no whole row fits, the visible rows are negative and so is the
// repaint's large change; a page then moves one row, as where no whole row
// fits (a large change of 1), and never away from the side it points to.
inline std::int32_t PageStep(std::int32_t large) { return large < 1 ? 1 : large; }

inline void ClampHScrollValue(ControlState& s) {
  s.mHScrollValue = ClampScroll(s.mHScrollValue, s.mHScrollMin, s.mHScrollMax);
}
inline void ClampVScrollValue(ControlState& s) {
  s.mVScrollValue = ClampScroll(s.mVScrollValue, s.mVScrollMin, s.mVScrollMax);
}

// The limits a full repaint sets once it knows which bars are shown, how
// wide the columns are and how many rows fit: maxima, large changes and the
// values clamped to them; a hidden bar's value goes back to its minimum.
void BringScrollInLine(ControlState& s, bool hbar_shown, bool vbar_shown, std::int32_t available_width);

}  // namespace gm::model
