// Which clusters of a line stay when it ends in "…": by grapheme cluster,
// from the start (and in the middle mode from both ends, the start first),
// the most that fit with the ellipsis as the whole line would draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/elide.h"
#include "platform/platform_test_util.h"
#include "text/text_engine.h"
#include "text/text_engine_ft.h"

namespace gm::platform {
namespace {

class Elide : public testing::FixedMetricsTest {
 protected:
  RealFont& Font() { return *CurrentTextEngine().Realize(FontAttrs{}); }  // 7 pixels a unit
};

TEST_F(Elide, KeepsWholeClustersThatFitWithTheEllipsis) {
  struct Case {
    std::u16string line;
    std::int32_t width;
    Elision how;
    bool elided;
    std::u16string shown;
  };
  const Case cases[] = {
      {u"abcdefghij", 70, Elision::kEnd, false, u""},  // fits: as it is
      {u"abcdefghij", 69, Elision::kEnd, true, u"abcdefgh\u2026"},
      {u"abcdefghij", 40, Elision::kEnd, true, u"abcd\u2026"},
      {u"abcdefghij", 40, Elision::kMiddle, true, u"ab\u2026ij"},
      {u"abcdefghij", 48, Elision::kMiddle, true, u"abc\u2026ij"},  // an odd count: the start has one more
      {u"abcdefghij", 7, Elision::kEnd, true, u"\u2026"},
      {u"abcdefghij", 6, Elision::kEnd, false, u""},  // not even "…": cut as without one
      // A base and its marks, a surrogate pair: never split.
      {u"e\u0301e\u0301e\u0301e\u0301", 34, Elision::kEnd, true, u"e\u0301\u2026"},
      {u"e\u0301e\u0301e\u0301e\u0301", 35, Elision::kEnd, true, u"e\u0301e\u0301\u2026"},
      {u"\U0001F600\U0001F600\U0001F600\U0001F600", 40, Elision::kMiddle, true, u"\U0001F600\u2026\U0001F600"},
      // Arabic letters that join across the cut keep their join.
      {u"\u0628\u0628\u0628\u0628\u0628\u0628", 35, Elision::kEnd, true, u"\u0628\u0628\u0628\u200D\u2026"},
      {u"\u0628\u0628\u0628\u0628\u0628\u0628", 41, Elision::kMiddle, true, u"\u0628\u200D\u2026\u200D\u0628"},
      // A long line costs a few measures, never one per cluster.
      {std::u16string(100000, u'x'), 40, Elision::kEnd, true, u"xxxx\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line.size() << " units in " << c.width);
    ElidedLine out;
    ASSERT_EQ(ElideLine(Font(), c.line, c.width, c.how, &out), c.elided);
    if (!c.elided) continue;
    EXPECT_EQ(out.text, c.shown);
    EXPECT_LE(Font().Advance(out.text), c.width);
  }
}

TEST_F(Elide, MapsTheUnitsThatStay) {
  ElidedLine out;
  ASSERT_TRUE(ElideLine(Font(), u"abcdefghij", 40, Elision::kMiddle, &out));  // "ab…ij"
  const std::size_t npos = ElidedLine::npos;
  const std::size_t want[] = {0, 1, npos, npos, npos, npos, npos, npos, 3, 4};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(out.Map(i), want[i]) << "unit " << i;
  ASSERT_TRUE(ElideLine(Font(), u"abcdefghij", 40, Elision::kEnd, &out));  // "abcd…"
  EXPECT_EQ(out.Map(3), 3u);
  EXPECT_EQ(out.Map(4), npos);
  EXPECT_EQ(out.Map(9), npos);
}

// With a real face: a right-to-left or mixed line keeps its logical start
// and ends in "…" at its logical end, which a left-to-right paragraph
// places right of everything kept.
TEST(ElideBidi, KeepsTheLogicalStartAndEndsAtTheLogicalEnd) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(dejavu)) GTEST_SKIP() << "DejaVu Sans is not installed at " << dejavu;
  std::unique_ptr<TextEngine> engine = MakeFreeTypeEngine(FreeTypeEngineOptions{dejavu, "", false});
  FontAttrs a;
  a.Size = 90000;
  RealFont& f = *engine->Realize(a);
  const std::u16string lines[] = {u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u05D5\u05DE\u05DC\u05D5\u05D0\u05D5",
                                  u"abc \u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD def",
                                  u"\u05E9\u05DC\u05D5\u05DD abc def ghi"};
  for (const std::u16string& line : lines) {
    for (std::int32_t width = 20; width < f.Advance(line); width += 9) {
      SCOPED_TRACE(::testing::Message() << "width " << width);
      ElidedLine out;
      ASSERT_TRUE(ElideLine(f, line, width, Elision::kEnd, &out));
      EXPECT_LE(f.Advance(out.text), width);
      EXPECT_EQ(out.text.substr(0, out.head), line.substr(0, out.head));
      EXPECT_EQ(out.text.back(), u'\u2026');
      // One more cluster would not have fitted.
      const std::vector<std::uint32_t> starts = GraphemeStarts(line);
      const auto next = std::upper_bound(starts.begin(), starts.end(), static_cast<std::uint32_t>(out.head));
      ASSERT_NE(next, starts.end());
      EXPECT_GT(f.Advance(line.substr(0, *next) + u"\u2026"), width);
      // The ellipsis is drawn right of every kept glyph.
      const std::vector<GlyphSource> glyphs = DescribeGlyphs(f, out.text);
      std::int64_t ellipsis_x = -1, kept_right = -1;
      for (const GlyphSource& g : glyphs) {
        if (g.cluster == out.text.size() - 1) ellipsis_x = g.x;
        else kept_right = std::max(kept_right, g.x);
      }
      EXPECT_GT(ellipsis_x, kept_right);
    }
  }
}

}  // namespace
}  // namespace gm::platform
