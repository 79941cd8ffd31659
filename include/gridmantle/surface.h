/// @file
/// The control's drawing surface as a host meets it: its pixels to show, the
/// input to deliver, the pointer shape and tooltip text it asks for.
#pragma once
#include <cstdint>
#include <string>

#include "gridmantle/constants.h"

namespace gm {

namespace platform {
class Surface;
}

/// The drawing surface `PicMain` of a control. The control draws the whole
/// surface on each repaint; the host shows the pixels and delivers the
/// user's input here, on its own thread. A Surface belongs to its control
/// and lives as long as it.
class Surface {
 public:
  Surface(const Surface&) = delete;             ///< not copyable
  Surface& operator=(const Surface&) = delete;  ///< not copyable

  /// @return the width in pixels (the control's extent, see Gridmantle::SetExtent)
  std::int32_t Width() const;
  /// @return the height in pixels
  std::int32_t Height() const;
  /// @return the first of Width() × Height() pixels, row after row from the
  ///         top, in kSurfacePixelFormat; valid until the next repaint or resize
  const std::uint32_t* Pixels() const;
  /// @return the distance from one row of Pixels() to the next, in bytes (Width() × 4)
  std::int32_t Pitch() const;
  /// @return the pointer shape the control asks for over the surface (a PointerShape)
  std::int16_t MousePointer() const;
  /// @return the tooltip text the control shows now; empty when none
  const std::u16string& ToolTipText() const;
  /// @return the surface window's handle, the `Hwnd` to pass to Gridmantle::WheelWindowProc
  std::int32_t hWnd() const;

  /// Delivers a press of a mouse button.
  /// @param button the button pressed (a MouseButton)
  /// @param shift the modifier keys held (ShiftBits)
  /// @param x position in surface pixels
  /// @param y position in surface pixels
  void FireMouseDown(std::int16_t button, std::int16_t shift, float x, float y);
  /// Delivers a release of a mouse button.
  /// @param button the button released (a MouseButton)
  /// @param shift the modifier keys held (ShiftBits)
  /// @param x position in surface pixels
  /// @param y position in surface pixels
  void FireMouseUp(std::int16_t button, std::int16_t shift, float x, float y);
  /// Delivers a move of the mouse over the surface.
  /// @param button the buttons held (MouseButton bits)
  /// @param shift the modifier keys held (ShiftBits)
  /// @param x position in surface pixels
  /// @param y position in surface pixels
  void FireMouseMove(std::int16_t button, std::int16_t shift, float x, float y);
  /// Delivers a double click: send it instead of the second press (the
  /// control raises MouseDown once more, then DblClick); the release follows as usual.
  void FireDblClick();
  /// Delivers a key going down.
  /// @param key_code the virtual-key code (gm::vk)
  /// @param shift the modifier keys held (ShiftBits)
  void FireKeyDown(std::int16_t key_code, std::int16_t shift);
  /// Delivers a key going up.
  /// @param key_code the virtual-key code (gm::vk)
  /// @param shift the modifier keys held (ShiftBits)
  void FireKeyUp(std::int16_t key_code, std::int16_t shift);
  /// Delivers a typed character.
  /// @param key_ascii the character's code
  void FireKeyPress(std::int16_t key_ascii);
  /// Delivers the loss of the keyboard focus (ends any mouse action).
  void FireLostFocus();

 private:
  friend class Gridmantle;
  explicit Surface(platform::Surface& surface) : s_(&surface) {}
  platform::Surface* s_;
};

}  // namespace gm
