// Drawing operations of the control on a surface, checked pixel by pixel
// with the fixed-metrics engine (9 points: lines 12 high, 7-pixel advances,
// glyph blocks 6 wide and 10 high one row below the line's top).
#include "render/primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/surface.h"
#include "platform_test_util.h"

namespace gm::platform {
namespace {

using render::DrawLine;
using render::DrawTextBox;
using render::FillBox;
using render::HAlign;
using render::VAlign;
using testing::Column;
using testing::Row;

constexpr Color kPaper = 0x102030;
constexpr Color kInk = 0x00C0FF;
constexpr Color kOther = 0xFF0000;

class PrimitivesTest : public testing::FixedMetricsTest {
 protected:
  void SetUp() override {
    FixedMetricsTest::SetUp();
    s.SetBackColor(kPaper);
    s.Cls();
  }
  int CountInk(int x0, int y0, int x1, int y1, Color ink = kInk) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += s.Pixels().At(x, y) == ink;
    return n;
  }
  Surface s{40, 30};
};

TEST_F(PrimitivesTest, FillBoxCoversBothCornersInAnyOrder) {
  struct Case { int x1, y1, x2, y2; int left, top, right, bottom; };
  const Case cases[] = {
      {10, 5, 3, 8, 3, 5, 10, 8}, {3, 8, 10, 5, 3, 5, 10, 8}, {3, 5, 10, 8, 3, 5, 10, 8},
      {10, 8, 3, 5, 3, 5, 10, 8}, {4, 4, 4, 4, 4, 4, 4, 4},    {0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    s.Cls();
    const HBRUSH brush_before = s.DC().brush;
    FillBox(s, c.x1, c.y1, c.x2, c.y2, kInk);
    EXPECT_EQ(s.DC().brush, brush_before) << "the previous brush is selected back";
    for (int y = 0; y < s.Height(); ++y) {
      for (int x = 0; x < s.Width(); ++x) {
        const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
        ASSERT_EQ(s.Pixels().At(x, y) == kInk, inside)
            << "corners (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") at " << x << "," << y;
      }
    }
  }
}

TEST_F(PrimitivesTest, FillBoxOutsideTheSurfaceIsClipped) {
  FillBox(s, -5, -5, 2, 1, kInk);
  FillBox(s, 38, 28, 100, 100, kInk);
  EXPECT_EQ(CountInk(0, 0, 40, 30), 3 * 2 + 2 * 2);
}

TEST_F(PrimitivesTest, BorderLinesLeaveWhatTheTwoPenLinesLeave) {
  // The grid line and the column separators are written straight into the
  // pixels; each must give the pixels and the pen position of a border line
  // of width 2 followed by a back-colour line of width 1, at the edges too.
  auto same = [&](Surface& a, Surface& b, const std::string& what) {
    EXPECT_EQ(a.Pixels().pixels, b.Pixels().pixels) << what;
    EXPECT_EQ(a.DC().position.x, b.DC().position.x) << what;
    EXPECT_EQ(a.DC().position.y, b.DC().position.y) << what;
  };
  for (const int y : {0, 1, 15, 29, 30}) {
    for (const int x_end : {0, 1, 25, 40, 60}) {
      Surface pens(40, 30), rows(40, 30);
      for (Surface* t : {&pens, &rows}) {
        t->SetBackColor(kPaper);
        t->Cls();
      }
      DrawLine(pens, 0, y, x_end, y, 2, kInk);
      DrawLine(pens, 0, y, x_end, y, 1, kOther);
      render::DrawBorderRow(rows, y, x_end, kInk, kOther);
      same(pens, rows, "row " + std::to_string(y) + " to " + std::to_string(x_end));
    }
  }
  // Told that the line's own row holds the back colour already, the row
  // is left as it is: the same pixels where that is so.
  for (const int y : {0, 15, 29}) {
    for (const int x_end : {1, 25, 40}) {
      Surface told(40, 30), untold(40, 30);
      for (Surface* t : {&told, &untold}) {
        t->SetBackColor(kPaper);
        t->Cls();
        for (int x = 0; x < std::min(x_end, 40); ++x) t->Pixels().At(x, y) = kOther;
      }
      render::DrawBorderRow(told, y, x_end, kInk, kOther, true);
      render::DrawBorderRow(untold, y, x_end, kInk, kOther);
      same(told, untold, "told, row " + std::to_string(y) + " to " + std::to_string(x_end));
    }
  }
  const std::vector<std::int32_t> xs = {0, 7, 8, 39, 40};
  for (const auto& [y0, y1] : std::vector<std::pair<int, int>>{{0, 30}, {5, 12}, {20, 40}}) {
    Surface pens(40, 30), rows(40, 30);
    for (Surface* t : {&pens, &rows}) {
      t->SetBackColor(kPaper);
      t->Cls();
    }
    for (const std::int32_t x : xs) {
      DrawLine(pens, x, y0, x, y1, 2, kInk);
      DrawLine(pens, x, y0, x, y1, 1, kOther);
    }
    render::DrawBorderColumns(rows, xs, y0, y1, kInk, kOther);
    same(pens, rows, "columns over rows " + std::to_string(y0) + " to " + std::to_string(y1));
  }
}

TEST_F(PrimitivesTest, HorizontalLinesByPenWidth) {
  // Pen width 1 covers the line's own row, width 2 also the row above; the
  // end point is never drawn, in either direction.
  struct Case { int x1, x2, width; std::vector<std::string> rows; };  // rows 1..4
  const Case cases[] = {
      {2, 8, 1, {"..........", "..........", "..######..", ".........."}},
      {8, 2, 1, {"..........", "..........", "...######.", ".........."}},
      {2, 8, 2, {"..........", "..######..", "..######..", ".........."}},
      {2, 3, 2, {"..........", "..#.......", "..#.......", ".........."}},
      {5, 5, 2, {"..........", "..........", "..........", ".........."}},
  };
  for (const Case& c : cases) {
    s.Cls();
    const HPEN pen_before = s.DC().pen;
    DrawLine(s, c.x1, 3, c.x2, 3, c.width, kInk);
    EXPECT_EQ(s.DC().pen, pen_before);
    for (int y = 1; y <= 4; ++y) {
      EXPECT_EQ(Row(s.Pixels(), y, kInk, kPaper, 0, 10), c.rows[y - 1])
          << "from " << c.x1 << " to " << c.x2 << " width " << c.width << ", row " << y;
    }
  }
}

TEST_F(PrimitivesTest, VerticalLineOfWidthTwoAddsTheColumnToTheLeft) {
  DrawLine(s, 5, 2, 5, 7, 2, kInk);
  EXPECT_EQ(Column(s.Pixels(), 3, kInk, kPaper).substr(0, 9), ".........");
  EXPECT_EQ(Column(s.Pixels(), 4, kInk, kPaper).substr(0, 9), "..#####..");
  EXPECT_EQ(Column(s.Pixels(), 5, kInk, kPaper).substr(0, 9), "..#####..");
  EXPECT_EQ(Column(s.Pixels(), 6, kInk, kPaper).substr(0, 9), ".........");
}

TEST_F(PrimitivesTest, ThinLineOverAWideOneLeavesOneRowOfTheWideColour) {
  // A border drawn with width 2 and overdrawn with width 1 in another colour.
  DrawLine(s, 1, 10, 30, 10, 2, kInk);
  DrawLine(s, 1, 10, 30, 10, 1, kOther);
  EXPECT_EQ(Row(s.Pixels(), 9, kInk, kPaper, 1, 30), std::string(29, '#'));
  EXPECT_EQ(Row(s.Pixels(), 10, kOther, kPaper, 1, 30), std::string(29, '#'));
  EXPECT_EQ(CountInk(0, 0, 40, 30), 29);

  s.Cls();
  DrawLine(s, 20, 1, 20, 25, 2, kInk);
  DrawLine(s, 20, 1, 20, 25, 1, kOther);
  EXPECT_EQ(Column(s.Pixels(), 19, kInk, kPaper).substr(1, 24), std::string(24, '#'));
  EXPECT_EQ(Column(s.Pixels(), 20, kOther, kPaper).substr(1, 24), std::string(24, '#'));
  EXPECT_EQ(CountInk(0, 0, 40, 30), 24);
}

TEST_F(PrimitivesTest, DiagonalLineStaysConnectedAndStopsBeforeItsEnd) {
  DrawLine(s, 0, 0, 6, 3, 1, kInk);
  // One pixel per column from 0 to 5, each row step at most one.
  int previous_y = -1;
  for (int x = 0; x < 6; ++x) {
    int found = -1;
    for (int y = 0; y < 5; ++y) {
      if (s.Pixels().At(x, y) == kInk) {
        EXPECT_EQ(found, -1);
        found = y;
      }
    }
    ASSERT_NE(found, -1) << "column " << x;
    if (previous_y >= 0) {
      EXPECT_LE(found - previous_y, 1);
    }
    previous_y = found;
  }
  EXPECT_EQ(s.Pixels().At(6, 3), kPaper);
  EXPECT_EQ(CountInk(0, 0, 40, 30), 6);
}

// A run of texts gives each text's pixels as DrawTextBox does, line breaks,
// prefixes and clips included, and leaves the surface's mode as it was and
// the text colour as DrawTextBox would.
TEST_F(PrimitivesTest, TextRunDrawsWhatEachTextBoxDraws) {
  struct Text {
    std::u16string text;
    std::int32_t left, top, width, height, clip_top, clip_bottom;
  };
  const std::vector<Text> texts = {
      {u"plain", 1, 2, 38, 12, 0, 16},     {u"A&B && C", 3, 1, 30, 12, 1, 9},  // prefixes, cut below
      {u"ab\r\ncd", 0, 14, 20, 24, 14, 30}, {u"", 2, 2, 10, 12, 0, 30},
      {u"clipped on the right", -4, 17, 25, 12, 15, 28}, {u"x\ny", 5, 5, 30, 12, 0, 30},  // a lone LF: one line
  };
  for (const Color color : {kInk, Color{0x80000008}}) {  // a system colour keeps the current one
    Surface boxes(40, 30), run(40, 30);
    for (Surface* t : {&boxes, &run}) {
      t->SetBackColor(kPaper);
      t->Cls();
      SetTextColor(t->hDC(), kOther);
    }
    for (const Text& t : texts)
      DrawTextBox(boxes, t.text, t.left, t.top, t.width, t.height, HAlign::Left, VAlign::Top, color, t.clip_top,
                  t.clip_bottom);
    {
      render::TextRun r(run, color);
      for (const Text& t : texts) r.Draw(t.text, t.left, t.top, t.width, t.height, t.clip_top, t.clip_bottom);
      EXPECT_EQ(run.DC().bk_mode, TRANSPARENT);
    }
    EXPECT_EQ(run.Pixels().pixels, boxes.Pixels().pixels) << color;
    EXPECT_EQ(run.DC().bk_mode, boxes.DC().bk_mode);
    EXPECT_EQ(GetTextColor(run.hDC()), GetTextColor(boxes.hDC()));
    EXPECT_GT(std::count(run.Pixels().pixels.begin(), run.Pixels().pixels.end(), ResolveColor(GetTextColor(run.hDC()))), 0);
  }
}

TEST_F(PrimitivesTest, TextWithPrefixDrawsTheNextCharacterUnderlined) {
  DrawTextBox(s, u"A&B", 0, 0, 40, 20, HAlign::Left, VAlign::Top, kInk);
  const Bitmap& b = s.Pixels();
  // Two glyph blocks (A at 0..5, B at 7..12), rows 1..10; no third block.
  for (int y = 1; y <= 10; ++y) EXPECT_EQ(Row(b, y, kInk, kPaper, 0, 22), "######.######.........") << y;
  EXPECT_EQ(Row(b, 0, kInk, kPaper, 0, 22), std::string(22, '.'));
  // The underline at h - 1 under B only, its whole advance.
  EXPECT_EQ(Row(b, 11, kInk, kPaper, 0, 22), ".......#######........");
  EXPECT_EQ(Row(b, 12, kInk, kPaper, 0, 22), std::string(22, '.'));
}

TEST_F(PrimitivesTest, PrefixCases) {
  struct Case { std::u16string text; std::string glyph_row, underline_row; };
  const Case cases[] = {
      {u"&&", "######..............", "...................."},
      {u"a&&b", "######.######.######", "...................."},
      {u"&x&y", "######.######.......", "##############......"},
      {u"ab&", "######.######.......", "...................."},
  };
  for (const Case& c : cases) {
    s.Cls();
    DrawTextBox(s, c.text, 0, 0, 40, 20, HAlign::Left, VAlign::Top, kInk);
    EXPECT_EQ(Row(s.Pixels(), 5, kInk, kPaper, 0, 20), c.glyph_row);
    EXPECT_EQ(Row(s.Pixels(), 11, kInk, kPaper, 0, 20), c.underline_row);
  }
}

TEST_F(PrimitivesTest, TextIsClippedToItsBox) {
  DrawTextBox(s, u"ABCDEFGHIJ", 3, 2, 17, 6, HAlign::Left, VAlign::Top, kInk);
  EXPECT_EQ(CountInk(0, 0, 40, 30), CountInk(3, 2, 20, 8));
  // Rows 3..7 of the box hold ink, columns up to 19 (the third glyph cut).
  EXPECT_EQ(Row(s.Pixels(), 3, kInk, kPaper, 0, 24), "...######.######.###....");
  EXPECT_EQ(Row(s.Pixels(), 8, kInk, kPaper, 0, 24), std::string(24, '.'));
  EXPECT_EQ(Row(s.Pixels(), 2, kInk, kPaper, 0, 24), std::string(24, '.'));
}

TEST_F(PrimitivesTest, TextLaidOutInItsBoxIsClippedToTheRowsGiven) {
  // The same box, laid out as above, drawn in rows 5..9: ink below the box
  // shows (rows 8..10 of the glyphs), ink above row 5 does not, and the
  // columns stay the box's.
  DrawTextBox(s, u"ABCDEFGHIJ", 3, 2, 17, 6, HAlign::Left, VAlign::Top, kInk, 5, 10);
  EXPECT_EQ(CountInk(0, 0, 40, 30), CountInk(3, 5, 20, 10));
  EXPECT_EQ(CountInk(3, 5, 20, 10), 5 * (6 + 6 + 3));
  EXPECT_EQ(Row(s.Pixels(), 9, kInk, kPaper, 0, 24), "...######.######.###....");
  EXPECT_EQ(Row(s.Pixels(), 4, kInk, kPaper, 0, 24), std::string(24, '.'));
}

TEST_F(PrimitivesTest, TextBeyondTheSurfaceEdgeIsClipped) {
  DrawTextBox(s, u"ABCDEFGHIJ", 30, 25, 100, 100, HAlign::Left, VAlign::Top, kInk);
  // Blocks at x 30..35 and 37..39 (cut), rows 26..29 (cut).
  EXPECT_EQ(CountInk(0, 0, 40, 30), 4 * (6 + 3));
}

TEST_F(PrimitivesTest, CentringHorizontallyAndVertically) {
  // "AB" is 14 wide and 12 high: in a 40 x 30 box at (0, 0) it starts at
  // x = (40 - 14) / 2 = 13 and y = (30 - 12) / 2 = 9.
  DrawTextBox(s, u"AB", 0, 0, 40, 30, HAlign::Center, VAlign::Center, kInk);
  EXPECT_EQ(Row(s.Pixels(), 9, kInk, kPaper), std::string(40, '.'));
  for (int y = 10; y <= 19; ++y)
    EXPECT_EQ(Row(s.Pixels(), y, kInk, kPaper), std::string(13, '.') + "######.######" + std::string(14, '.')) << y;
  EXPECT_EQ(Row(s.Pixels(), 20, kInk, kPaper), std::string(40, '.'));
}

TEST_F(PrimitivesTest, SeveralLinesCentreByMovingTheTop) {
  // "A\r\nB" measures 25 high: the top moves down (30 - 25) / 2 = 2; the
  // lines then start at 2 and 14, their blocks one row lower.
  DrawTextBox(s, u"A\r\nB", 0, 0, 40, 30, HAlign::Left, VAlign::Center, kInk);
  const std::string col = Column(s.Pixels(), 0, kInk, kPaper);
  EXPECT_EQ(col.substr(0, 28), "...##########..##########...");
}

TEST_F(PrimitivesTest, ALoneLineBreakDoesNotSplitTheDrawnText) {
  // Without a CR LF pair the text is one line, the LF a glyph like others.
  DrawTextBox(s, u"A\nB", 0, 0, 40, 30, HAlign::Left, VAlign::Top, kInk);
  EXPECT_EQ(Row(s.Pixels(), 5, kInk, kPaper, 0, 21), "######.######.######.");
  EXPECT_EQ(Row(s.Pixels(), 17, kInk, kPaper, 0, 21), std::string(21, '.'));
}

TEST_F(PrimitivesTest, TextColourPersistsAndASystemColourKeepsTheCurrentOne) {
  const HDC hdc = s.hDC();
  SetBkMode(hdc, OPAQUE);
  DrawTextBox(s, u"A", 0, 0, 40, 30, HAlign::Left, VAlign::Top, kInk);
  EXPECT_EQ(GetTextColor(hdc), kInk) << "not restored after drawing";
  EXPECT_EQ(LookupDC(hdc)->bk_mode, OPAQUE) << "background mode restored";
  // Transparent: the gap between glyph and line stays as it was.
  EXPECT_EQ(s.Pixels().At(6, 5), kPaper);

  s.Cls();
  DrawTextBox(s, u"A", 0, 0, 40, 30, HAlign::Left, VAlign::Top, 0x80000008u);
  EXPECT_EQ(GetTextColor(hdc), kInk);
  EXPECT_EQ(s.Pixels().At(2, 5), kInk);
}

TEST_F(PrimitivesTest, OpaqueTextFillsItsExtentWithTheBackColour) {
  FillBox(s, 0, 0, 39, 29, kOther);
  const HDC hdc = s.hDC();
  SetBkMode(hdc, OPAQUE);
  SetTextColor(hdc, kInk);
  Rect r{0, 0, 40, 30};
  EXPECT_EQ(DrawTextW(hdc, u"AB", 2, &r, DT_SINGLELINE), 12);
  EXPECT_EQ(Row(s.Pixels(), 0, kInk, kPaper, 0, 16), "..............??");
  EXPECT_EQ(Row(s.Pixels(), 5, kInk, kPaper, 0, 16), "######.######.??");
  EXPECT_EQ(s.Pixels().At(0, 12), kOther);
}

TEST_F(PrimitivesTest, StretchBltShrinksAndGrowsByNearestPixel) {
  Surface src(4, 2);
  auto colour = [](int x, int y) { return static_cast<Color>(0x010101 * (1 + x + 4 * y)); };
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.Pixels().At(x, y) = colour(x, y);
  const HDC d = s.hDC();
  SetStretchBltMode(d, COLORONCOLOR);

  // Halved: every other column, the first row; nothing blended.
  ASSERT_TRUE(StretchBlt(d, 0, 0, 2, 1, src.hDC(), 0, 0, 4, 2, SRCCOPY));
  EXPECT_EQ(s.Pixels().At(0, 0), colour(0, 0));
  EXPECT_EQ(s.Pixels().At(1, 0), colour(2, 0));
  EXPECT_EQ(s.Pixels().At(2, 0), kPaper);
  EXPECT_EQ(s.Pixels().At(0, 1), kPaper);

  // Doubled: each source pixel becomes a 2 x 2 block.
  ASSERT_TRUE(StretchBlt(d, 10, 10, 8, 4, src.hDC(), 0, 0, 4, 2, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(s.Pixels().At(10 + x, 10 + y), colour(x / 2, y / 2)) << x << "," << y;
  EXPECT_EQ(s.Pixels().At(18, 10), kPaper);
  EXPECT_EQ(s.Pixels().At(10, 14), kPaper);

  // A source sub-rectangle, copied 1:1, partly off the surface.
  ASSERT_TRUE(StretchBlt(d, 38, 28, 3, 1, src.hDC(), 1, 1, 3, 1, SRCCOPY));
  EXPECT_EQ(s.Pixels().At(38, 28), colour(1, 1));
  EXPECT_EQ(s.Pixels().At(39, 28), colour(2, 1));
}

}  // namespace
}  // namespace gm::platform
