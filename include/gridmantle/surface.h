/// @file
/// The control's drawing surface as a host meets it: its pixels to show, the
/// input to deliver, the pointer shape and tooltip text it asks for.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "gridmantle/constants.h"

namespace gm {

namespace platform {
class Surface;
}
class ShownFrame;

/// A rectangle of a surface, in pixels from its top left.
struct SurfaceRect {
  std::int32_t x = 0;       ///< the left column
  std::int32_t y = 0;       ///< the top row
  std::int32_t width = 0;   ///< the number of columns
  std::int32_t height = 0;  ///< the number of rows
  /// @param other another rectangle
  /// @return true when both are the same rectangle
  bool operator==(const SurfaceRect& other) const = default;
};

/// The drawing surface `PicMain` of a control. The control draws the whole
/// surface on each repaint; after one that changed pixels it calls
/// Host::RequestRepaint with the rectangle that changed. The host shows the
/// pixels and delivers the user's input here, on its own thread. A Surface
/// belongs to its control and lives as long as it.
class Surface {
 public:
  Surface(const Surface&) = delete;             ///< not copyable
  Surface& operator=(const Surface&) = delete;  ///< not copyable

  /// @return the width in pixels (the control's extent, see Gridmantle::SetExtent)
  std::int32_t Width() const;
  /// @return the height in pixels
  std::int32_t Height() const;
  /// @return the first of Width() × Height() pixels, row after row from the
  ///         top, in Format(), as the last repaint left them; valid until
  ///         the next repaint or resize
  const std::uint32_t* Pixels() const;
  /// @return the format of Pixels(), the one given to Gridmantle::Create
  PixelFormat Format() const;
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
  /// Delivers one UTF-16 code unit of typed text, as the KeyPress event's
  /// KeyAscii carries it (its bits as an int16: from U+8000 on it reads
  /// negative). A host with whole characters uses FireCharacter or FireText.
  /// @param key_ascii the code unit, or a control character (8 Backspace, 13 Enter, 27 Esc, 1 to 26 Ctrl+A to Ctrl+Z)
  void FireKeyPress(std::int16_t key_ascii);
  /// Delivers one typed character, whole: one KeyPress for a character of
  /// the Basic Multilingual Plane, two (its surrogates, high first) for one
  /// beyond it. A surrogate on its own or a value past U+10FFFF is ignored.
  /// @param code_point the character (as GDK's gdk_keyval_to_unicode gives it)
  void FireCharacter(char32_t code_point);
  /// Delivers typed text as the platform hands it over (an input method's
  /// commit, Qt's QKeyEvent::text()): one KeyPress per UTF-16 code unit, in order.
  /// @param text the text
  void FireText(std::u16string_view text);
  /// The same as Gridmantle::UserControl_LostFocus, which is the call to
  /// use (with UserControl_GotFocus as its pair).
  void FireLostFocus();

 private:
  friend class Gridmantle;
  Surface(platform::Surface& surface, const ShownFrame& shown) : s_(&surface), shown_(&shown) {}
  platform::Surface* s_;
  const ShownFrame* shown_;
};

}  // namespace gm
