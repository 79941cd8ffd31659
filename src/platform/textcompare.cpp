// Case-insensitive comparison: both sides are case-folded with ICU's full
// case folding (ß matches "ss"; with the Turkic option for Turkish and
// Azerbaijani, I matches ı and İ matches i) and the folded texts are compared
// code unit by code unit.
//
// Folding is context-free, so it can be done per code point. A table covers
// the Basic Multilingual Plane: for each code unit the single unit it folds
// to, or kNeedsIcu when folding changes the length (ß, ŉ, İ, ...) or the unit
// is a surrogate. The matcher walks the text's raw units through the table
// and hands the text to u_strFoldCase at the first unit the table does not
// cover (rare). Searching first rules out, eight units at a time, the texts
// that are all ASCII without a unit that folds to the needle's first one.
#include "platform/textcompare.h"
#include "platform/simd.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

#include "platform/parallel.h"

namespace gm::platform {
namespace {

constexpr std::uint16_t kNeedsIcu = 0xD800;

using FoldTable = std::array<std::uint16_t, 0x10000>;

void FillTable(FoldTable& t, std::uint32_t from, std::uint32_t to, bool turkic) {
  const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
  for (std::uint32_t c = from; c < to; ++c) {
    if (c >= 0xD800 && c < 0xE000) { t[c] = kNeedsIcu; continue; }
    const UChar src = static_cast<UChar>(c);
    UChar dest[4];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(dest, 4, &src, 1, options, &err);
    t[c] = (U_SUCCESS(err) && n == 1) ? static_cast<std::uint16_t>(dest[0]) : kNeedsIcu;
  }
}

// 65536 calls into ICU take a few milliseconds, which the first search
// would wait for, so the table is filled on several threads at once, each
// taking the next small slice until none is left: on a busy machine a
// thread that starts late or is held up delays the table little.
std::unique_ptr<FoldTable> BuildTable(bool turkic) {
  auto t = std::make_unique<FoldTable>();
  constexpr std::uint32_t kSlice = 1024;
  std::atomic<std::uint32_t> next{0};
  RunParts(Workers(), [&](std::size_t) {
    for (std::uint32_t from; (from = next.fetch_add(kSlice, std::memory_order_relaxed)) < 0x10000;) {
      FillTable(*t, from, from + kSlice, turkic);
    }
  });
  return t;
}

const std::uint16_t* Table(bool turkic) {
  static const std::unique_ptr<FoldTable> plain = BuildTable(false);
  if (!turkic) return plain->data();
  static const std::unique_ptr<FoldTable> tr = BuildTable(true);
  return tr->data();
}

bool TurkicLanguage(const char* locale) {
  char lang[ULOC_LANG_CAPACITY] = {};
  UErrorCode err = U_ZERO_ERROR;
  uloc_getLanguage(locale, lang, sizeof lang, &err);
  return U_SUCCESS(err) && (std::strcmp(lang, "tr") == 0 || std::strcmp(lang, "az") == 0);
}

// -1: not decided yet (the process default locale is asked on first use).
std::atomic<int> g_turkic{-1};

bool Turkic() {
  int t = g_turkic.load(std::memory_order_relaxed);
  if (t < 0) {
    t = TurkicLanguage(uloc_getDefault()) ? 1 : 0;
    g_turkic.store(t, std::memory_order_relaxed);
  }
  return t == 1;
}

std::u16string IcuFold(std::u16string_view text, bool turkic) {
  const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
  const auto* src = reinterpret_cast<const UChar*>(text.data());
  const auto len = static_cast<int32_t>(text.size());
  std::u16string out(text.size() + 8, u'\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), src, len,
                            options, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<std::size_t>(n), u'\0');
    err = U_ZERO_ERROR;
    n = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), n, src, len, options, &err);
  }
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) return std::u16string(text);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Folds through the table into out; false when a unit needs ICU.
bool TableFold(const std::uint16_t* table, std::u16string_view text, char16_t* out) {
  std::uint16_t bad = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint16_t f = table[text[i]];
    bad |= static_cast<std::uint16_t>(f == kNeedsIcu);
    out[i] = static_cast<char16_t>(f);
  }
  return bad == 0;
}

std::u16string Fold(const std::uint16_t* table, std::u16string_view text, bool turkic) {
  std::u16string out(text.size(), u'\0');
  if (TableFold(table, text, out.data())) return out;
  return IcuFold(text, turkic);
}

bool FindIn(std::u16string_view hay, std::u16string_view needle) {
  if (needle.empty()) return true;
  if (needle.size() > hay.size()) return false;
  const char16_t first = needle[0];
  const std::size_t m = needle.size();
  const std::size_t last = hay.size() - m;
  for (std::size_t i = 0; i <= last; ++i) {
    if (hay[i] != first) continue;
    std::size_t j = 1;
    while (j < m && hay[i + j] == needle[j]) ++j;
    if (j == m) return true;
  }
  return false;
}

constexpr std::size_t kStackFold = 256;

// Calls f with the text folded by ICU, in a stack buffer when it fits.
template <class F>
bool WithIcuFold(std::u16string_view text, bool turkic, F f) {
  if (text.size() <= kStackFold) {
    char16_t buf[kStackFold];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(reinterpret_cast<UChar*>(buf), static_cast<int32_t>(kStackFold),
                                    reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                    turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT, &err);
    if (U_SUCCESS(err)) return f(std::u16string_view(buf, static_cast<std::size_t>(n)));
  }
  return f(IcuFold(text, turkic));
}

#if defined(__SSE2__)
// True when every unit of the text is ASCII and none of them is one of the
// ASCII units that fold to the needle's first unit: no match can start
// anywhere then. Texts of 4 to 16 units (most names; their lengths vary, so
// no branch on them) are read as four overlapping pieces of four units, the
// piece starts spread evenly; longer ones eight units at a time. Nothing
// outside the text is read. For n >= 4.
bool AsciiRulesOut(const std::uint16_t (*first)[8], const char16_t* p, std::size_t n) {
  const __m128i c1 = _mm_load_si128(reinterpret_cast<const __m128i*>(first[0]));
  const __m128i c2 = _mm_load_si128(reinterpret_cast<const __m128i*>(first[1]));
  const __m128i ascii_max = _mm_set1_epi16(0x7F);
  auto flagged = [&](__m128i v) {
    // Non-zero lanes: above ASCII (saturating subtraction) or a first unit.
    return _mm_or_si128(_mm_subs_epu16(v, ascii_max), _mm_or_si128(_mm_cmpeq_epi16(v, c1), _mm_cmpeq_epi16(v, c2)));
  };
  auto load4 = [](const char16_t* q) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)); };
  auto load8 = [](const char16_t* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); };
  __m128i acc;
  if (n <= 16) {
    // Pieces at 0, a, n-4-a, n-4 with a = (n-2)/3: no gap wider than four.
    static constexpr std::uint8_t kSecond[17] = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    const std::size_t a = kSecond[n], last = n - 4;
    acc = _mm_or_si128(flagged(_mm_unpacklo_epi64(load4(p), load4(p + a))),
                       flagged(_mm_unpacklo_epi64(load4(p + last - a), load4(p + last))));
  } else {
    acc = flagged(load8(p + n - 8));
    for (std::size_t i = 0; i + 8 < n; i += 8) acc = _mm_or_si128(acc, flagged(load8(p + i)));
  }
  return _mm_movemask_epi8(_mm_cmpeq_epi16(acc, _mm_setzero_si128())) == 0xFFFF;
}

// AsciiRulesOut for a text given a byte per unit, n >= 4: up to 16 bytes as
// four overlapping pieces of four, spread as there (no branch on the
// length), sixteen at a time beyond.
bool AsciiRulesOutBytes(const std::uint8_t (*first)[16], const unsigned char* p, std::size_t n) {
  const __m128i c1 = _mm_load_si128(reinterpret_cast<const __m128i*>(first[0]));
  const __m128i c2 = _mm_load_si128(reinterpret_cast<const __m128i*>(first[1]));
  const __m128i high = _mm_set1_epi8(static_cast<char>(0x80));
  auto flagged = [&](__m128i v) {
    return _mm_or_si128(_mm_and_si128(v, high), _mm_or_si128(_mm_cmpeq_epi8(v, c1), _mm_cmpeq_epi8(v, c2)));
  };
  if (n <= 16) {
    static constexpr std::uint8_t kSecond[17] = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    const std::size_t a = kSecond[n], last = n - 4;
    auto load4 = [&](std::size_t at) {
      std::int32_t w;
      std::memcpy(&w, p + at, 4);
      return w;
    };
    return _mm_movemask_epi8(flagged(_mm_set_epi32(load4(last), load4(last - a), load4(a), load4(0)))) == 0;
  }
  __m128i acc = flagged(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
  for (std::size_t i = 0; i + 16 < n; i += 16)
    acc = _mm_or_si128(acc, flagged(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))));
  return _mm_movemask_epi8(acc) == 0;
}
#endif

}  // namespace

void SetTextCompareLocale(std::string_view locale_id) {
  const std::string id(locale_id);
  g_turkic.store(TurkicLanguage(id.empty() ? uloc_getDefault() : id.c_str()) ? 1 : 0, std::memory_order_relaxed);
}

// Folding is per code point, so the fold of the text's head is the head of
// its fold; a code point of at most two units folds to one unit or more, so
// twice the folded needle's length of the text's units (a surrogate pair
// kept whole) holds at least as many folded units as the needle has.
bool NoCaseMatcher::StartsWith(std::u16string_view text) const {
  std::size_t take = std::min(text.size(), 2 * folded_.size());
  if (take > 0 && take < text.size() && text[take - 1] >= 0xD800 && text[take - 1] < 0xDC00) ++take;
  const std::u16string head = Fold(table_, text.substr(0, take), turkic_);
  return head.size() >= folded_.size() && std::u16string_view(head).substr(0, folded_.size()) == folded_;
}

NoCaseMatcher::NoCaseMatcher(std::u16string_view needle)
    : needle_(needle), turkic_(Turkic()) {
  table_ = Table(turkic_);
  folded_ = Fold(table_, needle_, turkic_);
  if (folded_.empty()) return;
  // The ASCII units a match can start at (or that need ICU, none so far);
  // the filter takes at most two, and the SSE2 level.
  std::uint16_t first[2] = {0xFFFF, 0xFFFF};
  int count = 0;
  ascii_filter_ = UseSse2();
  for (std::uint16_t u = 0; u < 0x80; ++u) {
    const std::uint16_t f = table_[u];
    if (f != kNeedsIcu && f != folded_[0]) continue;
    if (count == 2) ascii_filter_ = false;
    else first[count++] = u;
  }
  if (count == 1) first[1] = first[0];
  for (int k = 0; k < 8; ++k) first_ascii_[0][k] = first[0], first_ascii_[1][k] = first[1];
  for (int k = 0; k < 16; ++k) {
    first_byte_[0][k] = static_cast<std::uint8_t>(first[0]);
    first_byte_[1][k] = static_cast<std::uint8_t>(first[1]);
  }
}

template <class Unit>
int NoCaseMatcher::EqualIn(const Unit* p, std::size_t n) const {
  // While the table covers the text, unit i folds to unit i alone, so the
  // first difference decides.
  const std::size_t m = folded_.size(), k = std::min(n, m);
  for (std::size_t i = 0; i < k; ++i) {
    const std::uint16_t f = table_[p[i]];
    if (f == kNeedsIcu) return -1;
    if (f != folded_[i]) return 0;
  }
  if (n <= m) return n == m;  // shorter: covered throughout, so its fold is shorter too
  // Longer, and equal up to the needle's length: only a unit the table does
  // not cover can leave any doubt.
  for (std::size_t i = m; i < n; ++i) {
    if (table_[p[i]] == kNeedsIcu) return -1;
  }
  return 0;
}

// Folding is per code point, so a match found among units the table covers
// is a match of the whole text's fold; the first unit the table does not
// cover hands the text to ICU.
template <class Unit>
int NoCaseMatcher::ScanContainsIn(const Unit* p, std::size_t n) const {
  const std::uint16_t* t = table_;
  const std::size_t m = folded_.size();
  const std::uint16_t first = folded_[0];
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t f = t[p[i]];
    if (f == kNeedsIcu) return -1;
    if (f != first || n - i < m) continue;
    std::size_t j = 1;
    for (; j < m; ++j) {
      const std::uint16_t g = t[p[i + j]];
      if (g == kNeedsIcu) return -1;
      if (g != folded_[j]) break;
    }
    if (j == m) return 1;
  }
  return 0;
}

namespace {
// Calls f with a byte-per-unit text's units, on the stack when they fit.
template <class F>
bool Widened(const unsigned char* p, std::size_t n, F f) {
  if (n <= kStackFold) {
    char16_t units[kStackFold];
    for (std::size_t i = 0; i < n; ++i) units[i] = p[i];
    return f(std::u16string_view(units, n));
  }
  return f(std::u16string(p, p + n));
}
}  // namespace

bool NoCaseMatcher::EqualBytes(const unsigned char* text, std::size_t n) const {
  const int r = EqualIn(text, n);
  if (r >= 0) return r == 1;
  return Widened(text, n, [&](std::u16string_view u) { return IcuEqual(u); });
}

bool NoCaseMatcher::ContainsBytes(const unsigned char* text, std::size_t n) const {
  if (folded_.empty()) return true;
  if (n == 0) return false;
#if defined(__SSE2__)
  if (n >= 4 && ascii_filter_ && AsciiRulesOutBytes(first_byte_, text, n)) return false;
#endif
  const int r = ScanContainsIn(text, n);
  if (r >= 0) return r == 1;
  return Widened(text, n, [&](std::u16string_view u) { return IcuContains(u); });
}

bool NoCaseMatcher::Equal(std::u16string_view text) const {
  const int r = EqualIn(text.data(), text.size());
  return r >= 0 ? r == 1 : IcuEqual(text);
}

bool NoCaseMatcher::Contains(std::u16string_view text) const {
  if (folded_.empty()) return true;
  const std::size_t n = text.size();
  if (n < 4) {
    // Units 0, n-1 and n/2 are all of them: without one that folds to the
    // first unit or needs ICU, nothing can match.
    if (n == 0) return false;
    const char16_t* p = text.data();
    const std::uint16_t first = folded_[0];
    const std::uint16_t a = table_[p[0]], b = table_[p[n - 1]], c = table_[p[n >> 1]];
    if (((a == first) | (a == kNeedsIcu) | (b == first) | (b == kNeedsIcu) | (c == first) | (c == kNeedsIcu)) == 0) {
      return false;
    }
    return ScanContains(text);
  }
#if defined(__SSE2__)
  if (ascii_filter_ && AsciiRulesOut(first_ascii_, text.data(), n)) return false;
#endif
  return ScanContains(text);
}

bool NoCaseMatcher::ScanContains(std::u16string_view text) const {
  const int r = ScanContainsIn(text.data(), text.size());
  return r >= 0 ? r == 1 : IcuContains(text);
}

bool NoCaseMatcher::IcuContains(std::u16string_view text) const {
  return WithIcuFold(text, turkic_, [&](std::u16string_view f) { return FindIn(f, folded_); });
}

bool NoCaseMatcher::IcuEqual(std::u16string_view text) const {
  return WithIcuFold(text, turkic_, [&](std::u16string_view f) { return f == folded_; });
}

bool TextEqualNoCase(std::u16string_view a, std::u16string_view b) { return NoCaseMatcher(b).Equal(a); }

bool TextContainsNoCase(std::u16string_view haystack, std::u16string_view needle) {
  return NoCaseMatcher(needle).Contains(haystack);
}

}  // namespace gm::platform
