// Case-insensitive comparison: both sides are case-folded with ICU's full
// case folding (ß matches "ss"; with the Turkic option for Turkish and
// Azerbaijani, I matches ı and İ matches i) and the folded texts are compared
// code unit by code unit.
//
// Folding is context-free, so it can be done per code point. A table covers
// the Basic Multilingual Plane: for each code unit the single unit it folds
// to, or kNeedsIcu when folding changes the length (ß, ŉ, İ, ...) or the unit
// is a surrogate. Texts made only of table-covered units (nearly all) fold
// through the table into a stack buffer; the rest go through u_strFoldCase.
#include "platform/textcompare.h"

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <array>
#include <atomic>
#include <cstring>
#include <memory>

namespace gm::platform {
namespace {

constexpr std::uint16_t kNeedsIcu = 0xD800;

using FoldTable = std::array<std::uint16_t, 0x10000>;

std::unique_ptr<FoldTable> BuildTable(bool turkic) {
  auto t = std::make_unique<FoldTable>();
  const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
  for (std::uint32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) { (*t)[c] = kNeedsIcu; continue; }
    const UChar src = static_cast<UChar>(c);
    UChar dest[4];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(dest, 4, &src, 1, options, &err);
    (*t)[c] = (U_SUCCESS(err) && n == 1) ? static_cast<std::uint16_t>(dest[0]) : kNeedsIcu;
  }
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

}  // namespace

void SetTextCompareLocale(std::string_view locale_id) {
  const std::string id(locale_id);
  g_turkic.store(TurkicLanguage(id.empty() ? uloc_getDefault() : id.c_str()) ? 1 : 0, std::memory_order_relaxed);
}

NoCaseMatcher::NoCaseMatcher(std::u16string_view needle)
    : needle_(needle), turkic_(Turkic()) {
  table_ = Table(turkic_);
  folded_ = Fold(table_, needle_, turkic_);
}

bool NoCaseMatcher::Equal(std::u16string_view text) const {
  // Through the table, unit by unit, as long as the table covers the text.
  if (text.size() == folded_.size()) {
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
      const std::uint16_t f = table_[text[i]];
      if (f == kNeedsIcu) break;
      if (f != folded_[i]) return false;
    }
    if (i == text.size()) return true;
  } else {
    // A different length can still match when folding expands; only a text
    // with a unit the table does not cover can do that.
    bool covered = true;
    for (char16_t c : text) {
      if (table_[c] == kNeedsIcu) { covered = false; break; }
    }
    if (covered) return false;
  }
  return IcuFold(text, turkic_) == folded_;
}

bool NoCaseMatcher::Contains(std::u16string_view text) const {
  if (folded_.empty()) return true;
  if (text.size() <= kStackFold) {
    char16_t buf[kStackFold];
    if (TableFold(table_, text, buf)) return FindIn(std::u16string_view(buf, text.size()), folded_);
  }
  return FindIn(Fold(table_, text, turkic_), folded_);
}

bool TextEqualNoCase(std::u16string_view a, std::u16string_view b) { return NoCaseMatcher(b).Equal(a); }

bool TextContainsNoCase(std::u16string_view haystack, std::u16string_view needle) {
  return NoCaseMatcher(needle).Contains(haystack);
}

}  // namespace gm::platform
