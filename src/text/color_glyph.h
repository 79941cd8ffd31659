// Colour glyph pictures (emoji): FreeType's BGRA bitmaps taken in,
// scaled from a face's fixed strike to the font's pixel size with a proper
// filter, and blended into a surface. Pixels are premultiplied and kept in
// the surface's channel order with alpha on top: 0xAABBGGRR.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/types.h"

namespace gm::platform {

struct ColorGlyph {
  std::int32_t left = 0, top = 0;  // top-left pixel: right of the pen, up from the baseline
  std::int32_t width = 0, rows = 0;
  std::vector<std::uint32_t> pixels;  // rows * width, premultiplied 0xAABBGGRR
};

// FreeType's FT_PIXEL_MODE_BGRA rows (premultiplied bytes B, G, R, A; a
// negative pitch means bottom-up) as a picture with its origin.
ColorGlyph ColorGlyphFromBgra(const std::uint8_t* buffer, std::int32_t pitch, std::int32_t width, std::int32_t rows,
                              std::int32_t left, std::int32_t top);

// The picture scaled by `scale` (> 0) about the pen and baseline, on the
// target's whole-pixel grid: shrinking gives each pixel the area average of
// the source it covers (a box filter, so no detail is skipped); growing
// mixes the two nearest source pixels on each axis (bilinear). Outside the
// source is transparent. A scale of 1 gives the picture itself.
ColorGlyph ScaleColorGlyph(const ColorGlyph& src, double scale);

// Blends `rows` rows of `width` premultiplied pixels with their top-left at
// (x, y) into the target, only inside `clip`: each channel becomes
// s + d * (255 - a) / 255, rounded.
void BlendColorGlyph(Bitmap& target, const Rect& clip, const std::uint32_t* pixels, std::int32_t width,
                     std::int32_t rows, std::int64_t x, std::int64_t y);

}  // namespace gm::platform
