// Text measurement through device contexts, with the fixed-metrics engine
// (9 points: 12-pixel lines, 7-pixel advances), and the selection colour.
#include "platform/measure.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi.h"
#include "platform/surface.h"
#include "platform_test_util.h"

namespace gm::platform {
namespace {

class MeasureTest : public testing::FixedMetricsTest {
 protected:
  Surface s{50, 40};
};

TEST_F(MeasureTest, WidthAndHeightAddOnePixel) {
  struct Case { std::u16string text; bool single; int width, height; };
  const Case cases[] = {
      {u"", false, 1, 13},
      {u"Ay", false, 15, 13},
      {u"A\tB", false, 22, 13},                       // tabs are not expanded
      {u"AB\r\nC", false, 15, 25},                    // CR LF
      {u"AB\rCDE", false, 22, 25},                    // CR
      {u"A\nB", false, 8, 25},                        // LF
      {u"one\r\ntwo\rthree\nfour", false, 36, 49},   // all three, widest line wins
      {u"A\n\nB", false, 8, 37},                      // an empty line in between
      {u"\r\n\n", false, 1, 37},                      // CR LF then LF: three empty lines
      {u"\n\r", false, 1, 37},                        // LF then CR is two breaks, not a pair
      {u"AB\r\nC", true, 36, 13},                     // single line: breaks are characters
      {u"one\r\ntwo\rthree\nfour", true, 134, 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextWidthU(s.hDC(), c.text, c.single), c.width) << c.text.size() << " units, single " << c.single;
    EXPECT_EQ(TextHeightU(s.hDC(), c.text, c.single), c.height) << c.text.size() << " units, single " << c.single;
  }
}

TEST_F(MeasureTest, MeasuresInTheSurfaceFontAndFollowsItsChanges) {
  EXPECT_EQ(TextHeightU(s.hDC(), u"Ay"), 13);
  s.SetFontSize(180000);  // 18 points: 24-pixel lines, 14-pixel advances
  EXPECT_EQ(TextHeightU(s.hDC(), u"Ay"), 25);
  EXPECT_EQ(TextWidthU(s.hDC(), u"AB"), 29);
  s.SetFontBold(true);
  EXPECT_EQ(TextWidthU(s.hDC(), u"AB"), 31);
  s.SetFontWeight(400);
  EXPECT_EQ(TextWidthU(s.hDC(), u"AB"), 29);
  // The screen keeps the default font whatever a surface does.
  EXPECT_EQ(TextWidthU(0, u"AB"), 15);
  EXPECT_EQ(TextHeightU(0, u"Ay"), 13);
}

TEST_F(MeasureTest, UnknownDeviceContextMeasuresAsEmpty) {
  HDC gone;
  {
    Surface t(1, 1);
    gone = t.hDC();
    EXPECT_EQ(TextWidthU(gone, u"abc"), 22);
  }
  for (HDC h : {gone, HDC{0x7FFFFFFF}, HDC{12345}}) {
    EXPECT_EQ(TextWidthU(h, u"abc"), 1);
    EXPECT_EQ(TextHeightU(h, u"abc"), 1);
  }
}

TEST_F(MeasureTest, LoneSurrogatesMeasureAsOneCharacterEach) {
  const std::u16string texts[] = {{u'\xD800', u'x'}, {u'\xDFFF'}, {u'a', u'\xDC00', u'\xD800'}};
  for (const auto& t : texts) EXPECT_EQ(TextWidthU(s.hDC(), t), 7 * static_cast<int>(t.size()) + 1);
  Rect r{0, 0, 50, 40};
  SetBkMode(s.hDC(), TRANSPARENT);
  SetTextColor(s.hDC(), 0xFFFFFF);
  EXPECT_EQ(DrawTextW(s.hDC(), texts[2].data(), static_cast<int>(texts[2].size()), &r, 0), 12);
  EXPECT_EQ(s.Pixels().At(15, 5), 0xFFFFFFu) << "the third unit draws a block too";
}

TEST_F(MeasureTest, CalcRectKeepsLeftAndTopAndReturnsTheHeight) {
  Rect r{5, 7, 0, 0};
  EXPECT_EQ(DrawTextW(s.hDC(), u"ab\ncde", -1, &r, DT_CALCRECT), 24);
  EXPECT_EQ(r, (Rect{5, 7, 5 + 21, 7 + 24}));
  // Prefix characters count only when DT_NOPREFIX is absent.
  r = Rect{};
  DrawTextW(s.hDC(), u"A&B", 3, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.right, 14);
  r = Rect{};
  DrawTextW(s.hDC(), u"A&B", 3, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(r.right, 21);
  EXPECT_EQ(DrawTextW(s.hDC(), u"x", 1, nullptr, DT_CALCRECT), 0);
}

TEST(ContrastColor, MidpointMovedAwayFromTheBackground) {
  struct Case { Color background, text, expected; };
  const Case cases[] = {
      {0x000000, 0xFFFFFF, 0x808080},
      {0xFFFFFF, 0xFF0000, 0x7F8080},
      {0x808080, 0x808080, 0x000000},
      {0xFFFFFF, 0x000000, 0x808080},  // 127.5 to 128, far enough from 255
      {0x000000, 0x000000, 0x808080},
      {0x000000, 0x000005, 0x808082},  // 2.5 to 2 (even), too close to 0: + 128
      {0x000000, 0x000003, 0x808082},  // 1.5 to 2
      {0x000000, 0x000080, 0x808040},  // exactly 64 away: kept
      {0x000000, 0x00007E, 0x8080BF},  // 63 away: moved
      {0x010203, 0x040506, 0x828484},
      {0x00FF00, 0x00FF00, 0x807F80},  // equal channels move half-way round
      // Negative (system) colours: bytes from truncating signed division,
      // so the green byte of 0x80000005 reads as 1, not 0.
      {0x80000005u, 0x00008100, 0x804182},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContrastColor(c.background, c.text), c.expected) << std::hex << c.background << " " << c.text;
  }
}

}  // namespace
}  // namespace gm::platform
