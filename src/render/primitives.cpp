// Drawing operations of the control. Each leaves the device context as it
// found it (background mode, brush, pen), except the text colour, which a
// text keeps for the next one.
#include "render/primitives.h"

#include <algorithm>

#include "platform/measure.h"

namespace gm::render {

using namespace gm::platform;

namespace {

// The text in its box, in the device context's mode and colour as they
// are. clip null: the box itself, after the vertical centring has moved it.
void DrawTextAsSet(HDC hdc, std::u16string_view text, std::int32_t left, std::int32_t top, std::int32_t width,
                   std::int32_t height, HAlign halign, VAlign valign, const Rect* clip, TextEnd end) {
  Rect r;
  SetRect(&r, left, top, left + width, top + height);
  std::uint32_t format = static_cast<std::uint32_t>(halign) | static_cast<std::uint32_t>(valign) |
                         static_cast<std::uint32_t>(end);
  const bool has_crlf = text.find(u"\r\n") != std::u16string_view::npos;
  if (!has_crlf) {
    // Only the pair \r\n makes a text multi-line; a lone \r or \n stays in a text drawn as a
    // single line.
    format |= DT_SINGLELINE;
  } else if (valign == VAlign::Center) {
    // Vertical centring works on single lines only: centre the block of
    // lines by moving the top, rounding down.
    const std::int32_t h = TextHeightU(hdc, text, false);
    const std::int32_t d = height - h;
    // Plain division would round a negative difference up: for a block 5 pixels taller than its
    // box, d is -5 and the top moves by -3, not -2. With d = 5 it moves down by 2.
    r.top += (d >= 0 ? d : d - 1) / 2;
  }
  DrawTextW(hdc, text.data(), static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF)), &r, format,
            clip != nullptr ? *clip : r);
}

void DrawTextIn(Surface& surface, std::u16string_view text, std::int32_t left, std::int32_t top, std::int32_t width,
                std::int32_t height, HAlign halign, VAlign valign, Color color, const Rect* clip, TextEnd end) {
  const HDC hdc = surface.hDC();
  const int previous_mode = SetBkMode(hdc, TRANSPARENT);
  // Read as signed, a colour with its top bit set is negative and is passed over. The comparison
  // spares a call when the colour is already in force.
  if (static_cast<std::int32_t>(color) >= 0 && color != GetTextColor(hdc)) SetTextColor(hdc, color);
  DrawTextAsSet(hdc, text, left, top, width, height, halign, valign, clip, end);
  if (previous_mode != 0) SetBkMode(hdc, previous_mode);
}

}  // namespace

void DrawTextBox(Surface& surface, std::u16string_view text, std::int32_t left, std::int32_t top,
                 std::int32_t width, std::int32_t height, HAlign halign, VAlign valign, Color color) {
  DrawTextIn(surface, text, left, top, width, height, halign, valign, color, nullptr, TextEnd::Cut);
}

void DrawTextBox(Surface& surface, std::u16string_view text, std::int32_t left, std::int32_t top,
                 std::int32_t width, std::int32_t height, HAlign halign, VAlign valign, Color color,
                 std::int32_t clip_top, std::int32_t clip_bottom, TextEnd end) {
  // The clip limits only what shows; the text is still laid out from the box's own top and height.
  Rect clip;
  SetRect(&clip, left, clip_top, left + width, clip_bottom);
  DrawTextIn(surface, text, left, top, width, height, halign, valign, color, &clip, end);
}

// hdc_ is declared before previous_mode_ and so initialised first, which the second initialiser
// relies on. Draw sets neither mode nor colour, so a text colour set on this device context by
// other code during the run's life also applies to the run's later texts.
TextRun::TextRun(Surface& surface, Color color)
    : hdc_(surface.hDC()), previous_mode_(SetBkMode(hdc_, TRANSPARENT)) {
  if (static_cast<std::int32_t>(color) >= 0 && color != GetTextColor(hdc_)) SetTextColor(hdc_, color);
}

TextRun::~TextRun() {
  if (previous_mode_ != 0) SetBkMode(hdc_, previous_mode_);
}

void TextRun::Draw(std::u16string_view text, std::int32_t left, std::int32_t top, std::int32_t width,
                   std::int32_t height, std::int32_t clip_top, std::int32_t clip_bottom, TextEnd end) {
  Rect clip;
  SetRect(&clip, left, clip_top, left + width, clip_bottom);
  DrawTextAsSet(hdc_, text, left, top, width, height, HAlign::Left, VAlign::Top, &clip, end);
}

void FillBox(Surface& surface, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Color color) {
  const HDC hdc = surface.hDC();
  Rect r;
  // Rect excludes its right and bottom edges, hence the + 1: corners (2, 3) and (2, 3) fill one
  // pixel. No pair of corners means an empty box, since they are sorted first: y1 = 0 with y2 = -1
  // fills two rows.
  SetRect(&r, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1);
  const HBRUSH brush = CreateSolidBrush(color);
  if (brush == 0) return;
  const HGDIOBJ previous = SelectObject(hdc, brush);
  FillRect(hdc, &r, brush);
  // The old brush goes back in before the delete, because a GDI object must not be deleted while
  // it is selected into a device context. DrawLine keeps the same order for its pen.
  if (previous != 0) SelectObject(hdc, previous);
  DeleteObject(brush);
}

void DrawLine(Surface& surface, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
              std::int32_t width, Color color) {
  const HDC hdc = surface.hDC();
  const HPEN pen = CreatePen(PS_SOLID, width, color);
  if (pen == 0) return;
  const HGDIOBJ previous = SelectObject(hdc, pen);
  MoveToEx(hdc, x1, y1, nullptr);
  LineTo(hdc, x2, y2);
  if (previous != 0) SelectObject(hdc, previous);
  DeleteObject(pen);
}

void DrawBorderRow(Surface& surface, std::int32_t y, std::int32_t x_end, Color border, Color back,
                   bool row_holds_back, std::int32_t thickness) {
  Bitmap& bmp = surface.Pixels();
  const auto n = static_cast<std::size_t>(std::min(x_end, bmp.width));
  const std::int32_t t = std::max(thickness, 1);
  if (n > 0) {
    // For y = 20 a thickness of 1 puts the border on row 19 and the back colour on row 20; a
    // thickness of 2 puts them on rows 17 to 18 and 19 to 20. Rows outside the bitmap are skipped
    // one at a time, so a line partly off the surface still draws the rest.
    for (std::int32_t r = y - 2 * t + 1; r <= y - t; ++r)
      if (r >= 0 && r < bmp.height) FillPixels(&bmp.At(0, r), n, ResolveColor(border));
    if (!row_holds_back)
      for (std::int32_t r = y - t + 1; r <= y; ++r)
        if (r >= 0 && r < bmp.height) FillPixels(&bmp.At(0, r), n, ResolveColor(back));
  }
  // The position moves even when no pixel was written, as it would after a line drawn wholly off
  // the surface.
  MoveToEx(surface.hDC(), x_end, y, nullptr);
}

void DrawBorderColumns(Surface& surface, std::span<const std::int32_t> xs, std::int32_t y0, std::int32_t y1,
                       Color border, Color back, std::int32_t thickness) {
  if (y0 >= y1 || xs.empty()) return;
  Bitmap& bmp = surface.Pixels();
  const Color b = ResolveColor(border), k = ResolveColor(back);
  const std::int32_t t = std::max(thickness, 1);
  for (std::int32_t y = std::max(y0, 0); y < std::min(y1, bmp.height); ++y) {
    Color* row = &bmp.At(0, y);
    // Within each pixel row the columns are written in the order of xs, so where two overlap the
    // later one wins, just as if whole lines were drawn in turn. With xs 9 and 10 at thickness 1,
    // pixel 9 first gets the back colour and then the border colour of the second line.
    for (const std::int32_t x : xs) {
      // A shortcut for the common thickness that must give the same pixels as the loop below: at t
      // = 1 that loop covers just x - 1 and x.
      if (t == 1) {
        if (x - 1 >= 0 && x - 1 < bmp.width) row[x - 1] = b;
        if (x >= 0 && x < bmp.width) row[x] = k;
        continue;
      }
      for (std::int32_t c = x - 2 * t + 1; c <= x; ++c)
        if (c >= 0 && c < bmp.width) row[c] = c <= x - t ? b : k;
    }
  }
  MoveToEx(surface.hDC(), xs.back(), y1, nullptr);
}

}  // namespace gm::render
