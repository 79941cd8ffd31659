// Keyboard and focus. Without keyboard selection the eight navigation keys
// scroll, every key event goes on to the host, and losing the focus ends any
// mouse action. With it (mKeyboardSelection) the keys move a focus row and
// select, type-ahead finds rows, the header can be worked, and rows are
// copied; every key event still goes on to the host.
#pragma once
#include <cstdint>

#include "input/parts.h"

namespace gm::input {

void PicMain_KeyDown(Parts& p, std::int16_t KeyCode, std::int16_t Shift);
void PicMain_KeyPress(Parts& p, std::int16_t KeyAscii);
void PicMain_KeyUp(Parts& p, std::int16_t KeyCode, std::int16_t Shift);
// No repaint and no event: a scroll in progress ends without its end event
// and a pending press is dropped. With keyboard selection the focus
// rectangle goes, which takes a repaint.
void PicMain_LostFocus(Parts& p);

// The tick of TimerTypeAhead: a second went by without a key, so the next
// one starts a new type-ahead search.
void TimerTypeAhead_Timer(Parts& p);

// Scrolls by the fewest rows that show the focused row whole (by the rows
// that fitted at the last repaint); the repaint then clamps the value.
void KeepFocusVisible(model::ListModel& m);

}  // namespace gm::input
