// Rows are compared whole (memcmp); only a row that differs is searched for
// its first and last changed pixel. In XBGR8888 nothing is copied (the
// frame shown and the spare trade places before each repaint); in XRGB8888
// each row is converted and only its changed span copied.
#include "control/shown_frame.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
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

namespace {
// Two rows compared, with a run [ul, ur] in which each is one colour (none
// when ul > ur): there one pixel tells for all of the run.
struct RowPair {
  const std::uint32_t* a;
  const std::uint32_t* b;
  std::int32_t ul = INT32_MAX, ur = INT32_MAX - 1;

  bool Same(std::int32_t from, std::int32_t to) const {
    return to <= from || std::memcmp(a + from, b + from, static_cast<std::size_t>(to - from) * 4) == 0;
  }
  // [from, m1) and [m2, to) are read; [m1, m2) is the run.
  void Split(std::int32_t from, std::int32_t to, std::int32_t& m1, std::int32_t& m2) const {
    m1 = std::min(to, std::max(from, ul));
    m2 = std::max(m1, std::min(to, ur + 1));
  }
  // The first and the last pixel of [from, to) that differ; -1 for none.
  std::int32_t First(std::int32_t from, std::int32_t to) const {
    std::int32_t m1, m2;
    Split(from, to, m1, m2);
    if (!Same(from, m1)) return from + FirstDifference(a + from, b + from, m1 - from);
    if (m1 < m2 && a[m1] != b[m1]) return m1;
    if (!Same(m2, to)) return m2 + FirstDifference(a + m2, b + m2, to - m2);
    return -1;
  }
  std::int32_t Last(std::int32_t from, std::int32_t to) const {
    std::int32_t m1, m2;
    Split(from, to, m1, m2);
    if (!Same(m2, to)) return m2 + LastDifference(a + m2, b + m2, to - m2);
    if (m1 < m2 && a[m1] != b[m1]) return m2 - 1;
    if (!Same(from, m1)) return from + LastDifference(a + from, b + from, m1 - from);
    return -1;
  }
};

std::optional<SurfaceRect> Changed(const std::uint32_t* now, const std::uint32_t* before, std::int32_t w,
                                   std::int32_t h, platform::UniformRows same) {
  same.left = std::max(same.left, 0);
  same.top = std::max(same.top, 0);
  same.right = std::min(same.right, w - 1);
  same.bottom = std::min(same.bottom, h - 1);
  auto row = [&](std::int32_t y) {
    RowPair r{now + static_cast<std::size_t>(y) * w, before + static_cast<std::size_t>(y) * w};
    if (!same.Empty() && y >= same.top && y <= same.bottom) {
      r.ul = same.left;
      r.ur = same.right;
    }
    return r;
  };
  std::int32_t top = 0, left = -1;
  while (top < h && (left = row(top).First(0, w)) < 0) ++top;
  if (top == h) return std::nullopt;
  std::int32_t bottom = h - 1;
  while (bottom > top && row(bottom).First(0, w) < 0) --bottom;
  std::int32_t right = row(top).Last(left, w);
  // A row between can only widen the span, so only what lies outside it is read.
  for (std::int32_t y = top + 1; y <= bottom && (left > 0 || right < w - 1); ++y) {
    const RowPair r = row(y);
    if (left > 0) {
      const std::int32_t l = r.First(0, left);
      if (l >= 0) left = l;
    }
    if (right < w - 1) {
      const std::int32_t x = r.Last(right + 1, w);
      if (x >= 0) right = x;
    }
  }
  return SurfaceRect{left, top, right - left + 1, bottom - top + 1};
}
}  // namespace

std::optional<SurfaceRect> ChangedRectangle(const std::uint32_t* now, const std::uint32_t* before, std::int32_t w,
                                            std::int32_t h, platform::UniformRows same) {
  if (w <= 0 || h <= 0) return std::nullopt;
  const std::optional<SurfaceRect> changed = Changed(now, before, w, h, same);
#ifndef NDEBUG
  // A box the repaint vouched for wrongly shows here, in every test that repaints.
  if (!same.Empty()) {
    const std::optional<SurfaceRect> read_all = Changed(now, before, w, h, platform::UniformRows{});
    if (read_all.has_value() != changed.has_value() ||
        (changed && (changed->x != read_all->x || changed->y != read_all->y || changed->width != read_all->width ||
                     changed->height != read_all->height)))
      std::abort();
  }
#endif
  return changed;
}

void ShownFrame::BeforeRepaint(platform::Bitmap& canvas, bool draws_all) {
  if (format_ != PixelFormat::kXBGR8888 || canvas.width != width_ || canvas.height != height_ ||
      pixels_.size() != canvas.pixels.size())
    return;
  if (draws_all) pixels_.swap(canvas.pixels);
  else pixels_ = canvas.pixels;
  traded_ = true;
}

std::optional<SurfaceRect> ShownFrame::Take(const platform::Bitmap& drawn, platform::UniformRows uniform) {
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
  // What both frames vouch for: the frame shown's box and the new one's.
  platform::UniformRows both = uniform_;
  uniform_ = uniform;
  both.left = std::max(both.left, uniform.left);
  both.top = std::max(both.top, uniform.top);
  both.right = std::min(both.right, uniform.right);
  both.bottom = std::min(both.bottom, uniform.bottom);
  if (!resized && !swap) return ChangedRectangle(drawn.pixels.data(), pixels_.data(), w, h, both);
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
