// How the FreeType engine lays out one line: bidi reordering against the
// Unicode consortium's BidiCharacterTest.txt, grapheme clusters against
// GraphemeBreakTest.txt (Debian's unicode-data), the face of each cluster,
// the prefix underline where its character is drawn, and clipped drawing.
// Faces are pinned by file; the tests that need another script's face ask
// fontconfig and skip when none is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "text/text_engine.h"
#include "text/text_engine_ft.h"

namespace gm::platform {
namespace {

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kUnicodeData = "/usr/share/unicode/";
constexpr Color kPaper = 0xFFFFFF;
constexpr Color kInk = 0x000000;

std::u16string Utf16(const std::vector<char32_t>& cps, std::vector<std::uint32_t>* unit_of = nullptr) {
  std::u16string s;
  for (char32_t c : cps) {
    if (unit_of) unit_of->push_back(static_cast<std::uint32_t>(s.size()));
    if (c >= 0x10000) {
      s.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      s.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      s.push_back(static_cast<char16_t>(c));
    }
  }
  return s;
}

std::vector<char32_t> HexList(const std::string& field) {
  std::vector<char32_t> out;
  std::istringstream in(field);
  std::string w;
  while (in >> w) out.push_back(static_cast<char32_t>(std::stoul(w, nullptr, 16)));
  return out;
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(cur);
  return out;
}

class Layout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kDejaVu)) GTEST_SKIP() << "DejaVu Sans is not installed at " << kDejaVu;
    pinned_ = MakeFreeTypeEngine(FreeTypeEngineOptions{kDejaVu, "", false});
    fallback_ = MakeFreeTypeEngine(FreeTypeEngineOptions{kDejaVu, "", true});
  }
  static FontAttrs Attrs() {
    FontAttrs a;
    a.Size = 90000;
    return a;
  }
  RealFont& Pinned() { return *pinned_->Realize(Attrs()); }
  RealFont& WithFallback() { return *fallback_->Realize(Attrs()); }
  std::unique_ptr<TextEngine> pinned_, fallback_;
};

// Every line of the consortium's test with a left-to-right paragraph: the
// order the layout places the characters in is the expected visual order
// (characters the algorithm removes, level "x", left out on both sides).
TEST_F(Layout, ReordersAsBidiCharacterTestSaysForLeftToRightParagraphs) {
  std::ifstream in(kUnicodeData + "BidiCharacterTest.txt");
  if (!in) GTEST_SKIP() << "BidiCharacterTest.txt (unicode-data) is not installed";
  RealFont& f = Pinned();
  std::string line;
  int tested = 0, failed = 0, line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> fields = Split(line, ';');
    if (fields.size() < 5 || fields[1] != "0") continue;
    const std::vector<char32_t> cps = HexList(fields[0]);
    std::vector<std::uint32_t> unit_of;
    const std::u16string text = Utf16(cps, &unit_of);
    std::istringstream levels(fields[3]);
    std::vector<bool> removed;
    std::string lv;
    while (levels >> lv) removed.push_back(lv == "x");
    ASSERT_EQ(removed.size(), cps.size()) << "line " << line_no;
    std::vector<int> want;
    std::istringstream order(fields[4]);
    int idx;
    while (order >> idx) want.push_back(idx);

    std::vector<int> got;
    for (std::uint32_t unit : VisualOrder(f, text)) {
      const auto it = std::find(unit_of.begin(), unit_of.end(), unit);
      if (it == unit_of.end()) continue;  // the second unit of a pair
      const int cp = static_cast<int>(it - unit_of.begin());
      if (!removed[static_cast<std::size_t>(cp)]) got.push_back(cp);
    }
    ++tested;
    if (got != want && ++failed <= 10) ADD_FAILURE() << "line " << line_no << ": " << line;
  }
  EXPECT_GT(tested, 40000);
  EXPECT_EQ(failed, 0) << "of " << tested;
}

TEST_F(Layout, SegmentsGraphemesAsGraphemeBreakTestSays) {
  std::ifstream in(kUnicodeData + "auxiliary/GraphemeBreakTest.txt");
  if (!in) GTEST_SKIP() << "GraphemeBreakTest.txt (unicode-data) is not installed";
  std::string line;
  int tested = 0, failed = 0, line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    line = line.substr(0, line.find('#'));
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    // "÷ 0020 × 0308 ÷": a break before a code point (and at the end) where ÷ stands.
    std::istringstream words(line);
    std::string w;
    std::vector<char32_t> cps;
    std::vector<bool> break_before;
    bool pending = false;
    while (words >> w) {
      if (w == "\xC3\xB7") {
        pending = true;
      } else if (w == "\xC3\x97") {
        pending = false;
      } else {
        cps.push_back(static_cast<char32_t>(std::stoul(w, nullptr, 16)));
        break_before.push_back(pending);
        pending = false;
      }
    }
    std::vector<std::uint32_t> unit_of;
    const std::u16string text = Utf16(cps, &unit_of);
    std::vector<std::uint32_t> want;
    for (std::size_t i = 0; i < cps.size(); ++i)
      if (break_before[i] || i == 0) want.push_back(unit_of[i]);
    want.push_back(static_cast<std::uint32_t>(text.size()));
    ++tested;
    if (GraphemeStarts(text) != want && ++failed <= 10) ADD_FAILURE() << "line " << line_no << ": " << line;
  }
  EXPECT_GT(tested, 500);
  EXPECT_EQ(failed, 0) << "of " << tested;
}

// The texts that came out wrong before, as visual order of code units.
TEST_F(Layout, MixedDirectionsAndDigitsInTheirVisualOrder) {
  RealFont& f = Pinned();
  struct Case {
    std::u16string text;
    std::vector<std::uint32_t> want;
  };
  const Case cases[] = {
      // The number sits left of the Hebrew word it follows.
      {u"abc \u05E9\u05DC\u05D5\u05DD 123 def", {0, 1, 2, 3, 9, 10, 11, 8, 7, 6, 5, 4, 12, 13, 14, 15}},
      // Two right-to-left words around a number: the first word rightmost.
      {u"\u05E9\u05DC\u05D5\u05DD 123 \u05E2\u05D5\u05DC\u05DD", {12, 11, 10, 9, 8, 5, 6, 7, 4, 3, 2, 1, 0}},
      {u"\u0639\u0627\u0645 2024 \u0633\u0639\u064A\u062F", {12, 11, 10, 9, 8, 4, 5, 6, 7, 3, 2, 1, 0}},
      // Arabic-Indic digits keep their order: the number reads 12345.
      {u"\u0627\u0644\u0633\u0639\u0631 \u0661\u0662\u0663\u0664\u0665", {6, 7, 8, 9, 10, 5, 4, 3, 2, 1, 0}},
      // Persian digits too.
      {u"\u0642\u06CC\u0645\u062A \u06F1\u06F2\u06F3", {5, 6, 7, 4, 3, 2, 1, 0}},
      // An emoji between right-to-left words (a surrogate pair) does not break the run.
      {u"\u05E9\u05DC\u05D5\u05DD \U0001F600 \u05E2\u05D5\u05DC\u05DD", {11, 10, 9, 8, 7, 5, 6, 4, 3, 2, 1, 0}},
      // Latin alone, and Latin with a mark: logical order.
      {u"Gridmantle", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {u"b\u0301c", {0, 1, 2}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    std::vector<std::uint32_t> got = VisualOrder(f, c.text);
    // A surrogate pair is one character: its units stay in logical order
    // whichever way its run goes.
    for (std::size_t i = 0; i + 1 < got.size(); ++i) {
      const char16_t u = c.text[got[i]];
      if (u >= 0xDC00 && u < 0xE000 && got[i + 1] + 1 == got[i]) std::swap(got[i], got[i + 1]);
    }
    EXPECT_EQ(got, c.want);
  }
}

// Drawing follows the same order as the glyphs' places, and measuring
// gives the drawn width.
TEST_F(Layout, GlyphsArePlacedInVisualOrderAndMeasureAsDrawn) {
  RealFont& f = Pinned();
  // Arabic-Indic digits: the glyph for U+0661 (cluster 6) is left of U+0665's.
  const std::u16string price = u"\u0627\u0644\u0633\u0639\u0631 \u0661\u0662\u0663\u0664\u0665";
  std::vector<std::int64_t> digit_x(5, -1);
  for (const GlyphSource& g : DescribeGlyphs(f, price))
    if (g.cluster >= 6) digit_x[g.cluster - 6] = g.x;
  for (std::size_t i = 0; i + 1 < digit_x.size(); ++i) EXPECT_LT(digit_x[i], digit_x[i + 1]) << i;
  std::int64_t word_left = 1 << 30;
  for (const GlyphSource& g : DescribeGlyphs(f, price))
    if (g.cluster < 5) word_left = std::min(word_left, g.x);
  EXPECT_GT(word_left, digit_x[4]) << "the word reads right of the number";

  for (std::u16string s : {price, std::u16string(u"abc \u05E9\u05DC\u05D5\u05DD 123 def"),
                           std::u16string(u"(\u05E9[\u05DC]\u05D5) a"), std::u16string(u"\u0639\u0627\u0645 2024 \u0633\u0639\u064A\u062F")}) {
    EXPECT_EQ(f.Advance(s), AdvanceAsDrawn(f, s));
    EXPECT_EQ(f.Advance(s), AdvanceByEntries(f, s));
  }
}

// Brackets in a right-to-left run are mirrored: "(" in Hebrew text draws
// the glyph of ")".
TEST_F(Layout, BracketsAreMirroredInRightToLeftRuns) {
  RealFont& f = Pinned();
  const auto open = DescribeGlyphs(f, u"(")[0].glyph, close = DescribeGlyphs(f, u")")[0].glyph;
  const auto glyphs = DescribeGlyphs(f, u"\u05E9(\u05DC)\u05D5");
  std::uint32_t at1 = 0, at3 = 0;
  for (const GlyphSource& g : glyphs) {
    if (g.cluster == 1) at1 = g.glyph;
    if (g.cluster == 3) at3 = g.glyph;
  }
  EXPECT_EQ(at1, close);
  EXPECT_EQ(at3, open);
}

// A base and its mark come from one face that has both where there is one;
// otherwise the mark is drawn from its own face over the base, and the base
// is never drawn twice.
TEST_F(Layout, ClusterFallbackNeverDrawsTheBaseAgain) {
  RealFont& f = WithFallback();
  struct Case {
    std::u16string text;
    const char* what;
  };
  const Case cases[] = {
      {u"\u0E01\u0301", "Thai ko kai with an acute"},
      {u"1\uFE0F\u20E3", "keycap one"},
      {u"\u05D0\u20DD", "alef in an enclosing circle"},
      {u"\u4E2D\u0308", "a Han character with a diaeresis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<GlyphSource> base = DescribeGlyphs(f, c.text.substr(0, 1));
    ASSERT_EQ(base.size(), 1u);
    if (base[0].glyph == 0) continue;  // no installed face has the base
    const std::vector<GlyphSource> glyphs = DescribeGlyphs(f, c.text);
    std::set<std::pair<std::string, std::uint32_t>> seen;
    int copies_of_base = 0;
    for (const GlyphSource& g : glyphs) {
      EXPECT_TRUE(seen.insert({g.file, g.glyph}).second) << "glyph " << g.glyph << " of " << g.file << " twice";
      copies_of_base += g.file == base[0].file && g.glyph == base[0].glyph;
    }
    EXPECT_LE(copies_of_base, 1);
    EXPECT_EQ(f.Advance(c.text), AdvanceAsDrawn(f, c.text));
  }
  // The Thai case: no installed face has both, so the mark comes from
  // DejaVu and lies over the base, inside its advance.
  const std::vector<GlyphSource> thai = DescribeGlyphs(f, u"\u0E01\u0301");
  if (thai.size() == 2 && thai[0].file != thai[1].file) {
    const std::int32_t adv = f.Advance(u"\u0E01");
    EXPECT_EQ(f.Advance(u"\u0E01\u0301"), adv);
    Bitmap b;
    b.Resize(40, 30, kPaper);
    f.Draw(b, {0, 0, 40, 30}, 5, 5, u"\u0E01\u0301", kInk);
    int left = 40, right = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        if (b.At(x, y) != kPaper) left = std::min(left, x), right = std::max(right, x);
    EXPECT_GE(left, 5 - 1);
    EXPECT_LE(right, 5 + adv + 1);
  }
}

// Which columns of the underline row hold ink.
std::pair<int, int> UnderlineSpan(RealFont& f, std::u16string_view text, std::vector<std::size_t> underlined,
                                  int x) {
  Bitmap b;
  b.Resize(200, 30, kPaper);
  f.Draw(b, {0, 0, 200, 30}, x, 2, text, kInk, underlined);
  Bitmap plain;
  plain.Resize(200, 30, kPaper);
  f.Draw(plain, {0, 0, 200, 30}, x, 2, text, kInk);
  int x0 = 200, x1 = -1;
  for (int y = 0; y < 30; ++y)
    for (int px = 0; px < 200; ++px)
      if (b.At(px, y) != plain.At(px, y)) x0 = std::min(x0, px), x1 = std::max(x1, px + 1);
  return {x0, x1};
}

// The prefix underline lies under the prefixed character where it is drawn,
// in either direction.
TEST_F(Layout, PrefixUnderlineLiesUnderThePrefixedCharacter) {
  RealFont& f = Pinned();
  const int x = 10;
  // "&שלום": ש is drawn rightmost.
  const std::u16string shalom = u"\u05E9\u05DC\u05D5\u05DD";
  const int w = f.Advance(shalom);
  const auto [a0, a1] = UnderlineSpan(f, shalom, {0}, x);
  EXPECT_EQ(a1, x + w);
  EXPECT_GT(a0, x + w / 2);
  // "ab&مرحبا": م is drawn rightmost, right of "ab".
  const std::u16string marhaba = u"ab\u0645\u0631\u062D\u0628\u0627";
  const int wm = f.Advance(marhaba);
  const auto [b0, b1] = UnderlineSpan(f, marhaba, {2}, x);
  EXPECT_EQ(b1, x + wm);
  EXPECT_GE(b0, x + f.Advance(u"ab") + (wm - f.Advance(u"ab")) / 2);
  // "a&bc" in Latin: under b, as before.
  const auto [c0, c1] = UnderlineSpan(f, u"abc", {1}, x);
  EXPECT_EQ(c0, x + f.Advance(u"a"));
  EXPECT_EQ(c1, x + f.Advance(u"ab"));
  // Lam-alef is one glyph: "&لا" underlines its right half (lam), "ل&ا"
  // its left half (alef).
  const std::u16string lam_alef = u"\u0644\u0627";
  const int wl = f.Advance(lam_alef);
  const auto [l0, l1] = UnderlineSpan(f, lam_alef, {0}, x);
  const auto [m0, m1] = UnderlineSpan(f, lam_alef, {1}, x);
  EXPECT_EQ(l1, x + wl);
  EXPECT_EQ(m0, x);
  EXPECT_EQ(m1, l0) << "the halves meet";
  EXPECT_GT(l1 - l0, 0);
  EXPECT_GT(m1 - m0, 0);
  // A shaped Latin line ("b\u0301c&d"): under d, at its drawn place.
  const std::u16string marked = u"b\u0301cd";
  const auto [d0, d1] = UnderlineSpan(f, marked, {3}, x);
  EXPECT_EQ(d1, x + f.Advance(marked));
  EXPECT_EQ(d0, x + f.Advance(u"b\u0301c"));
}

// A clip narrower than the line: the pixels inside are those of the
// unclipped drawing, whatever the line's length.
TEST_F(Layout, ClippedLongLinesDrawWhatTheWholeLineDraws) {
  RealFont& f = Pinned();
  std::u16string marked, rtl;
  for (int i = 0; i < 3000; ++i) marked += u"b\u0301c d";
  for (int i = 0; i < 800; ++i) rtl += u"\u05E9\u05DC\u05D5\u05DD 12 ";
  for (const std::u16string& s : {marked, rtl}) {
    Bitmap whole, clipped;
    whole.Resize(300, 20, kPaper);
    clipped.Resize(300, 20, kPaper);
    f.Draw(whole, {0, 0, 300, 20}, 3, 2, s, kInk);
    f.Draw(clipped, {20, 0, 120, 20}, 3, 2, s, kInk);
    for (int y = 0; y < 20; ++y)
      for (int px = 20; px < 120; ++px) ASSERT_EQ(clipped.At(px, y), whole.At(px, y)) << px << "," << y;
    EXPECT_EQ(f.Advance(s), AdvanceAsDrawn(f, s));
  }
}

// Random lines of every kind the layout treats apart (both directions,
// digits, marks, explicit embeddings and isolates, joiners, emoji, lone
// surrogates, characters no face has): measuring gives the drawn width,
// the visual order is a permutation of the line, and drawing with prefix
// underlines stays inside the line's box.
TEST_F(Layout, RandomLinesMeasureAsDrawnAndReorderEveryUnitOnce) {
  RealFont& f = WithFallback();
  const char16_t pool[] = {u'a', u'Z', u' ', u'1', u'(', u')', u'[', 0x05D0, 0x05E9, 0x0627, 0x0644, 0x0661,
                           0x06F1, 0x0915, 0x094D, 0x0937, 0x0E01, 0x0301, 0x0308, 0x200D, 0x200C, 0x200F,
                           0x202B, 0x202D, 0x202C, 0x2067, 0x2068, 0x2069, 0xFE0F, 0x20E3, 0x4E2D, 0xD83D,
                           0xDE00, 0xDC00, 0x0000, 0xFFFF};
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 1500; ++round) {
    std::u16string s;
    const std::size_t len = 1 + next() % 24;
    for (std::size_t i = 0; i < len; ++i) s.push_back(pool[next() % std::size(pool)]);
    SCOPED_TRACE(round);
    const std::int32_t w = f.Advance(s);
    ASSERT_EQ(w, AdvanceAsDrawn(f, s));
    ASSERT_EQ(w, AdvanceByEntries(f, s));
    std::vector<std::uint32_t> order = VisualOrder(f, s);
    std::sort(order.begin(), order.end());
    ASSERT_EQ(order.size(), s.size());
    for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
    std::vector<std::size_t> underlined;
    for (std::size_t i = 0; i < s.size(); i += 1 + next() % 3) underlined.push_back(i);
    const int x = 20;
    const auto [u0, u1] = UnderlineSpan(f, s, underlined, x);
    if (u1 > u0) {
      EXPECT_GE(u0, x);
      EXPECT_LE(u1, x + std::max(w, 0));
    }
  }
}

}  // namespace
}  // namespace gm::platform
