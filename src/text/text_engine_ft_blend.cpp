// Glyph coverage blended into the target in the text colour, and the
// underline and strikethrough bands. Blit clips the glyph's bitmap to the
// target's clip and hands the rows to the widest blend the level allows
// (platform/simd.h: AVX2, else SSE2, else one pixel at a time); all three
// give the same pixels (tests/text/cpu_levels_test.cpp). With AVX2, a glyph drawn onto a plain background keeps its tint
// (its blend onto that background, made once), and eight pixels that still
// hold the background are copied from it. A colour glyph (emoji) is blended
// in its own colours instead, premultiplied (color_glyph.h). The copy of a
// kept line (text_engine_ft_layout.cpp) is here too.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GM_AVX2_BLEND 1
#else
#define GM_AVX2_BLEND 0
#endif
#include <cstring>

#include "platform/simd.h"
#include "text/color_glyph.h"
#include "text/text_engine_ft_internal.h"

namespace gm::platform::ft {

namespace {

// Coverage of a glyph's rows blended into the target in one colour: each
// channel becomes (d * (255 - a) + s * a + 127) / 255, the division done
// exactly as (t + 1 + (t >> 8)) >> 8, which holds for every t a channel can
// reach. a = 0 and a = 255 give the destination and the colour themselves,
// so no pixel needs a branch, and a row's last pixels can go with a full
// vector whose coverage past the row's end is 0 (those pixels stay as they
// are) as long as the vector still lies inside the bitmap.
struct BlendJob {
  Color* dst;               // first pixel of the first row
  std::size_t dst_stride;   // pixels per bitmap row
  const std::uint8_t* src;  // its coverage
  std::size_t src_stride;
  std::int32_t n, rows;     // pixels per row, rows
  Color color;
  const Color* end;         // end of the bitmap's pixels
};

// The pixels of one row from i on, one at a time, red and blue side by side.
inline void BlendScalar(Color* dst, const std::uint8_t* src, std::int32_t i, std::int32_t n, Color color) {
  const std::uint32_t s_rb = color & 0xFF00FF, s_g = (color >> 8) & 0xFF;
  for (; i < n; ++i) {
    const std::uint32_t a = src[i], na = 255 - a, d = dst[i];
    std::uint32_t rb = (d & 0xFF00FF) * na + s_rb * a + 0x007F007F;
    std::uint32_t gg = ((d >> 8) & 0xFF) * na + s_g * a + 0x7F;
    rb = ((rb + 0x00010001 + ((rb >> 8) & 0x00FF00FF)) >> 8) & 0x00FF00FF;
    gg = ((gg + 1 + (gg >> 8)) >> 8) & 0xFF;
    dst[i] = rb | (gg << 8);
  }
}

// `want` (4 or 8) coverage bytes of a row from i as one word, zeros past n.
// Reading past the row is safe: the glyph's padding follows its last row.
template <int kWant>
inline std::uint64_t CoverageWord(const std::uint8_t* src, std::int32_t i, std::int32_t n) {
  std::uint64_t a = 0;
  std::memcpy(&a, src + i, kWant);
  const std::int32_t left = n - i;
  if (left < kWant) a &= (std::uint64_t{1} << (8 * left)) - 1;
  return a;
}

#if defined(__SSE2__)
inline __m128i Blend2(__m128i d16, __m128i a16, __m128i s16) {  // two pixels in 16-bit lanes
  const __m128i k255 = _mm_set1_epi16(255), k127 = _mm_set1_epi16(127), one = _mm_set1_epi16(1);
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(k255, a16)), _mm_mullo_epi16(s16, a16));
  t = _mm_add_epi16(t, k127);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, one), _mm_srli_epi16(t, 8)), 8);
}
#endif

// Four pixels at a time (at the scalar level, one).
void BlendSse2(const BlendJob& j) {
  Color* dst = j.dst;
  const std::uint8_t* src = j.src;
  [[maybe_unused]] const bool sse2 = UseSse2();
  for (std::int32_t r = 0; r < j.rows; ++r, dst += j.dst_stride, src += j.src_stride) {
    std::int32_t i = 0;
#if defined(__SSE2__)
    if (sse2) {
      const __m128i zero = _mm_setzero_si128();
      const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(j.color)), zero);
      const std::int32_t vector_end = dst + j.n + 3 < j.end ? j.n + 3 : j.n;
      for (; i < vector_end - 3; i += 4) {
        const auto a4 = static_cast<std::uint32_t>(CoverageWord<4>(src, i, j.n));
        if (a4 == 0) continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a4)), zero);  // a0 a1 a2 a3
        a = _mm_unpacklo_epi16(a, a);                                                     // a0 a0 a1 a1 ...
        const __m128i lo = Blend2(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a), s16);
        const __m128i hi = Blend2(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a), s16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
      }
    }
#endif
    BlendScalar(dst, src, i, j.n, j.color);
  }
}

#if GM_AVX2_BLEND
__attribute__((target("avx2"), always_inline)) inline __m256i Blend8(__m256i d16, __m256i a16, __m256i s16) {
  const __m256i k255 = _mm256_set1_epi16(255), k127 = _mm256_set1_epi16(127), one = _mm256_set1_epi16(1);
  __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(k255, a16)), _mm256_mullo_epi16(s16, a16));
  t = _mm256_add_epi16(t, k127);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, one), _mm256_srli_epi16(t, 8)), 8);
}

// Eight target pixels d blended with the text colour s16 (16 bits a
// channel) by their eight coverage bytes a8.
__attribute__((target("avx2"), always_inline)) inline __m256i BlendEight(__m256i d, std::uint64_t a8, __m256i s16) {
  const __m256i zero = _mm256_setzero_si256();
  const __m128i w = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(a8)), _mm_setzero_si128());
  // Per 128-bit lane as the byte unpacks pair the pixels: 0 1 2 3 | 4 5 6 7.
  const __m256i a = _mm256_set_m128i(_mm_unpackhi_epi16(w, w), _mm_unpacklo_epi16(w, w));
  const __m256i lo = Blend8(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi32(a, a), s16);
  const __m256i hi = Blend8(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi32(a, a), s16);
  return _mm256_packus_epi16(lo, hi);
}

// Eight pixels at a time: most glyph rows in one step.
__attribute__((target("avx2"))) void BlendAvx2(const BlendJob& j) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i s16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(j.color)), zero);
  Color* dst = j.dst;
  const std::uint8_t* src = j.src;
  for (std::int32_t r = 0; r < j.rows; ++r, dst += j.dst_stride, src += j.src_stride) {
    std::int32_t i = 0;
    const std::int32_t vector_end = dst + j.n + 7 < j.end ? j.n + 7 : j.n;
    for (; i < vector_end - 7; i += 8) {
      const std::uint64_t a8 = CoverageWord<8>(src, i, j.n);
      if (a8 == 0) continue;
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), BlendEight(d, a8, s16));
    }
    BlendScalar(dst, src, i, j.n, j.color);
  }
}

// As BlendAvx2, except that eight pixels which all still hold `back` take
// the glyph's tint for that background (`tint`, rows `tint_stride` apart,
// its first pixel matching the job's first): the blend's own result for
// them, made once, so they are copied instead of computed.
__attribute__((target("avx2"))) void BlendAvx2Tinted(const BlendJob& j, const Color* tint, std::size_t tint_stride,
                                                     Color back) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i s16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(j.color)), zero);
  const __m256i backs = _mm256_set1_epi32(static_cast<int>(back));
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  Color* dst = j.dst;
  const std::uint8_t* src = j.src;
  for (std::int32_t r = 0; r < j.rows; ++r, dst += j.dst_stride, src += j.src_stride, tint += tint_stride) {
    std::int32_t i = 0;
    const std::int32_t vector_end = dst + j.n + 7 < j.end ? j.n + 7 : j.n;
    for (; i < vector_end - 7; i += 8) {
      const std::uint64_t a8 = CoverageWord<8>(src, i, j.n);
      if (a8 == 0) continue;
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
      const __m256i live = _mm256_cmpgt_epi32(_mm256_set1_epi32(j.n - i), lane);  // lanes inside the row
      const __m256i plain = _mm256_cmpeq_epi32(d, backs);
      if (_mm256_testc_si256(plain, live)) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tint + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_blendv_epi8(d, p, live));
        continue;
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), BlendEight(d, a8, s16));
    }
    BlendScalar(dst, src, i, j.n, j.color);
  }
}

// Whether the target under a glyph's box looks like one background: its
// corners agree. Only decides whether a tint is worth making.
bool PlainCorners(const Bitmap& t, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  const Color back = t.At(x0, y0);
  return t.At(x1 - 1, y0) == back && t.At(x0, y1 - 1) == back && t.At(x1 - 1, y1 - 1) == back;
}
#endif

}  // namespace

void FtFont::Blit(Bitmap& t, const Rect& c, Face& face, std::uint32_t glyph, std::int64_t gx, std::int64_t baseline,
                  Color color) {
  GlyphBitmap& g = face.Glyph(glyph);
  if (g.width == 0 || g.rows == 0) return;
  const std::int64_t left = gx + g.left, top = baseline - g.top;
  const Rect tc = t.Clip(c);
  const std::int32_t x0 = ClampI32(std::max<std::int64_t>(left, tc.left));
  const std::int32_t x1 = ClampI32(std::min<std::int64_t>(left + g.width, tc.right));
  const std::int32_t y0 = ClampI32(std::max<std::int64_t>(top, tc.top));
  const std::int32_t y1 = ClampI32(std::min<std::int64_t>(top + g.rows, tc.bottom));
  if (x0 >= x1 || y0 >= y1) return;
  if (ink_ != nullptr) {
    ink_->left = std::min(ink_->left, x0);
    ink_->top = std::min(ink_->top, y0);
    ink_->right = std::max(ink_->right, x1);
    ink_->bottom = std::max(ink_->bottom, y1);
  }
  if (g.color) {  // its own colours, whatever the text's
    BlendColorGlyph(t, c, face.ColorPixels(g), g.width, g.rows, left, top);
    return;
  }
  const std::uint8_t* cov = face.Coverage(g);
  BlendJob job;
  job.dst = &t.At(x0, y0);
  job.dst_stride = static_cast<std::size_t>(t.width);
  job.src = cov + static_cast<std::size_t>(y0 - top) * g.width + (x0 - left);
  job.src_stride = static_cast<std::size_t>(g.width);
  job.n = x1 - x0;
  job.rows = y1 - y0;
  job.color = color & 0xFFFFFF;
  job.end = t.pixels.data() + t.pixels.size();
#if GM_AVX2_BLEND
  if (UseAvx2()) {
    // Text on a plain background: the tint of that background, made the
    // first time by the very blend it stands for.
    const Color back = *job.dst;
    const Color* tint = face.FindTint(g, job.color, back);
    if (!tint && PlainCorners(t, x0, y0, x1, y1)) {
      Color* made = face.NewTint(g, job.color, back);
      const std::size_t area = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.rows);
      BlendAvx2(BlendJob{made, static_cast<std::size_t>(g.width), cov, static_cast<std::size_t>(g.width), g.width,
                         g.rows, job.color, made + area + Face::kTintPad});
      tint = made;
    }
    if (tint) {
      BlendAvx2Tinted(job, tint + static_cast<std::size_t>(y0 - top) * g.width + (x0 - left), g.width, back);
    } else {
      BlendAvx2(job);
    }
    return;
  }
#endif
  BlendSse2(job);
}

namespace {

#if GM_AVX2_BLEND
__attribute__((target("avx2"))) std::int32_t CopyRowsAvx2(Color* dst, std::size_t stride, const Color* src,
                                                          std::size_t w, std::int32_t rows, Color back) {
  const __m256i backs = _mm256_set1_epi32(static_cast<int>(back));
  for (std::int32_t r = 0; r < rows; ++r, dst += stride, src += w) {
    std::size_t i = 0;
    __m256i differ = _mm256_setzero_si256();
    for (; i + 8 <= w; i += 8)
      differ = _mm256_or_si256(differ, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i)), backs));
    Color rest = 0;
    for (; i < w; ++i) rest |= dst[i] ^ back;
    if (rest != 0 || !_mm256_testz_si256(differ, differ)) return r;
    for (i = 0; i + 8 <= w; i += 8)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
    for (; i < w; ++i) dst[i] = src[i];
  }
  return rows;
}
#endif

}  // namespace

// Rows of a kept line are short (a cell's text): the bitmap's copy of
// narrow rows, eight pixels a step, rather than a library copy a row.
void CopyRows(Color* dst, std::size_t stride, const Color* src, std::size_t w, std::int32_t rows) {
  if (rows > 0) CopyNarrowRows(dst, stride, src, w, w, static_cast<std::size_t>(rows));
}

std::int32_t CopyRowsWhilePlain(Color* dst, std::size_t stride, const Color* src, std::size_t w, std::int32_t rows,
                                Color back) {
#if GM_AVX2_BLEND
  if (UseAvx2()) return CopyRowsAvx2(dst, stride, src, w, rows, back);
#endif
  for (std::int32_t r = 0; r < rows; ++r, dst += stride, src += w) {
    Color differ = 0;
    for (std::size_t i = 0; i < w; ++i) differ |= dst[i] ^ back;
    if (differ != 0) return r;
    std::memcpy(dst, src, w * sizeof(Color));
  }
  return rows;
}

void Band(Bitmap& t, const Rect& c, std::int64_t x0, std::int64_t x1, std::int64_t y, std::int32_t thick,
          Color color) {
  const std::int64_t y0 = std::max<std::int64_t>(y, c.top);
  const std::int64_t y1 = std::min<std::int64_t>(y + thick, c.bottom);
  x0 = std::max<std::int64_t>(x0, c.left);
  x1 = std::min<std::int64_t>(x1, c.right);
  for (std::int64_t yy = y0; yy < y1; ++yy) {
    for (std::int64_t xx = x0; xx < x1; ++xx) {
      t.At(static_cast<std::int32_t>(xx), static_cast<std::int32_t>(yy)) = color & 0xFFFFFF;
    }
  }
}

void FtFont::Lines(Bitmap& t, const Rect& c, std::int64_t x, std::int32_t top, std::int64_t width, Color color) {
  if (underline_) Band(t, c, x, x + width, std::int64_t{top} + metrics_.underline_y, metrics_.underline_thickness, color);
  if (strike_) Band(t, c, x, x + width, std::int64_t{top} + metrics_.strike_y, metrics_.strike_thickness, color);
}

}  // namespace gm::platform::ft
