// Device contexts and the 2D drawing calls, under the classic platform names
// and flags the control is written against. Handles are 32-bit and unique per
// process; HDC 0 names the screen's device context (default font, no pixels).
#pragma once
#include <cstdint>
#include <functional>

#include "platform/types.h"

namespace gm::platform {

class Surface;
class RealFont;

inline constexpr std::uint32_t DT_LEFT = 0x0, DT_TOP = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
                               DT_SINGLELINE = 0x20, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
                               DT_END_ELLIPSIS = 0x8000;
// Ours, beside DT_END_ELLIPSIS: a single line too wide for its rectangle
// keeps its start and its end, with "…" in between (platform/elide.h).
inline constexpr std::uint32_t DT_MIDDLE_ELLIPSIS = 0x01000000;
inline constexpr int TRANSPARENT = 1, OPAQUE = 2;
inline constexpr int PS_SOLID = 0;
inline constexpr int COLORONCOLOR = 3;
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;
inline constexpr int GWL_WNDPROC = -4;

// The surface a device context draws on and its drawing state. The screen's
// device context has no surface: it only measures.
class DeviceContext {
 public:
  explicit DeviceContext(Surface* surface) : surface_(surface) {}
  Surface* surface() const { return surface_; }
  int bk_mode = OPAQUE;
  Color text_color = 0;
  HBRUSH brush = 0;
  HPEN pen = 0;
  Point position;
  int stretch_mode = COLORONCOLOR;
  bool text_on_plain = false;  // SetTextOnPlain
  // The realised font of the surface's font (the default font for the
  // screen), cached until the surface's font generation or the process's text
  // engine changes.
  RealFont* CurrentFont();
 private:
  Surface* surface_;
  RealFont* font_ = nullptr;
  std::uint64_t font_generation_ = 0;
  std::uint64_t font_epoch_ = 0;
};

// A colour as pixels hold it: a system colour (top bit set) becomes the
// platform's colour for that index; any other value loses its top byte.
Color ResolveColor(Color color);

DeviceContext* LookupDC(HDC hdc);  // nullptr for an unknown handle; 0 gives the screen

HDC GetDC(HWND hwnd);  // 0 gives the screen's device context
int ReleaseDC(HWND hwnd, HDC hdc);

// Measures (DT_CALCRECT: sets right/bottom of *rect from left/top) or draws.
// With DT_SINGLELINE and DT_END_ELLIPSIS or DT_MIDDLE_ELLIPSIS, a line too
// wide for the rectangle is drawn shortened to end in "…" (measuring is
// not affected).
// Returns the height of the text, 0 on failure.
int DrawTextW(HDC hdc, const char16_t* text, int length, Rect* rect, std::uint32_t format);
// As DrawTextW, laid out in *rect but drawn only inside `clip` (clipped to the
// surface) instead of inside *rect: room for the marks and tails of a
// fallback face that reach past the main face's line.
int DrawTextW(HDC hdc, const char16_t* text, int length, Rect* rect, std::uint32_t format, const Rect& clip);
bool SetRect(Rect* rect, int left, int top, int right, int bottom);
int SetBkMode(HDC hdc, int mode);  // returns the previous mode, 0 on failure
// While on, the caller vouches, for every single-line text drawn in the
// transparent mode, that the pixels under its clip all hold the colour of
// the clip's top-left pixel wherever the text's pixels are still to show
// after the caller's later drawing (RealFont::DrawOnPlain). Returns the
// previous setting (false on failure).
bool SetTextOnPlain(HDC hdc, bool on);
Color GetTextColor(HDC hdc);
Color SetTextColor(HDC hdc, Color color);  // returns the previous colour

HBRUSH CreateSolidBrush(Color color);
HPEN CreatePen(int style, int width, Color color);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);  // returns the previous object of that kind
bool DeleteObject(HGDIOBJ object);
int FillRect(HDC hdc, const Rect* rect, HBRUSH brush);
bool MoveToEx(HDC hdc, int x, int y, Point* previous);
bool LineTo(HDC hdc, int x, int y);
int SetStretchBltMode(HDC hdc, int mode);
bool StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int swidth,
                int sheight, std::uint32_t rop);

// Window procedures. A procedure is a 32-bit value, as the control stores it;
// RegisterWndProc turns a callable into one. Every surface's window starts
// with a default procedure that handles nothing and returns 0.
using WndProc = std::function<std::int32_t(HWND, std::uint32_t msg, std::int32_t wparam, std::int32_t lparam)>;
std::int32_t RegisterWndProc(WndProc proc);
void UnregisterWndProc(std::int32_t proc);
std::int32_t GetWindowLongA(HWND hwnd, int index);
std::int32_t SetWindowLongA(HWND hwnd, int index, std::int32_t value);  // returns the previous value
std::int32_t CallWindowProcA(std::int32_t proc, HWND hwnd, std::uint32_t msg, std::int32_t wparam,
                             std::int32_t lparam);
// Sends a message to a window through its current procedure.
std::int32_t SendMessageA(HWND hwnd, std::uint32_t msg, std::int32_t wparam, std::int32_t lparam);

}  // namespace gm::platform
