// Mouse on rows and header: the four handlers of PicMain's mouse events, the
// press on a row that the repaint resolves, and the column-border drag that
// TimerMouse's tick runs.
#pragma once
#include <cstdint>

#include "input/context.h"
#include "model/rowstore.h"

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
// How far from a column's right border a press still grabs it.
inline constexpr std::int32_t kBorderGrab = 3;

// Shift is in-out for the double-click handler: the header's auto-fit of a
// grabbed border removes the marker from it.
void PicMain_MouseDown(Parts& p, std::int16_t Button, std::int16_t& Shift, float x, float y);
void PicMain_MouseUp(Parts& p, std::int16_t Button, std::int16_t Shift, float x, float y);
void PicMain_MouseMove(Parts& p, std::int16_t Button, std::int16_t Shift, float x, float y);
void PicMain_DblClick(Parts& p);

// The row a repaint resolved the pending press on, kept for the whole pass.
struct RowPress {
  std::int32_t row = -1;  // -1: no row pressed in this pass
  bool selection_hit = false;
  bool check_hit = false;
  std::int32_t flags = 0;  // the pressed row's Flags after the press
  bool multiselect = false;
};

// Called by the repaint for each row it lays out, before drawing it. The
// list area ends at rows_right and rows_bottom (inclusive).
void ResolveRowPress(model::ListModel& m, PressState& press, RowPress& out, std::int32_t index,
                     model::NodeRef row, std::int32_t top, std::int32_t rows_right, std::int32_t rows_bottom);
// Called by the repaint when its row pass is over: a press the pass did not
// land on a row is resolved all the same (to nothing).
void EndRowPass(model::ListModel& m, PressState& press);
// Called by the repaint after everything is drawn: ItemClick, then ItemCheck.
void RaiseRowPress(Context& ctx, const RowPress& press);

// One step of a grabbed column border towards the mouse.
void DragColumnBorder(Parts& p);

}  // namespace gm::input
