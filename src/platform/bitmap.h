// A 32-bit pixel buffer. Pixels hold colours in the 0x00BBGGRR order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace gm::platform {

struct Bitmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<Color> pixels;  // row-major, width * height

  void Resize(std::int32_t w, std::int32_t h, Color fill = 0);
  Color At(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  Color& At(std::int32_t x, std::int32_t y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool Contains(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  // The part of `r` that lies on the bitmap; empty (left >= right or top >= bottom) when none.
  Rect Clip(Rect r) const {
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > width) r.right = width;
    if (r.bottom > height) r.bottom = height;
    return r;
  }
};

// A box of a bitmap (inclusive edges) in which every pixel row is one
// colour, rows differing as they may: what a repaint vouches for where it
// drew only fills that span the whole box, so a compare of two frames need
// read one pixel of each such row. Empty (right < left or bottom < top)
// when nothing is vouched for.
struct UniformRows {
  std::int32_t left = 0, top = 0, right = -1, bottom = -1;
  bool Empty() const { return right < left || bottom < top; }
};

// Sets n pixels from p on to one colour: clears and solid fills. Wide
// stores where the processor has them; a band that is being drawn is in the
// cache, so its clear is limited by the stores, not by memory.
void FillPixels(Color* p, std::size_t n, Color color);
// The same for the rows of a narrow box (a scroll bar's track): each row a
// few overlapping unaligned stores, without FillPixels' alignment steps.
void FillNarrowRows(Color* p, std::size_t stride, std::size_t n, std::size_t rows, Color color);
// Copies `rows` rows of n pixels from src to dst (rows apart by their
// strides; the two boxes do not overlap), a narrow box's rows (a check box)
// a few overlapping unaligned loads and stores each.
void CopyNarrowRows(Color* dst, std::size_t dst_stride, const Color* src, std::size_t src_stride, std::size_t n,
                    std::size_t rows);

// The picture made smaller (or kept) to width x height by averaging the
// area each new pixel covers: a real filter, for pictures drawn bigger than
// they are shown. Sizes above the source's are clamped to it: a picture is
// never blown up. An empty source or size gives an empty bitmap.
Bitmap FilterDown(const Bitmap& src, std::int32_t width, std::int32_t height);
// Mirrors the bitmap's columns in place, left for right.
void MirrorColumns(Bitmap& bmp);

// Writes the bitmap as an 8-bit RGB PNG. Returns false and fills *error on failure.
bool WritePng(const Bitmap& bmp, const std::string& path, std::string* error = nullptr);
// Decodes a PNG held in memory (any colour type; alpha is dropped).
bool DecodePng(const std::uint8_t* data, std::size_t size, Bitmap* out, std::string* error = nullptr);
bool ReadPngFile(const std::string& path, Bitmap* out, std::string* error = nullptr);

}  // namespace gm::platform
