// The public text functions of gridmantle/text.h over the process's text
// engine, the one the control draws with (the fixed-metrics engine too).
// The host's pixels are copied into a bitmap and back around the drawing,
// since the engine draws into bitmaps of its own layout.
#include "gridmantle/text.h"

#include <algorithm>
#include <cstring>

#include "model/list_model.h"
#include "platform/bitmap.h"
#include "text/text_engine.h"

namespace gm {

namespace {
platform::RealFont* Realize(const FontAttrs& font) { return platform::CurrentTextEngine().Realize(font); }
}  // namespace

std::int32_t TextLineHeight(const FontAttrs& font) {
  platform::RealFont* f = Realize(font);
  return f ? f->Metrics().height : 0;
}

std::int32_t TextLineWidth(const FontAttrs& font, std::u16string_view line) {
  platform::RealFont* f = Realize(font);
  if (!f) return 0;
  return std::max(0, f->Advance(model::ListModel::SingleLineText(line)));
}

void DrawTextLine(const PixelView& target, std::int32_t x, std::int32_t top, const FontAttrs& font,
                  std::u16string_view line, Color color) {
  if (!target.pixels || target.width <= 0 || target.height <= 0 || target.pitch < target.width * 4) return;
  platform::RealFont* f = Realize(font);
  if (!f || line.empty()) return;
  // Only the rows the line can touch go through the bitmap.
  const std::int32_t y0 = std::max(top, 0);
  const auto y1 = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::int64_t{top} + f->Metrics().height, target.height));
  if (y0 >= y1) return;
  platform::Bitmap band;
  band.Resize(target.width, y1 - y0);
  auto row = [&target](std::int32_t y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(target.pixels) +
                                            static_cast<std::ptrdiff_t>(y) * target.pitch);
  };
  const std::size_t row_bytes = static_cast<std::size_t>(target.width) * 4;
  for (std::int32_t y = y0; y < y1; ++y) std::memcpy(&band.At(0, y - y0), row(y), row_bytes);
  f->Draw(band, platform::Rect{0, 0, band.width, band.height}, x, top - y0, model::ListModel::SingleLineText(line),
          color);
  for (std::int32_t y = y0; y < y1; ++y) std::memcpy(row(y), &band.At(0, y - y0), row_bytes);
}

void UseFixedMetrics(bool on) { platform::SetFixedMetrics(on); }

}  // namespace gm
