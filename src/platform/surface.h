// Pixel surfaces: a persistent 32-bit bitmap with a device context, a window
// handle and the input events a host delivers. PicMain is one; the four
// hidden picture surfaces holding the sprite pictures are others.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/bitmap.h"
#include "platform/font.h"
#include "platform/types.h"

namespace gm::platform {

class DeviceContext;

class Surface {
 public:
  Surface(std::int32_t width = 0, std::int32_t height = 0);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  // Size in pixels. Resize keeps what fits, fills the rest with BackColor,
  // and raises on.Resize when the size changed.
  std::int32_t Width() const { return bitmap_.width; }
  std::int32_t Height() const { return bitmap_.height; }
  double ScaleWidth() const { return bitmap_.width; }
  double ScaleHeight() const { return bitmap_.height; }
  void Resize(std::int32_t width, std::int32_t height);

  Bitmap& Pixels() { return bitmap_; }
  const Bitmap& Pixels() const { return bitmap_; }

  // Background colour with a clear; foreground colour is the text colour of
  // the device context.
  Color BackColor() const { return back_color_; }
  void SetBackColor(Color c) { back_color_ = c; }
  Color ForeColor() const;
  void SetForeColor(Color c);
  void Cls();
  // Cls of the pixel rows y0 .. y1 - 1 only (cut to the bitmap).
  void ClsRows(std::int32_t y0, std::int32_t y1);

  // The surface's own font: attributes set one by one; the device context
  // measures and draws in it.
  const FontAttrs& FontAttributes() const { return font_; }
  void SetFontName(std::u16string v);
  void SetFontSize(std::int64_t v);
  void SetFontBold(bool v);
  void SetFontItalic(bool v);
  void SetFontUnderline(bool v);
  void SetFontStrikethrough(bool v);
  void SetFontWeight(std::int16_t v);
  void SetFontCharset(std::int16_t v);
  std::uint64_t FontGeneration() const { return font_generation_; }
  // The counter itself, which lives as long as the surface.
  const std::uint64_t* FontGenerationCounter() const { return &font_generation_; }

  // The pixels per point of the surface, times 96 / 72: 1 at 96 pixels per
  // inch, 2 on a screen of twice that. The font's attributes keep their
  // points; the device context realises them at Size times this scale.
  double FontScale() const { return font_scale_; }
  void SetFontScale(double scale);
  // The font's attributes as the device context realises them.
  FontAttrs RealizedFontAttributes() const;

  // Height in points of a height in pixels (96 pixels per inch, times the
  // font scale).
  double PixelsToPoints(double pixels) const { return pixels * 72.0 / 96.0 / font_scale_; }

  // Settings a host platform keeps for a picture box; stored, read back.
  std::int16_t ScaleMode = 3;
  bool AutoRedraw = true;
  bool AutoSize = false;
  std::int16_t Appearance = 0;
  std::int16_t BorderStyle = 0;
  bool Visible = true;
  bool KeyPreview = false;
  // The pointer shape (0 default, 9 west-east sizing) and the tooltip text;
  // a change calls on.PointerChanged / on.ToolTipChanged.
  std::int16_t MousePointer() const { return mouse_pointer_; }
  void SetMousePointer(std::int16_t shape);
  const std::u16string& ToolTipText() const { return tooltip_; }
  void SetToolTipText(std::u16string text);

  HDC hDC() const { return hdc_; }
  HWND hWnd() const { return hwnd_; }
  DeviceContext& DC() { return *dc_; }

  // Input events, delivered by the host on the user-interface thread.
  struct Events {
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> MouseDown, MouseUp,
        MouseMove;
    std::function<void()> DblClick;
    std::function<void(std::int16_t key_code, std::int16_t shift)> KeyDown, KeyUp;
    std::function<void(std::int16_t key_ascii)> KeyPress;
    std::function<void()> LostFocus;
    std::function<void()> Resize;
    std::function<void(std::int16_t shape)> PointerChanged;
    std::function<void(const std::u16string& text)> ToolTipChanged;
  } on;

  // Helpers for a host delivering input: each calls the handler when set.
  void FireMouseDown(std::int16_t b, std::int16_t s, float x, float y) { if (on.MouseDown) on.MouseDown(b, s, x, y); }
  void FireMouseUp(std::int16_t b, std::int16_t s, float x, float y) { if (on.MouseUp) on.MouseUp(b, s, x, y); }
  void FireMouseMove(std::int16_t b, std::int16_t s, float x, float y) { if (on.MouseMove) on.MouseMove(b, s, x, y); }
  void FireDblClick() { if (on.DblClick) on.DblClick(); }
  void FireKeyDown(std::int16_t k, std::int16_t s) { if (on.KeyDown) on.KeyDown(k, s); }
  void FireKeyUp(std::int16_t k, std::int16_t s) { if (on.KeyUp) on.KeyUp(k, s); }
  void FireKeyPress(std::int16_t a) { if (on.KeyPress) on.KeyPress(a); }
  void FireLostFocus() { if (on.LostFocus) on.LostFocus(); }

  // A picture surface holds a decoded picture: its size becomes the picture's.
  void SetPicture(const Bitmap& picture);

 private:
  Bitmap bitmap_;
  std::int16_t mouse_pointer_ = 0;
  std::u16string tooltip_;
  Color back_color_ = 0;
  FontAttrs font_;
  std::uint64_t font_generation_ = 1;
  double font_scale_ = 1.0;
  HDC hdc_ = 0;
  HWND hwnd_ = 0;
  DeviceContext* dc_ = nullptr;  // owned through the handle table
};

}  // namespace gm::platform
