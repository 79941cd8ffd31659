/// @file
/// The control's events: their ids (the DISPIDs of the event interfaces:
/// the first 18, then the extension interface's) and the typed callbacks a
/// C++ host may set. Every event is raised
/// synchronously on the host's thread: first to Host::RaiseEvent, then to
/// the typed callback; a handler may call members of the control.
///
/// The C++ names carry a prefix (`EventId::kKeyPress`, `Events::OnKeyPress`)
/// so that window-system macros such as Xlib's `KeyPress` cannot reach them;
/// the names the interface and EventName() spell are the plain ones.
#pragma once
#include <cstdint>
#include <functional>

#include "gridmantle/types.h"

namespace gm {

/// The events by DISPID.
enum class EventId : std::int32_t {
  kItemClick = 1,         ///< ItemClick(ItemIndex I4, IsSelected Bool)
  kItemCheck = 2,         ///< ItemCheck(ItemIndex I4, IsChecked Bool)
  kColumnClick = 3,       ///< ColumnClick(ColumnIndex I4)
  kColumnArrange = 4,     ///< ColumnArrange(ColumnIndex I4, newWidth I4)
  kColumnResizing = 5,    ///< ColumnResizing(ColumnIndex I4, newWidth I4)
  kStartHorizScroll = 6,  ///< StartHorizScroll()
  kEndHorizScroll = 7,    ///< EndHorizScroll()
  kStartVertScroll = 8,   ///< StartVertScroll()
  kEndVertScroll = 9,     ///< EndVertScroll()
  kKeyDown = 10,          ///< KeyDown(KeyCode I2, Shift I2)
  kKeyPress = 11,         ///< KeyPress(KeyAscii I2)
  kKeyUp = 12,            ///< KeyUp(KeyCode I2, Shift I2)
  kDblClick = 13,         ///< DblClick()
  kMouseDown = 14,        ///< MouseDown(Button I2, Shift I2, x R4, y R4)
  kMouseUp = 15,          ///< MouseUp(Button I2, Shift I2, x R4, y R4)
  kMouseMove = 16,        ///< MouseMove(Button I2, Shift I2, x R4, y R4)
  kResize = 17,           ///< Resize()
  kTerminate = 18,        ///< Terminate(), the last event of a control's life
  kItemFocus = 19,        ///< ItemFocus(ItemIndex I4): the keyboard focus moved to a row (extension interface)
  kRowsCounted = 20,      ///< RowsCounted(Count I4, Done Bool): how far OpenCSV has read its file (extension interface)
  kFileChanged = 21,      ///< FileChanged(Count I4): OpenCSV's file is no longer as it was when opened (extension interface)
};

/// Names an event.
/// @param id the event
/// @return its name as the interface spells it ("ItemClick", "KeyPress"); empty for a value that is no event
const char* EventName(EventId id);

/// Typed callbacks, called after Host::RaiseEvent with the same arguments.
/// An empty callback is skipped. `Button` and `Shift` are the bit sets of
/// constants.h; `x` and `y` are surface pixels.
struct Events {
  /// A press on a row selected or unselected it (raised by the repaint that resolves the press).
  std::function<void(std::int32_t ItemIndex, Bool16 IsSelected)> OnItemClick;
  /// A press on a row's check box toggled its check mark.
  std::function<void(std::int32_t ItemIndex, Bool16 IsChecked)> OnItemCheck;
  /// A press on a column header away from its borders.
  std::function<void(std::int32_t ColumnIndex)> OnColumnClick;
  /// A double click on a column's right border gave it its automatic width.
  std::function<void(std::int32_t ColumnIndex, std::int32_t newWidth)> OnColumnArrange;
  /// A dragged column border changed the column's width.
  std::function<void(std::int32_t ColumnIndex, std::int32_t newWidth)> OnColumnResizing;
  /// A press on the horizontal scroll bar.
  std::function<void()> OnStartHorizScroll;
  /// The release after a press on the horizontal scroll bar.
  std::function<void()> OnEndHorizScroll;
  /// A press on the vertical scroll bar.
  std::function<void()> OnStartVertScroll;
  /// The release after a press on the vertical scroll bar.
  std::function<void()> OnEndVertScroll;
  /// A key went down on the surface (a virtual-key code of constants.h).
  std::function<void(std::int16_t KeyCode, std::int16_t Shift)> OnKeyDown;
  /// A character key was pressed on the surface.
  std::function<void(std::int16_t KeyAscii)> OnKeyPress;
  /// A key went up on the surface.
  std::function<void(std::int16_t KeyCode, std::int16_t Shift)> OnKeyUp;
  /// A double click that resized no column, made with no modifier key.
  std::function<void()> OnDblClick;
  /// A mouse button went down on the surface.
  std::function<void(std::int16_t Button, std::int16_t Shift, float x, float y)> OnMouseDown;
  /// A mouse button went up on the surface.
  std::function<void(std::int16_t Button, std::int16_t Shift, float x, float y)> OnMouseUp;
  /// The mouse moved over the surface.
  std::function<void(std::int16_t Button, std::int16_t Shift, float x, float y)> OnMouseMove;
  /// The surface changed its size.
  std::function<void()> OnResize;
  /// The control is being destroyed; no event follows.
  std::function<void()> OnTerminate;
  /// With KeyboardSelection on, a key or a click moved the focus row (-1: no row has it).
  std::function<void(std::int32_t ItemIndex)> OnItemFocus;
  /// OpenCSV's file has Count rows in the list so far; Done: all there are (or the read stopped).
  std::function<void(std::int32_t Count, Bool16 Done)> OnRowsCounted;
  /// OpenCSV's file was cut short, grew or was written over while open; Count rows are in the list.
  std::function<void(std::int32_t Count)> OnFileChanged;
};

}  // namespace gm
