// TextWidthU / TextHeightU and ContrastColor. The measuring helpers run once
// per stored cell, so they stay allocation-free: the text is handed to
// DrawTextW as it is and the device context keeps its realised font.
#include "platform/measure.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi.h"

namespace gm::platform {
namespace {

Rect Measure(HDC hdc, std::u16string_view text, bool single_line) {
  const bool screen = hdc == 0;
  const HDC dc = screen ? GetDC(0) : hdc;
  Rect r;
  SetRect(&r, 0, 0, 0, 0);
  const std::uint32_t format = DT_CALCRECT | DT_NOPREFIX | (single_line ? DT_SINGLELINE : 0);
  const int length = static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF));
  DrawTextW(dc, text.data(), length, &r, format);
  if (screen) ReleaseDC(0, dc);
  return r;
}

}  // namespace

std::int32_t TextWidthU(HDC hdc, std::u16string_view text, bool single_line) {
  const Rect r = Measure(hdc, text, single_line);
  return r.right - r.left + 1;
}

std::int32_t TextHeightU(HDC hdc, std::u16string_view text, bool single_line) {
  const Rect r = Measure(hdc, text, single_line);
  return r.bottom - r.top + 1;
}

// Per channel: the midpoint of background and text, moved half-way round
// the colour wheel when it would be too close to the background to see.
Color ContrastColor(Color background, Color text) {
  const auto a32 = static_cast<std::int32_t>(background), b32 = static_cast<std::int32_t>(text);
  std::int32_t result = 0;
  std::int32_t scale = 1;
  for (int k = 0; k < 3; ++k, scale *= 256) {
    const std::int32_t a = (a32 / scale) & 0xFF;  // signed division truncates toward zero
    const std::int32_t b = (b32 / scale) & 0xFF;
    const std::int32_t sum = a + b;
    std::int32_t m = sum / 2;
    if ((sum & 1) != 0 && (m & 1) != 0) ++m;  // x.5 goes to the even neighbour
    if (std::abs(m - a) < 64) m = (m + 128) % 256;
    result += m * scale;
  }
  return static_cast<Color>(result);
}

}  // namespace gm::platform
