// The processor's vector level, decided once for the process, and the scans
// that several layers share. Every fast path asks Cpu() and keeps its plain
// sibling compiled beside it, so each level can be run and compared:
//
//   level    fast paths
//   avx2     pixel fills and copies (bitmap.cpp), the glyph blend and the
//            kept lines' copy (text_engine_ft_blend.cpp)
//   sse2     the glyph blend, colour glyphs, the cells' bound test
//            (cell_widths.cpp), case-folded comparison (textcompare.cpp),
//            the CSV reader's and writer's scans
//   scalar   all of them one unit at a time
//
// GRIDMANTLE_CPU=scalar|sse2|avx2 in the environment lowers the level (it
// never raises it above what the processor has); `gridmantle --version`
// prints the level in use. Code run before main (static initialisers) sees
// the scalar level, which gives the same results.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gm::platform {

enum class CpuLevel : std::uint8_t { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

namespace detail {
extern CpuLevel g_cpu_level;
}

// The level the fast paths use.
inline CpuLevel Cpu() { return detail::g_cpu_level; }
inline bool UseSse2() { return Cpu() >= CpuLevel::kSse2; }
inline bool UseAvx2() { return Cpu() >= CpuLevel::kAvx2; }

// What the processor has.
CpuLevel DetectedCpuLevel();
// "scalar", "sse2", "avx2"; and back (nullopt for another word).
std::string_view CpuLevelName(CpuLevel level);
std::optional<CpuLevel> ParseCpuLevel(std::string_view name);
// Sets the level in use, at most the detected one; what it is now. For
// tests that compare the levels in one process.
CpuLevel SetCpuLevel(CpuLevel level);

// The last `width` bytes of a range of n >= width bytes as one unaligned
// word: the load after the last whole step of a loop over n, overlapping
// the step before it, so a loop needs no tail of single units.
template <class Word>
inline Word LastWord(const void* p, std::size_t n) {
  Word w;
  std::memcpy(&w, static_cast<const char*>(p) + n - sizeof(Word), sizeof(Word));
  return w;
}

// Index of the first `c` in p[0, n), or n: eight units a step at the SSE2
// level. Lines and fields are short, so the tail is plain.
inline std::size_t FindUnit(const char16_t* p, std::size_t n, char16_t c) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (UseSse2()) {
    const __m128i needle = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, needle));
      if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == c) return i;
  }
  return n;
}

// Whether p[0, n) holds `a` or `b`.
inline bool HasEither(const char16_t* p, std::size_t n, char16_t a, char16_t b) {
  std::size_t i = 0;
#if defined(__SSE2__)
  if (UseSse2()) {
    const __m128i na = _mm_set1_epi16(static_cast<short>(a)), nb = _mm_set1_epi16(static_cast<short>(b));
    for (; i + 8 <= n; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, na), _mm_cmpeq_epi16(v, nb))) != 0) return true;
    }
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == a || p[i] == b) return true;
  }
  return false;
}

#if defined(__SSE2__)
// The bit-mask scan of eight units at p: bit 2k set where unit k equals one
// of `units` (the movemask of 16-bit compares, its odd bits cleared), so
// that a loop can walk the hits with ctz.
template <class... Units>
inline unsigned MatchBits8(const char16_t* p, Units... units) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi16(v, _mm_set1_epi16(static_cast<short>(units))))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits)) & 0x5555u;
}
#endif

}  // namespace gm::platform
