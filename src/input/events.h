// What the interaction handlers ask of the control: the events they raise to
// the host, the host's tooltip text and its clipboard. The control implements it and hands
// it to the handlers in their Parts (and to RaiseRowPressEvents).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "gridmantle/types.h"

namespace gm::input {

class InputEvents {
 public:
  virtual void RaiseMouseDown(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
  virtual void RaiseMouseUp(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
  virtual void RaiseMouseMove(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
  virtual void RaiseDblClick() = 0;
  virtual void RaiseItemClick(std::int32_t ItemIndex, Bool16 IsSelected) = 0;
  virtual void RaiseItemCheck(std::int32_t ItemIndex, Bool16 IsChecked) = 0;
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
  // Keyboard selection: the focus row moved; copied rows for the host's clipboard.
  virtual void RaiseItemFocus(std::int32_t ItemIndex) = 0;
  virtual void SetClipboardText(std::u16string_view text) = 0;
  // The extender property ToolTipText the host set on the control; false
  // when the host cannot give it.
  virtual bool HostToolTipText(std::u16string* out) = 0;

 protected:
  ~InputEvents() = default;
};

}  // namespace gm::input
