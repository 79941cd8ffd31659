// Pixel surfaces. Each owns a device context and a window handle for its
// whole life; every font change bumps a generation so the device context
// knows when to realise the font again.
#include "platform/surface.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi.h"
#include "platform/gdi_internal.h"

namespace gm::platform {

// Implements the surface's state changes around one bitmap that drawing, clearing and picture
// loading share. Pointer, tooltip and size setters compare with the stored value first, store the
// new one, then call the host's handler, so a handler reads the new state and an unchanged value
// stays silent. Font setters call no handler; they only advance the counter.
Surface::Surface(std::int32_t width, std::int32_t height) {
  hdc_ = detail::CreateSurfaceDC(this, &dc_);
  hwnd_ = detail::CreateSurfaceWindow(this);
  bitmap_.Resize(std::max(width, 0), std::max(height, 0), ResolveColor(back_color_));
}

Surface::~Surface() {
  // This body runs before the members are destroyed, so the bitmap and font still exist while both
  // handles are released.
  detail::DestroySurfaceWindow(hwnd_);
  detail::DestroySurfaceDC(hdc_);
}

void Surface::SetMousePointer(std::int16_t shape) {
  if (shape == mouse_pointer_) return;
  mouse_pointer_ = shape;
  if (on.PointerChanged) on.PointerChanged(shape);
}

void Surface::SetToolTipText(std::u16string text) {
  if (text == tooltip_) return;
  tooltip_ = std::move(text);
  // Passes the member, since text has been moved from.
  if (on.ToolTipChanged) on.ToolTipChanged(tooltip_);
}

void Surface::Resize(std::int32_t width, std::int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  // Compares after clamping, so -5 on a zero-width surface counts as no change.
  if (width == bitmap_.width && height == bitmap_.height) return;
  bitmap_.Resize(width, height, ResolveColor(back_color_));
  if (on.Resize) on.Resize();
}

Color Surface::ForeColor() const { return dc_ ? dc_->text_color : 0; }
void Surface::SetForeColor(Color c) {
  if (dc_) dc_->text_color = c;
}

void Surface::Cls() { FillPixels(bitmap_.pixels.data(), bitmap_.pixels.size(), ResolveColor(back_color_)); }

void Surface::ClsRows(std::int32_t y0, std::int32_t y1) {
  // y1 is exclusive: with height 100, rows -5 to 10 clear rows 0 to 9.
  y0 = std::max(y0, 0);
  y1 = std::min(y1, bitmap_.height);
  if (y0 >= y1) return;
  const auto w = static_cast<std::size_t>(bitmap_.width);
  FillPixels(bitmap_.pixels.data() + w * static_cast<std::size_t>(y0), w * static_cast<std::size_t>(y1 - y0),
             ResolveColor(back_color_));
}

void Surface::SetFontName(std::u16string v) { font_.Name = std::move(v); ++font_generation_; }
void Surface::SetFontSize(std::int64_t v) { font_.Size = v; ++font_generation_; }
// Bold and Weight are linked as on the font object.
void Surface::SetFontBold(bool v) {
  font_.Bold = v;
  // Overwrites any finer weight: 600 followed by SetFontBold(true) becomes 700.
  font_.Weight = v ? 700 : 400;
  ++font_generation_;
}
void Surface::SetFontItalic(bool v) { font_.Italic = v; ++font_generation_; }
void Surface::SetFontUnderline(bool v) { font_.Underline = v; ++font_generation_; }
void Surface::SetFontStrikethrough(bool v) { font_.Strikethrough = v; ++font_generation_; }
void Surface::SetFontWeight(std::int16_t v) {
  font_.Weight = v;
  // Keeps the exact weight and derives only the flag: 549 is not bold, 550 is.
  font_.Bold = v >= 550;
  ++font_generation_;
}
void Surface::SetFontCharset(std::int16_t v) { font_.Charset = v; ++font_generation_; }
void Surface::SetFontScale(double scale) {
  if (scale == font_scale_) return;
  font_scale_ = scale;
  ++font_generation_;
}
FontAttrs Surface::RealizedFontAttributes() const {
  FontAttrs a = font_;
  // Scales a copy, so repeated calls don't compound: Size 90000 at scale 2 gives 180000 while
  // font_ keeps 90000.
  if (font_scale_ != 1.0) a.Size = std::llround(static_cast<double>(a.Size) * font_scale_);
  return a;
}

void Surface::SetPicture(const Bitmap& picture) {
  // Must be computed before the assignment, which overwrites the old size.
  const bool resized = picture.width != bitmap_.width || picture.height != bitmap_.height;
  bitmap_ = picture;
  if (resized && on.Resize) on.Resize();
}

}  // namespace gm::platform
