// Rows are compared whole (memcmp); only a row that differs is searched for
// its first and last changed pixel and copied, so an unchanged frame costs
// one read of both buffers and a scroll the band it moved.
#include "control/shown_frame.h"

#include <algorithm>
#include <cstring>

namespace gm {

namespace {
// 0x00BBGGRR to 0x00RRGGBB, the unused byte kept.
inline std::uint32_t SwapRedBlue(std::uint32_t p) {
  return (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
}
}  // namespace

std::optional<SurfaceRect> ShownFrame::Take(const platform::Bitmap& drawn) {
  const std::int32_t w = drawn.width, h = drawn.height;
  const auto n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const bool resized = w != width_ || h != height_;
  if (resized) {
    width_ = w;
    height_ = h;
    pixels_.assign(n, 0);
    row_.resize(static_cast<std::size_t>(w));
  }
  if (n == 0) return std::nullopt;
  const bool swap = format_ == PixelFormat::kXRGB8888;
  std::int32_t top = h, bottom = -1, left = w, right = -1;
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
      while (src[l] == dst[l]) ++l;
      while (src[r] == dst[r]) --r;
    }
    std::memcpy(dst, src, static_cast<std::size_t>(w) * 4);
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, l);
    right = std::max(right, r);
  }
  if (resized) return SurfaceRect{0, 0, w, h};
  if (bottom < 0) return std::nullopt;
  return SurfaceRect{left, top, right - left + 1, bottom - top + 1};
}

}  // namespace gm
