// Scrolling: the public one-step operations, the held mouse button on a
// scroll bar (applied by every repaint) and the tick of TimerMouse.
#pragma once
#include <cstdint>

#include "input/parts.h"

namespace gm::input {

// One step of the public operations: the large or the small change, negated
// when IsIncrement is False (0); any other value counts as an increment.
void Scroll_Horiz(model::ListModel& m, model::Bool16 IsIncrement, model::Bool16 IsLarge);
void Scroll_Vert(model::ListModel& m, model::Bool16 IsIncrement, model::Bool16 IsLarge);

// A step of the keys and the wheel: back towards the minimum (raised to it)
// or forward towards the maximum (cut to it).
void StepHoriz(model::ListModel& m, bool forward, std::int32_t step);
void StepVert(model::ListModel& m, bool forward, std::int32_t step);

// The held mouse button on a scroll bar, run by the repaint before the bars
// are laid out. Changes only the scroll value of the bar that was pressed.
void ApplyScrollMouse(model::ListModel& m);

// The tick of TimerMouse: a column-border drag and a repaint while an
// action is active; the timer restarts after the tick's own work.
void TimerMouse_Timer(Parts& p);

}  // namespace gm::input
