// Rows are compared whole (memcmp); only a row that differs is searched for
// its first and last changed pixel. In XBGR8888 nothing is copied (the
// frame shown and the spare trade places before each repaint); in XRGB8888
// each row is converted and only its changed span copied.
#include "control/shown_frame.h"

#include <algorithm>
#include <cstring>

namespace gm {

namespace {
// The first and the last pixel where two rows of w pixels differ (they do
// somewhere): blocks of 16 compared at once from each end, then the pixels
// of the block that differs.
constexpr std::int32_t kBlock = 16;
std::int32_t FirstDifference(const std::uint32_t* a, const std::uint32_t* b, std::int32_t w) {
  std::int32_t x = 0;
  while (x + kBlock <= w && std::memcmp(a + x, b + x, kBlock * 4) == 0) x += kBlock;
  while (a[x] == b[x]) ++x;
  return x;
}
std::int32_t LastDifference(const std::uint32_t* a, const std::uint32_t* b, std::int32_t w) {
  std::int32_t end = w;
  while (end - kBlock >= 0 && std::memcmp(a + end - kBlock, b + end - kBlock, kBlock * 4) == 0) end -= kBlock;
  std::int32_t x = end - 1;
  while (a[x] == b[x]) --x;
  return x;
}

// 0x00BBGGRR to 0x00RRGGBB, the unused byte kept.
inline std::uint32_t SwapRedBlue(std::uint32_t p) {
  return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}
}  // namespace

std::optional<SurfaceRect> ChangedRectangle(const std::uint32_t* now, const std::uint32_t* before, std::int32_t w,
                                            std::int32_t h) {
  if (w <= 0 || h <= 0) return std::nullopt;
  const auto row_bytes = static_cast<std::size_t>(w) * 4;
  auto at = [w](const std::uint32_t* p, std::int32_t y) { return p + static_cast<std::size_t>(y) * w; };
  auto differs = [&](std::int32_t y) { return std::memcmp(at(now, y), at(before, y), row_bytes) != 0; };
  std::int32_t top = 0;
  while (top < h && !differs(top)) ++top;
  if (top == h) return std::nullopt;
  std::int32_t bottom = h - 1;
  while (bottom > top && !differs(bottom)) --bottom;
  std::int32_t left = FirstDifference(at(now, top), at(before, top), w);
  std::int32_t right = LastDifference(at(now, top), at(before, top), w);
  // A row between can only widen the span, so only what lies outside it is read.
  for (std::int32_t y = top + 1; y <= bottom && (left > 0 || right < w - 1); ++y) {
    const std::uint32_t* a = at(now, y);
    const std::uint32_t* b = at(before, y);
    if (left > 0 && std::memcmp(a, b, static_cast<std::size_t>(left) * 4) != 0) left = FirstDifference(a, b, left);
    const std::int32_t from = right + 1, n = w - from;
    if (n > 0 && std::memcmp(a + from, b + from, static_cast<std::size_t>(n) * 4) != 0)
      right = from + LastDifference(a + from, b + from, n);
  }
  return SurfaceRect{left, top, right - left + 1, bottom - top + 1};
}

void ShownFrame::BeforeRepaint(platform::Bitmap& canvas, bool draws_all) {
  if (format_ != PixelFormat::kXBGR8888 || canvas.width != width_ || canvas.height != height_ ||
      pixels_.size() != canvas.pixels.size())
    return;
  if (draws_all) pixels_.swap(canvas.pixels);
  else pixels_ = canvas.pixels;
  traded_ = true;
}

std::optional<SurfaceRect> ShownFrame::Take(const platform::Bitmap& drawn) {
  const std::int32_t w = drawn.width, h = drawn.height;
  const auto n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const bool traded = traded_;
  traded_ = false;
  const bool resized = w != width_ || h != height_ || (format_ == PixelFormat::kXBGR8888 && !traded);
  if (resized) {
    width_ = w;
    height_ = h;
    pixels_.assign(n, 0);
    row_.resize(static_cast<std::size_t>(w));
  }
  if (n == 0) return std::nullopt;
  const bool swap = format_ == PixelFormat::kXRGB8888;
  if (!resized && !swap) return ChangedRectangle(drawn.pixels.data(), pixels_.data(), w, h);
  std::int32_t top = h, bottom = -1, left = w, right = -1;
  if (!resized || swap) {
    for (std::int32_t y = 0; y < h; ++y) {
      const std::uint32_t* src = drawn.pixels.data() + static_cast<std::size_t>(y) * w;
      std::uint32_t* dst = pixels_.data() + static_cast<std::size_t>(y) * w;
      if (swap) {
        for (std::int32_t x = 0; x < w; ++x) row_[x] = SwapRedBlue(src[x]);
        src = row_.data();
      }
      if (!resized && std::memcmp(src, dst, static_cast<std::size_t>(w) * 4) == 0) continue;
      std::int32_t l = 0, r = w - 1;
      if (!resized) {
        l = FirstDifference(src, dst, w);
        r = LastDifference(src, dst, w);
      }
      if (swap) std::memcpy(dst + l, src + l, static_cast<std::size_t>(r - l + 1) * 4);
      top = std::min(top, y);
      bottom = y;
      left = std::min(left, l);
      right = std::max(right, r);
    }
  }
  if (resized) return SurfaceRect{0, 0, w, h};
  if (bottom < 0) return std::nullopt;
  return SurfaceRect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace gm
