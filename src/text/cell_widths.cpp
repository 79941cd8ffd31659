// CellWidths: the cases Widen and Width do not settle inline (see the header).
#include "text/cell_widths.h"

#include "platform/simd.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gm::platform {

std::u16string OneLineText(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
      out.push_back(u' ');
      ++i;
    } else if (c == u'\r' || c == u'\n') {
      out.push_back(u' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::int32_t CellWidths::FlatWidth(const std::uint16_t* flat, std::u16string_view text, std::int32_t padding) {
  if (text.size() > kMaxLineUnits) return -1;
  const std::int32_t advance = FlatTableAdvance(flat, text);
  if (advance < 0 || advance > 0x7FFFFFFE - padding) return -1;
  return OneLineWidth(advance) + padding;
}

void CellWidths::Reload() {
  if (!generation_known_) {
    generation_ = source_.FontGeneration();
    generation_known_ = true;
  }
  font_ = source_.LineFont();
  flat_ = font_ ? font_->FlatAdvances() : nullptr;
  // The table stands in for the line-break test only where it marks CR and
  // LF (a line break must not be summed as a glyph).
  if (flat_ != nullptr && !(flat_[u'\r'] & flat_[u'\n'] & RealFont::kFlatMarked)) flat_ = nullptr;
  bound_known_ = false;
  if (generation_ != nullptr) {
    seen_generation_ = *generation_;
    seen_epoch_ = TextEngineEpoch();
  }
}

std::int32_t CellWidths::MeasuredWidth(std::u16string_view text) {
  std::u16string one_line;
  if (HasLineBreak(text)) one_line = OneLineText(text), text = one_line;
  if (font_ != nullptr && text.size() <= kMaxLineUnits)
    return OneLineWidth(font_->Advance(text.empty() ? std::u16string_view(u"", 0) : text));
  return source_.MeasureLine(text);
}

bool CellWidths::CannotWiden(std::u16string_view text, std::int32_t width) {
  if (!bound_known_) {
    // Asked only now: finding it loads every printable ASCII glyph.
    bound_ = font_ ? font_->WidestUnit() : RealFont::UnitBound{};
    bound_known_ = true;
  }
  // The widest the text can be is its length at the widest unit, plus one.
  if (bound_.advance < 0 || std::int64_t(text.size()) * bound_.advance + 1 > width) return false;
  const char16_t lo_unit = bound_.lo, hi_unit = bound_.hi;
  const char16_t* p = text.data();
  const std::size_t n = text.size();
#if defined(__SSE2__)
  if (UseSse2()) {
  // (u - lo) as unsigned is at most hi - lo exactly for the units in range.
  // Eight units a load; the last load overlaps the one before, and four to
  // seven units take two overlapping loads of four.
  const __m128i lo = _mm_set1_epi16(static_cast<short>(lo_unit)),
                span = _mm_set1_epi16(static_cast<short>(hi_unit - lo_unit));
  auto in_range = [&](__m128i v) {
    v = _mm_subs_epu16(_mm_sub_epi16(v, lo), span);
    return _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128())) == 0xFFFF;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (!in_range(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) return false;
    }
    return in_range(LastWord<__m128i>(p, n * sizeof(char16_t)));
  }
  if (n >= 4) {
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    b = LastWord<std::uint64_t>(p, n * sizeof(char16_t));
    return in_range(_mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a)));
  }
  }
#endif
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] < lo_unit || p[i] > hi_unit) return false;
  }
  return true;
}

std::shared_ptr<const LineSnapshot> CellWidths::Snapshot() {
  RealFont* font = source_.LineFont();
  return font ? font->Snapshot() : nullptr;
}

std::uint64_t CellWidths::SnapshotVersion() {
  RealFont* font = source_.LineFont();
  return font ? font->SnapshotVersion() : 0;
}


}  // namespace gm::platform
