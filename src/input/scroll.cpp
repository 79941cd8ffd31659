// Scrolling and auto-repeat.
//
// The press, the repeat and the release of a scroll-bar button:
//   press    the MouseDown handler marks the bar (and the thumb) in
//            mMouseAction, sets TimerMouse to 500 ms (10 ms for a thumb),
//            raises StartHorizScroll / StartVertScroll, repaints and enables
//            the timer. The repaint runs ApplyScrollMouse: the first step.
//   repeat   each tick disables the timer, turns a 500 ms wait into 50 ms,
//            runs the border drag, repaints (ApplyScrollMouse again: the
//            next step, from the mouse position of the last MouseMove) and
//            enables the timer, so the interval counts after the tick's work.
//   release  MouseUp clears mMouseAction, disables the timer, repaints and
//            raises EndHorizScroll / EndVertScroll; losing the focus ends
//            the action without an end event.
// ApplyScrollMouse reads only the coordinate along the bar: a mouse that has
// left the bar still drives it.
#include "input/scroll.h"

#include <algorithm>
#include <cmath>

#include "input/mouse.h"
#include "input/round.h"
#include "model/scroll.h"

namespace gm::input {

namespace {

// The members of one axis, so both bars share one body.
struct Axis {
  std::int32_t& value;
  std::int32_t min, max, small, large;
};

// Every page (keys, wheel, track, the public steps) is at least one unit.
Axis Horizontal(model::ListModel& m) {
  return {m.mHScrollValue, m.mHScrollMin, m.mHScrollMax, m.mHScrollSmallChange,
          model::PageStep(m.mHScrollLargeChange)};
}
Axis Vertical(model::ListModel& m) {
  return {m.mVScrollValue, m.mVScrollMin, m.mVScrollMax, m.mVScrollSmallChange,
          model::PageStep(m.mVScrollLargeChange)};
}

// The public operations clamp on both sides; the keys, the wheel and the
// arrow buttons and track only on the side they move towards.
void PublicStep(Axis a, model::Bool16 IsIncrement, model::Bool16 IsLarge) {
  const std::int64_t step = IsLarge == model::kTrue ? a.large : a.small;
  a.value = model::StepScroll(a.value, IsIncrement == model::kFalse ? -step : step, a.min, a.max);
}
void Back(Axis a, std::int64_t step) { a.value = model::StepBack(a.value, step, a.min, a.max); }
void Forward(Axis a, std::int64_t step) { a.value = model::StepForward(a.value, step, a.min, a.max); }
void Step(Axis a, bool forward, std::int64_t step) { forward ? Forward(a, step) : Back(a, step); }

// A fraction of the range (beyond [0, 1] for a mouse past the ends), kept
// as float32 as the bars compute it, then clamped to the range.
void SetProportional(Axis a, double fraction) {
  const float r = static_cast<float>(fraction);
  const std::int32_t v = RoundToI32(static_cast<double>(r) * (double(a.max) - double(a.min)) + a.min);
  a.value = model::ClampScroll(v, a.min, a.max);
}

// The step of a held button on one bar. p is the mouse coordinate along the
// bar; the other arguments are the bar's fields along its axis.
struct Along {
  std::int32_t button1_end, button2_start, track_start, track_length, thumb_start, thumb_end, thumb_size;
};

void ApplyAlong(Axis a, const Along& L, std::int32_t p, bool thumb_grabbed) {
  if (thumb_grabbed) {
    // The thumb's middle follows the mouse.
    const std::int64_t room = std::int64_t{L.track_length} - L.thumb_size;
    if (room <= 0) return;
    const double offset = double(p) - L.track_start - std::floor(L.thumb_size / 2.0);
    SetProportional(a, offset / double(room));
  } else if (p <= L.button1_end) {
    Back(a, a.small);
  } else if (p >= L.button2_start) {
    Forward(a, a.small);
  } else if (L.thumb_size > 0) {
    // Track: page towards the mouse until the thumb covers it.
    if (p < L.thumb_start) Back(a, a.large);
    else if (p > L.thumb_end) Forward(a, a.large);
  } else if (L.track_length - 1 > 0) {
    // A bar too short for a thumb: the track position sets the value.
    SetProportional(a, (double(p) - L.track_start) / double(L.track_length - 1));
  }
}

}  // namespace

void Scroll_Horiz(model::ListModel& m, model::Bool16 IsIncrement, model::Bool16 IsLarge) {
  PublicStep(Horizontal(m), IsIncrement, IsLarge);
}
void Scroll_Vert(model::ListModel& m, model::Bool16 IsIncrement, model::Bool16 IsLarge) {
  PublicStep(Vertical(m), IsIncrement, IsLarge);
}

void StepHoriz(model::ListModel& m, bool forward, std::int32_t step) { Step(Horizontal(m), forward, step); }
void StepVert(model::ListModel& m, bool forward, std::int32_t step) { Step(Vertical(m), forward, step); }

void ApplyScrollMouse(model::ListModel& m) {
  const std::int32_t action = m.mMouseAction;
  const bool thumb = (action & kActionThumb) != 0;
  if ((action & kActionHorizBar) != 0) {
    if (m.mHScrollVisible != model::kTrue) return;
    const model::ScrollBarLayout& L = m.mHScrollLayout;
    ApplyAlong(Horizontal(m),
               {L.Button1Right, L.Button2Left, L.TrackLeft, L.TrackLength, L.ThumbLeft, L.ThumbRight, L.ThumbSize},
               m.mMouseX, thumb);
  } else if ((action & kActionVertBar) != 0) {
    if (m.mVScrollVisible != model::kTrue) return;
    const model::ScrollBarLayout& L = m.mVScrollLayout;
    ApplyAlong(Vertical(m),
               {L.Button1Bottom, L.Button2Top, L.TrackTop, L.TrackLength, L.ThumbTop, L.ThumbBottom, L.ThumbSize},
               m.mMouseY, thumb);
  }
}

void TimerMouse_Timer(Parts& p) {
  p.timer.SetEnabled(false);
  if (p.m.mMouseAction > 0) {
    if (p.timer.Interval() >= kIntervalDelay) p.timer.SetInterval(kIntervalRepeat);
    DragColumnBorder(p);
    p.m.Refresh();
  }
  // In every case: only the release and the loss of focus stop the timer.
  p.timer.SetEnabled(true);
}

}  // namespace gm::input
