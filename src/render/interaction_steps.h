// The three steps of the interaction layer that the full repaint carries.
// The repaint asks them of the control (InteractionSteps), which carries
// them out by forwarding to input:
//
//   repaint step 9 (a bar is shown):   ApplyScrollMouse, then the bars are laid out
//   row pass, every row laid out:      ResolveRowPress, then the row is drawn
//   repaint step 16 (all drawn):       RaiseRowPressEvents
//
// The press a pass resolves is kept in a RowPress that belongs to that pass
// alone, so a repaint nested inside a host's handler keeps its own.
#pragma once
#include <cstdint>

#include "model/rowstore.h"
#include "render/geometry.h"

namespace gm::model {
class ListModel;
}

namespace gm::render {

// What ResolveRowPress found during one pass.
struct RowPress {
  std::int32_t Row = -1;       // index of the pressed row; -1 while none
  model::NodeRef Node = model::kNone;  // the pressed row itself
  bool SelectionHit = false;   // raise ItemClick
  bool CheckHit = false;       // raise ItemCheck
  std::int32_t Flags = 0;      // the pressed row's Flags after the press
  bool FocusMoved = false;     // keyboard selection: the press moved the focus row (ItemFocus)
};

class InteractionSteps {
 public:
  // Applies a held primary button to a scroll bar; changes only
  // mHScrollValue or mVScrollValue. Called after the scroll limits are set.
  virtual void ApplyScrollMouse(model::ListModel& m) = 0;
  // Tests a pending plain press against the row `index` (node `row`, top y
  // `top`) within the pass geometry `pass`; may change that row's Flags and
  // the selection members, and records the hit in `press`.
  virtual void ResolveRowPress(model::ListModel& m, const PassGeometry& pass, RowPress& press, std::int32_t index,
                               model::NodeRef row, std::int32_t top) = 0;
  // Raises ItemClick and then ItemCheck for what `press` recorded; nothing
  // when press.Row < 0.
  virtual void RaiseRowPressEvents(model::ListModel& m, const RowPress& press) = 0;

 protected:
  ~InteractionSteps() = default;
};

}  // namespace gm::render
