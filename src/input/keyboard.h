// Keyboard and focus: the eight navigation keys scroll, every key event goes
// on to the host, and losing the focus ends any mouse action.
#pragma once
#include <cstdint>

#include "input/parts.h"

namespace gm::input {

void PicMain_KeyDown(Parts& p, std::int16_t KeyCode, std::int16_t Shift);
void PicMain_KeyPress(Parts& p, std::int16_t KeyAscii);
void PicMain_KeyUp(Parts& p, std::int16_t KeyCode, std::int16_t Shift);
// No repaint and no event: a scroll in progress ends without its end event
// and a pending press is dropped.
void PicMain_LostFocus(Parts& p);

}  // namespace gm::input
