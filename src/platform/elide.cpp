// Ellipsis: which clusters of a line stay. Candidates grow by whole
// grapheme clusters (ICU's character breaks) and each is measured as the
// line it would draw, shaped and in visual order, so a right-to-left or
// mixed text is cut at its logical end wherever that lies on the screen.
// The count that fits is found by doubling and then halving, so a long
// line costs a few measures of what shows, never one per cluster.
#include "platform/elide.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>

#include <vector>

#include "text/text_engine.h"

namespace gm::platform {

namespace {

constexpr char16_t kEllipsis = u'\u2026';
constexpr char16_t kZwj = u'\u200D';

// Cluster starts, 0 first and line.size() last; every code point its own
// cluster when ICU cannot tell.
std::vector<std::uint32_t> ClusterStarts(std::u16string_view line) {
  // One iterator a thread, opened once: opening one is far dearer than a line.
  struct Iterator {
    UBreakIterator* it = nullptr;
    ~Iterator() {
      if (it) ubrk_close(it);
    }
  };
  thread_local Iterator cached;
  std::vector<std::uint32_t> out;
  UErrorCode err = U_ZERO_ERROR;
  if (!cached.it) cached.it = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
  if (U_SUCCESS(err) && cached.it) {
    ubrk_setText(cached.it, reinterpret_cast<const UChar*>(line.data()), static_cast<std::int32_t>(line.size()), &err);
    if (U_SUCCESS(err)) {
      for (std::int32_t b = ubrk_first(cached.it); b != UBRK_DONE; b = ubrk_next(cached.it))
        out.push_back(static_cast<std::uint32_t>(b));
    }
    // Not left pointing at the line, which may go away.
    UErrorCode ignored = U_ZERO_ERROR;
    ubrk_setText(cached.it, nullptr, 0, &ignored);
  }
  if (out.empty()) {
    for (std::uint32_t i = 0; i < line.size(); ++i) {
      if (i > 0 && line[i] >= 0xDC00 && line[i] < 0xE000 && line[i - 1] >= 0xD800 && line[i - 1] < 0xDC00) continue;
      out.push_back(i);
    }
  }
  if (out.empty() || out.front() != 0) out.insert(out.begin(), 0);
  if (out.back() != line.size()) out.push_back(static_cast<std::uint32_t>(line.size()));
  return out;
}

char32_t CodePointAt(std::u16string_view s, std::size_t i) {
  const char16_t u = s[i];
  if (u >= 0xD800 && u < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
    return 0x10000 + ((char32_t{u} - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  return u;
}

std::int32_t Joining(char32_t c) { return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_JOINING_TYPE); }

// The last letter before `at` that is not a mark joins forward, and the
// first from `at` on joins back: cut there, both would lose their joins.
bool JoinsAcross(std::u16string_view s, std::size_t at) {
  std::int32_t before = U_JT_NON_JOINING, after = U_JT_NON_JOINING;
  for (std::size_t i = at; i-- > 0;) {
    if (s[i] >= 0xDC00 && s[i] < 0xE000 && i > 0) continue;  // the low half of a pair
    const std::int32_t j = Joining(CodePointAt(s, i));
    if (j != U_JT_TRANSPARENT) {
      before = j;
      break;
    }
  }
  for (std::size_t i = at; i < s.size(); ++i) {
    const char32_t c = CodePointAt(s, i);
    const std::int32_t j = Joining(c);
    if (j != U_JT_TRANSPARENT) {
      after = j;
      break;
    }
    if (c > 0xFFFF) ++i;
  }
  const bool forward = before == U_JT_DUAL_JOINING || before == U_JT_LEFT_JOINING || before == U_JT_JOIN_CAUSING;
  const bool back = after == U_JT_DUAL_JOINING || after == U_JT_RIGHT_JOINING || after == U_JT_JOIN_CAUSING;
  return forward && back;
}

}  // namespace

bool ElideLine(RealFont& font, std::u16string_view line, std::int32_t width, Elision how, ElidedLine* out) {
  if (font.Advance(line) <= width) return false;
  const std::u16string_view ellipsis(&kEllipsis, 1);
  if (font.Advance(ellipsis) > width) return false;
  const std::vector<std::uint32_t> starts = ClusterStarts(line);
  const std::size_t clusters = starts.size() - 1;
  ElidedLine candidate;
  candidate.line_size = line.size();
  // The line with k clusters kept.
  auto make = [&](std::size_t k) {
    const std::size_t right = how == Elision::kMiddle ? k / 2 : 0;
    const std::size_t left = k - right;
    candidate.head = starts[left];
    candidate.tail = how == Elision::kMiddle ? starts[clusters - right] : line.size();
    candidate.text.assign(line.substr(0, candidate.head));
    if (candidate.head > 0 && JoinsAcross(line, candidate.head)) candidate.text.push_back(kZwj);
    candidate.text.push_back(kEllipsis);
    if (candidate.tail < line.size() && JoinsAcross(line, candidate.tail)) candidate.text.push_back(kZwj);
    candidate.text.append(line.substr(candidate.tail));
  };
  auto fits = [&](std::size_t k) {
    make(k);
    return font.Advance(candidate.text) <= width;
  };
  // 0 clusters fit (the ellipsis alone does); all of them do not.
  std::size_t lo = 0, hi = 1;
  while (hi < clusters && fits(hi)) {
    lo = hi;
    hi = std::min(clusters, hi * 2);
  }
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (fits(mid)) lo = mid;
    else hi = mid;
  }
  make(lo);
  *out = std::move(candidate);
  return true;
}

}  // namespace gm::platform
