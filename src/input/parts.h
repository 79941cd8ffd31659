// What the interaction handlers receive: the state, PicMain, TimerMouse,
// the control (InputEvents: the events they raise to the host, the host's
// tooltip text) and the interaction state of their own.
#pragma once
#include <cstdint>
#include <string>

#include "input/events.h"
#include "model/list_model.h"
#include "platform/surface.h"
#include "platform/timer.h"

namespace gm::input {

// Interaction state that is ours rather than the control state's: whether
// the pending plain press has been resolved by a repaint already. A press is
// resolved once; repaints requested later while the button is still down
// (by a host calling members from ItemClick, say) leave it alone.
struct PressState {
  bool resolved = false;
};

// The keyboard's own state: what type-ahead has typed so far, and what the
// last KeyDown said of the KeyPress that follows it.
struct KeyState {
  std::u16string typed;          // type-ahead's prefix; reset by TimerTypeAhead
  bool next_press_is_key = false;  // the next KeyPress came with Ctrl or Alt, or was a Space already used
};

// One control's pieces, as the handlers receive them.
struct Parts {
  model::ListModel& m;
  platform::Surface& pic;   // PicMain
  platform::Timer& timer;   // TimerMouse
  InputEvents& control;
  PressState& press;
  KeyState& keys;
  platform::Timer& typeahead;  // TimerTypeAhead: ends the type-ahead prefix
};

}  // namespace gm::input
