// Keyboard and focus. The keys never touch the selection; Shift is ignored
// for them (Ctrl+Home acts like Home). The repaint comes after the host's
// KeyDown handler, so the handler already reads the new scroll value.
#include "input/keyboard.h"

#include "input/scroll.h"
#include "model/scroll.h"

namespace gm::input {

namespace {
enum : std::int16_t {
  kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40
};

// Applies a navigation key to the scroll values; false for any other key.
bool Navigate(model::ListModel& m, std::int16_t key) {
  // Mirrored, the columns run leftwards: Left shows those further on.
  if (m.mRightToLeft == model::kTrue && (key == kLeft || key == kRight)) key = key == kLeft ? kRight : kLeft;
  switch (key) {
    case kPageUp: StepVert(m, false, model::PageStep(m.mVScrollLargeChange)); return true;
    case kPageDown: StepVert(m, true, model::PageStep(m.mVScrollLargeChange)); return true;
    case kEnd: m.mVScrollValue = m.mVScrollMax; return true;
    case kHome: m.mVScrollValue = m.mVScrollMin; return true;
    case kLeft: StepHoriz(m, false, m.mHScrollSmallChange); return true;
    case kUp: StepVert(m, false, m.mVScrollSmallChange); return true;
    case kRight: StepHoriz(m, true, m.mHScrollSmallChange); return true;
    case kDown: StepVert(m, true, m.mVScrollSmallChange); return true;
    default: return false;
  }
}
}  // namespace

void PicMain_KeyDown(Parts& p, std::int16_t KeyCode, std::int16_t Shift) {
  const bool navigated = Navigate(p.m, KeyCode);
  p.control.RaiseKeyDown(KeyCode, Shift);
  if (navigated) p.m.Refresh();
}

void PicMain_KeyPress(Parts& p, std::int16_t KeyAscii) { p.control.RaiseKeyPress(KeyAscii); }

void PicMain_KeyUp(Parts& p, std::int16_t KeyCode, std::int16_t Shift) { p.control.RaiseKeyUp(KeyCode, Shift); }

void PicMain_LostFocus(Parts& p) {
  p.m.mMouseAction = 0;
  p.timer.SetEnabled(false);
}

}  // namespace gm::input
