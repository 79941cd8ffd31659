/// @file
/// Named numbers a host passes to the control or gets from it: virtual-key
/// codes, mouse buttons, shift bits, pointer shapes, the surface's pixel
/// format and the wheel message of WheelWindowProc.
#pragma once
#include <cstdint>

namespace gm {

/// Virtual-key codes, the `KeyCode` of Surface::FireKeyDown and of the key events.
namespace vk {
inline constexpr std::int16_t kBack = 8;        ///< Backspace
inline constexpr std::int16_t kTab = 9;         ///< Tab
inline constexpr std::int16_t kReturn = 13;     ///< Enter
inline constexpr std::int16_t kShift = 16;      ///< either Shift key
inline constexpr std::int16_t kControl = 17;    ///< either Ctrl key
inline constexpr std::int16_t kMenu = 18;       ///< either Alt key
inline constexpr std::int16_t kPause = 19;      ///< Pause
inline constexpr std::int16_t kCapital = 20;    ///< Caps Lock
inline constexpr std::int16_t kEscape = 27;     ///< Esc
inline constexpr std::int16_t kSpace = 32;      ///< the space bar
inline constexpr std::int16_t kPageUp = 33;     ///< Page Up: scrolls up by a page
inline constexpr std::int16_t kPageDown = 34;   ///< Page Down: scrolls down by a page
inline constexpr std::int16_t kEnd = 35;        ///< End: scrolls to the last row
inline constexpr std::int16_t kHome = 36;       ///< Home: scrolls to the first row
inline constexpr std::int16_t kLeft = 37;       ///< left arrow: scrolls left
inline constexpr std::int16_t kUp = 38;         ///< up arrow: scrolls up by a row
inline constexpr std::int16_t kRight = 39;      ///< right arrow: scrolls right
inline constexpr std::int16_t kDown = 40;       ///< down arrow: scrolls down by a row
inline constexpr std::int16_t kInsert = 45;     ///< Insert
inline constexpr std::int16_t kDelete = 46;     ///< Delete
inline constexpr std::int16_t kDigit0 = 48;     ///< the key 0; 1 to 9 follow (49 to 57)
inline constexpr std::int16_t kLetterA = 65;    ///< the key A; B to Z follow (66 to 90)
inline constexpr std::int16_t kNumpad0 = 96;    ///< keypad 0; keypad 1 to 9 follow (97 to 105)
inline constexpr std::int16_t kMultiply = 106;  ///< keypad *
inline constexpr std::int16_t kAdd = 107;       ///< keypad +
inline constexpr std::int16_t kSubtract = 109;  ///< keypad -
inline constexpr std::int16_t kDecimal = 110;   ///< keypad .
inline constexpr std::int16_t kDivide = 111;    ///< keypad /
inline constexpr std::int16_t kF1 = 112;        ///< F1; F2 to F24 follow (113 to 135)
/// @param c a letter, 'A' to 'Z' or 'a' to 'z'
/// @return the code of its key
constexpr std::int16_t Letter(char c) {
  return static_cast<std::int16_t>(kLetterA + ((c >= 'a') ? c - 'a' : c - 'A'));
}
/// @param d a digit, 0 to 9
/// @return the code of its key
constexpr std::int16_t Digit(int d) { return static_cast<std::int16_t>(kDigit0 + d); }
/// @param n the function key's number, 1 to 24
/// @return the code of the key
constexpr std::int16_t Function(int n) { return static_cast<std::int16_t>(kF1 + n - 1); }
}  // namespace vk

/// Mouse buttons, the `Button` bit set of the mouse input and events.
enum MouseButton : std::int16_t {
  kButtonPrimary = 1,    ///< the primary (left) button
  kButtonSecondary = 2,  ///< the secondary (right) button
  kButtonMiddle = 4,     ///< the middle button
};

/// Modifier keys, the `Shift` bit set of the key and mouse input and events.
enum ShiftBits : std::int16_t {
  kShiftMask = 1,  ///< a Shift key is held
  kCtrlMask = 2,   ///< a Ctrl key is held
  kAltMask = 4,    ///< an Alt key is held
};

/// The pointer shapes the surface asks for (Surface::MousePointer, Host::PointerChanged).
enum PointerShape : std::int16_t {
  kPointerDefault = 0,  ///< the window's usual arrow
  kPointerSizeWE = 9,   ///< a west-east sizing arrow, over a column border
};

/// The pixel formats a surface can have, chosen by the host when it creates
/// the control (Gridmantle::Create).
enum class PixelFormat : std::uint8_t {
  /// 32 bits per pixel, one std::uint32_t each as 0x00BBGGRR: red in the low
  /// byte, the top byte unused (SDL_PIXELFORMAT_XBGR8888; in memory on a
  /// little-endian machine the bytes R, G, B, X). The control draws in it.
  kXBGR8888,
  /// 32 bits per pixel, one std::uint32_t each as 0x00RRGGBB: blue in the
  /// low byte, the top byte unused; what cairo's CAIRO_FORMAT_RGB24, Qt's
  /// QImage::Format_RGB32 and SDL_PIXELFORMAT_XRGB8888 take as they are.
  /// The control keeps the shown pixels in it, swapping only rows that changed.
  kXRGB8888,
};
/// The default format of a surface's pixels.
inline constexpr PixelFormat kSurfacePixelFormat = PixelFormat::kXBGR8888;

/// The wheel message WheelWindowProc acts on: `wParam`'s high word is the
/// distance (a multiple of kWheelDelta, positive away from the user), its
/// low word the keys and buttons held (the control scrolls only when none are).
inline constexpr std::int32_t kWmMouseWheel = 0x020A;
/// One notch of the wheel.
inline constexpr std::int32_t kWheelDelta = 120;
/// @param notches the wheel's turn, positive away from the user
/// @return the wParam of kWmMouseWheel for that turn with nothing held
constexpr std::int32_t WheelParam(std::int32_t notches) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(notches * kWheelDelta) << 16);
}

}  // namespace gm
