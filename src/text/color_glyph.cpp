// Colour glyphs: conversion from FreeType's BGRA, separable resampling with
// integer weights (16.16, so that results do not depend on the order of
// floating-point sums), and premultiplied blending.
#include "text/color_glyph.h"

#include "platform/simd.h"

#include <algorithm>
#include <bit>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gm::platform {
namespace {

constexpr std::int64_t kOne = 1 << 16;  // weight of a whole source pixel

// The source pixels each target pixel takes along one axis, with their
// weights: target pixel i takes `count[i]` source pixels from `first[i]` on,
// whose weights follow one another in `w` from `at[i]` on.
struct Taps {
  std::vector<std::int32_t> first, count, at, w;
  std::size_t size() const { return first.size(); }
};

// Taps of every target pixel along one axis. The source's pixel 0 starts at
// `origin` (in source pixels from the pen or baseline); target pixel d
// covers [d, d + 1) in target pixels. Sets *start to the first target pixel.
Taps AxisTaps(std::int32_t origin, std::int32_t size, double scale, std::int32_t* start) {
  const double lo = origin * scale, hi = (static_cast<double>(origin) + size) * scale;
  const auto d0 = static_cast<std::int32_t>(std::floor(lo)), d1 = static_cast<std::int32_t>(std::ceil(hi));
  *start = d0;
  Taps taps;
  struct One {
    std::int32_t first = 0;
    std::vector<std::int32_t> w;
  } t;
  for (std::int32_t d = d0; d < d1; ++d) {
    t.first = 0;
    t.w.clear();
    if (scale <= 1) {
      // Source interval [a, b) of this target pixel, in source pixel indices.
      const double a = d / scale - origin, b = (d + 1) / scale - origin;
      const auto k0 = std::max<std::int32_t>(0, static_cast<std::int32_t>(std::floor(a)));
      const auto k1 = std::min<std::int32_t>(size, static_cast<std::int32_t>(std::ceil(b)));
      t.first = k0;
      for (std::int32_t k = k0; k < k1; ++k) {
        const double overlap = std::min<double>(k + 1, b) - std::max<double>(k, a);
        t.w.push_back(static_cast<std::int32_t>(std::lround(std::max(0.0, overlap) * scale * kOne)));
      }
    } else {
      // Centre of the target pixel among the source pixels' centres.
      const double c = (d + 0.5) / scale - origin - 0.5;
      const auto k0 = static_cast<std::int32_t>(std::floor(c));
      const auto f = static_cast<std::int32_t>(std::lround((c - k0) * kOne));
      // Past the outer centres the edge pixel holds (the picture does not
      // fade inside its own area).
      if (k0 < 0 || k0 + 1 >= size) {
        t.first = k0 < 0 ? 0 : size - 1;
        t.w.push_back(static_cast<std::int32_t>(kOne));
      } else {
        t.first = k0;
        t.w.push_back(static_cast<std::int32_t>(kOne - f));
        t.w.push_back(f);
      }
    }
    taps.first.push_back(t.first);
    taps.count.push_back(static_cast<std::int32_t>(t.w.size()));
    taps.at.push_back(static_cast<std::int32_t>(taps.w.size()));
    taps.w.insert(taps.w.end(), t.w.begin(), t.w.end());
  }
  return taps;
}

inline std::uint32_t Channel(std::uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }

// s + d * (255 - a) / 255 per channel, the division exact as
// (t + 1 + (t >> 8)) >> 8 with t = d * (255 - a) + 127.
inline Color Over(std::uint32_t p, Color q) {
  const std::uint32_t na = 255 - (p >> 24);
  std::uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const std::uint32_t t = Channel(q, k) * na + 127;
    out |= std::min<std::uint32_t>(255, Channel(p, k) + ((t + 1 + (t >> 8)) >> 8)) << (8 * k);
  }
  return out;
}

#if defined(__SSE2__)
// Over() for two pixels in 16-bit lanes (picture p, target d).
inline __m128i Over2(__m128i p16, __m128i d16) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, 0xFF), 0xFF);
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(_mm_set1_epi16(255), a)), _mm_set1_epi16(127));
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8)), 8);
}
#endif

}  // namespace

ColorGlyph ColorGlyphFromBgra(const std::uint8_t* buffer, std::int32_t pitch, std::int32_t width, std::int32_t rows,
                              std::int32_t left, std::int32_t top) {
  ColorGlyph g;
  g.left = left;
  g.top = top;
  if (!buffer || width <= 0 || rows <= 0) return g;
  g.width = width;
  g.rows = rows;
  g.pixels.resize(static_cast<std::size_t>(width) * rows);
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::uint8_t* row = pitch >= 0 ? buffer + static_cast<std::ptrdiff_t>(y) * pitch
                                         : buffer + static_cast<std::ptrdiff_t>(rows - 1 - y) * -pitch;
    std::uint32_t* out = g.pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::int32_t x = 0; x < width; ++x, row += 4) {
      const std::uint32_t a = row[3];
      // Premultiplied already; a channel above alpha would overflow the blend.
      const std::uint32_t b = row[0] < a ? row[0] : a, gg = row[1] < a ? row[1] : a, r = row[2] < a ? row[2] : a;
      out[x] = r | (gg << 8) | (b << 16) | (a << 24);
    }
  }
  return g;
}

ColorGlyph ScaleColorGlyph(const ColorGlyph& src, double scale) {
  if (!(scale > 0) || scale == 1 || src.width == 0 || src.rows == 0) return src;
  ColorGlyph out;
  std::int32_t x0 = 0, y0 = 0;
  const Taps cols = AxisTaps(src.left, src.width, scale, &x0);
  // Rows run downwards: the source's first row starts `top` above the baseline.
  const Taps rows = AxisTaps(-src.top, src.rows, scale, &y0);
  out.left = x0;
  out.top = -y0;
  out.width = static_cast<std::int32_t>(cols.size());
  out.rows = static_cast<std::int32_t>(rows.size());
  if (out.width == 0 || out.rows == 0) return out;
  // Across each source row first, in 16.16 (the pixels' bytes are R, G, B, A).
  static_assert(std::endian::native == std::endian::little, "pixels are read as bytes");
  const std::size_t mid_stride = static_cast<std::size_t>(out.width) * 4;
  std::vector<std::uint32_t> mid(static_cast<std::size_t>(src.rows) * mid_stride);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(src.pixels.data());
  const std::int32_t* cw = cols.w.data();
  for (std::int32_t y = 0; y < src.rows; ++y) {
    const std::uint8_t* s = bytes + static_cast<std::size_t>(y) * src.width * 4;
    std::uint32_t* m = mid.data() + static_cast<std::size_t>(y) * mid_stride;
    for (std::int32_t x = 0; x < out.width; ++x, m += 4) {
      const std::uint8_t* p = s + static_cast<std::size_t>(cols.first[x]) * 4;
      const std::int32_t* w = cw + cols.at[x];
      std::uint32_t r = 0, g = 0, b = 0, a = 0;
      for (std::int32_t k = 0, n = cols.count[x]; k < n; ++k, p += 4) {
        const auto wk = static_cast<std::uint32_t>(w[k]);
        r += p[0] * wk, g += p[1] * wk, b += p[2] * wk, a += p[3] * wk;
      }
      m[0] = r, m[1] = g, m[2] = b, m[3] = a;
    }
  }
  // Then down each column.
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.rows);
  const std::int32_t* rw = rows.w.data();
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 31;
  for (std::int32_t y = 0; y < out.rows; ++y) {
    const std::uint32_t* top = mid.data() + static_cast<std::size_t>(rows.first[y]) * mid_stride;
    const std::int32_t* w = rw + rows.at[y];
    const std::int32_t n = rows.count[y];
    std::uint32_t* o = out.pixels.data() + static_cast<std::size_t>(y) * out.width;
    for (std::int32_t x = 0; x < out.width; ++x) {
      const std::uint32_t* m = top + static_cast<std::size_t>(x) * 4;
      std::uint64_t r = 0, g = 0, b = 0, a = 0;
      for (std::int32_t k = 0; k < n; ++k, m += mid_stride) {
        const auto wk = static_cast<std::uint64_t>(w[k]);
        r += m[0] * wk, g += m[1] * wk, b += m[2] * wk, a += m[3] * wk;
      }
      auto byte = [](std::uint64_t v) {
        v = (v + kHalf) >> 32;
        return static_cast<std::uint32_t>(v < 255 ? v : 255);
      };
      const std::uint32_t va = byte(a);
      const std::uint32_t vr = std::min(byte(r), va), vg = std::min(byte(g), va), vb = std::min(byte(b), va);
      o[x] = vr | (vg << 8) | (vb << 16) | (va << 24);
    }
  }
  return out;
}

void BlendColorGlyph(Bitmap& target, const Rect& clip, const std::uint32_t* pixels, std::int32_t width,
                     std::int32_t rows, std::int64_t x, std::int64_t y) {
  const Rect c = target.Clip(clip);
  const std::int64_t x0 = std::max<std::int64_t>(x, c.left), x1 = std::min<std::int64_t>(x + width, c.right);
  const std::int64_t y0 = std::max<std::int64_t>(y, c.top), y1 = std::min<std::int64_t>(y + rows, c.bottom);
  if (x0 >= x1 || y0 >= y1) return;
  [[maybe_unused]] const bool sse2 = UseSse2();
  for (std::int64_t yy = y0; yy < y1; ++yy) {
    const std::uint32_t* s = pixels + static_cast<std::size_t>(yy - y) * width + (x0 - x);
    Color* d = &target.At(static_cast<std::int32_t>(x0), static_cast<std::int32_t>(yy));
    const std::int64_t n = x1 - x0;
    std::int64_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time; clear ones (the picture's margins) left alone.
    const __m128i zero = _mm_setzero_si128(), rgb = _mm_set1_epi32(0xFFFFFF);
    for (; sse2 && i + 4 <= n; i += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(p, 24), zero)) == 0xFFFF) continue;
      const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      const __m128i lo = Over2(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero));
      const __m128i hi = Over2(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero));
      const __m128i out = _mm_adds_epu8(_mm_packus_epi16(lo, hi), p);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_and_si128(out, rgb));
    }
#endif
    for (; i < n; ++i) {
      if (s[i] >> 24) d[i] = Over(s[i], d[i]);
    }
  }
}

}  // namespace gm::platform
