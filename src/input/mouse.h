// Mouse on rows and header: the four handlers of PicMain's mouse events, the
// press on a row that the repaint resolves, and the column-border drag that
// TimerMouse's tick runs.
#pragma once
#include <cstdint>

#include "input/parts.h"
#include "model/rowstore.h"
#include "render/geometry.h"
#include "render/interaction_steps.h"

namespace gm::input {

// Bits of mMouseAction. The values that occur are 0, 1 (a plain press, the
// only one the repaint resolves), 17 (header), 3, 11 (horizontal bar,
// thumb), 5 and 13 (vertical bar, thumb).
inline constexpr std::int32_t kActionPressed = 1, kActionHorizBar = 2, kActionVertBar = 4, kActionThumb = 8,
                              kActionHeader = 16;
// TimerMouse's intervals: the wait before auto-repeat, the repeat, and the
// rate of a thumb or column-border drag.
inline constexpr std::int32_t kIntervalDelay = 500, kIntervalRepeat = 50, kIntervalDrag = 10;
// Added to Shift by the double-click handler; real Shift values use 1, 2, 4.
inline constexpr std::int16_t kShiftSynthesised = 8;
inline constexpr std::int16_t kPointerDefault = 0, kPointerSizeWE = 9;
// How far from a column's right border a press still grabs it (at scale 1;
// mMeasures.BorderGrab at the list's scale).
inline constexpr std::int32_t kBorderGrab = model::kBorderGrab;

// Shift is in-out for the double-click handler: the header's auto-fit of a
// grabbed border removes the marker from it.
void PicMain_MouseDown(Parts& p, std::int16_t Button, std::int16_t& Shift, float x, float y);
void PicMain_MouseUp(Parts& p, std::int16_t Button, std::int16_t Shift, float x, float y);
void PicMain_MouseMove(Parts& p, std::int16_t Button, std::int16_t Shift, float x, float y);
void PicMain_DblClick(Parts& p);

// Called by the repaint for each row it lays out, before drawing it: a
// pending plain press on this row changes its Flags and the selection, and
// is recorded in `out` for the pass.
void ResolveRowPress(model::ListModel& m, PressState& state, const render::PassGeometry& pass,
                     render::RowPress& out, std::int32_t index, model::NodeRef row, std::int32_t top);
// Called by the repaint once everything is drawn: ItemClick, then ItemCheck.
// A pass that laid out rows has resolved the pending press, hit or miss.
void RaiseRowPressEvents(model::ListModel& m, PressState& state, InputEvents& control,
                         const render::RowPress& press);

// One step of a grabbed column border towards the mouse.
void DragColumnBorder(Parts& p);

}  // namespace gm::input
