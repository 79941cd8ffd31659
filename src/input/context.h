// What the interaction code needs from the control around it: the events it
// raises to the host and the host's tooltip text. The control implements it
// by raising its own events; tests may record instead. Everything else the
// handlers use is passed to them directly: the state, PicMain and TimerMouse.
#pragma once
#include <cstdint>
#include <string>

#include "model/list_model.h"
#include "platform/surface.h"
#include "platform/timer.h"

namespace gm::input {

class Context {
 public:
  virtual ~Context() = default;
  virtual void RaiseMouseDown(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
  virtual void RaiseMouseUp(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
  virtual void RaiseMouseMove(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
  virtual void RaiseDblClick() = 0;
  virtual void RaiseItemClick(std::int32_t ItemIndex, model::Bool16 IsSelected) = 0;
  virtual void RaiseItemCheck(std::int32_t ItemIndex, model::Bool16 IsChecked) = 0;
  virtual void RaiseColumnClick(std::int32_t ColumnIndex) = 0;
  virtual void RaiseColumnArrange(std::int32_t ColumnIndex, std::int32_t newWidth) = 0;
  virtual void RaiseColumnResizing(std::int32_t ColumnIndex, std::int32_t newWidth) = 0;
  virtual void RaiseStartHorizScroll() = 0;
  virtual void RaiseEndHorizScroll() = 0;
  virtual void RaiseStartVertScroll() = 0;
  virtual void RaiseEndVertScroll() = 0;
  virtual void RaiseKeyDown(std::int16_t KeyCode, std::int16_t Shift) = 0;
  virtual void RaiseKeyPress(std::int16_t KeyAscii) = 0;
  virtual void RaiseKeyUp(std::int16_t KeyCode, std::int16_t Shift) = 0;
  // The extender property ToolTipText the host set on the control; false
  // when the host cannot give it.
  virtual bool HostToolTipText(std::u16string* out) = 0;
};

// Interaction state that is ours rather than the control state's: whether
// the pending plain press has been resolved by a repaint already. A press is
// resolved once; repaints requested later while the button is still down
// (by a host calling members from ItemClick, say) leave it alone.
struct PressState {
  bool resolved = false;
};

// One control's pieces, as the handlers receive them.
struct Parts {
  model::ListModel& m;
  platform::Surface& pic;   // PicMain
  platform::Timer& timer;   // TimerMouse
  Context& ctx;
  PressState& press;
};

}  // namespace gm::input
