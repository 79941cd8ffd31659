// The three steps of the interaction layer that the full repaint carries.
// The repaint asks them of the control (model::ControlServices), which
// carries them out by forwarding to input:
//
//   repaint step 9 (a bar is shown):   ApplyScrollMouse, then the bars are laid out
//   row pass, every row laid out:      ResolveRowPress, then the row is drawn
//   repaint step 16 (all drawn):       RaiseRowPressEvents
//
// The press a pass resolves is kept in a RowPress that belongs to that pass
// alone, so a repaint nested inside a host's handler keeps its own.
#pragma once
#include <cstdint>

#include "model/control_services.h"
#include "model/rowstore.h"
#include "render/geometry.h"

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

}  // namespace gm::render
