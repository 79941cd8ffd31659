// Pass geometry and column edges, on the worked examples of a 300 x 200
// surface with rows 19 pixels high, and the check-box square.
#include "render/geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/errors.h"
#include "model/scroll.h"

namespace gm::render {
namespace {

model::ControlState Columns(std::vector<std::int32_t> widths, std::int32_t rows) {
  model::ControlState s;
  s.mRowHeight = 19;
  s.mHasColumnheader = model::kTrue;
  s.mColumnCount = static_cast<std::int32_t>(widths.size());
  for (std::int32_t w : widths) s.mColumns.push_back(model::ColumnInfo{u"", w, 0, model::kFalse});
  s.mItemCount = rows;
  s.mListHeight = rows * 19;
  s.mHScrollSmallChange = s.mVScrollSmallChange = 1;
  return s;
}

TEST(PassGeometry, TwentyRowsInOneColumnNeedOnlyTheVerticalBar) {
  model::ControlState s = Columns({250}, 20);
  const PassGeometry g = LayOutPass(s, 300, 200);
  EXPECT_TRUE(g.VScrollVisible);
  EXPECT_FALSE(g.HScrollVisible);
  EXPECT_EQ(g.RowsTop, 19);
  EXPECT_EQ(g.AvailableWidth, 283);
  EXPECT_EQ(g.RowsRight, 282);
  EXPECT_EQ(g.RowsBottom, 199);
  EXPECT_EQ(s.mVisibleRows, 9);
  model::BringScrollInLine(s, g.HScrollVisible, g.VScrollVisible, g.AvailableWidth);
  EXPECT_EQ(s.mVScrollMax, 11);
  EXPECT_EQ(s.mVScrollLargeChange, 9);
  EXPECT_EQ(VisibleRow(g, 19, 9).Top, 190);  // the last row laid out, cut by the edge
}

TEST(PassGeometry, WideColumnsNeedOnlyTheHorizontalBar) {
  model::ControlState s = Columns({100, 0, 150, 120}, 5);
  s.mHScrollValue = 70;
  const PassGeometry g = LayOutPass(s, 300, 200);
  EXPECT_FALSE(g.VScrollVisible);
  EXPECT_TRUE(g.HScrollVisible);
  EXPECT_EQ(s.mTotalColumnsWidth, 370);
  EXPECT_EQ(g.ListHeight, 183);
  EXPECT_EQ(g.RowsAreaHeight, 164);
  EXPECT_EQ(g.RowsRight, 299);
  EXPECT_EQ(g.RowsBottom, 182);
  EXPECT_EQ(s.mVisibleRows, 8);
  model::BringScrollInLine(s, g.HScrollVisible, g.VScrollVisible, g.AvailableWidth);
  EXPECT_EQ(s.mHScrollMax, 70);
  EXPECT_EQ(s.mHScrollLargeChange, 7);

  struct Edge { std::int64_t left, right; bool room; };
  const Edge want[] = {{-70, 29, true}, {30, 30, false}, {30, 179, true}, {180, 299, true}};
  std::vector<Edge> got;
  for (ColumnEdges c(s); !c.Done(); c.Next()) got.push_back({c.Span().Left, c.Span().Right, c.Span().TakesRoom});
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].left, want[i].left) << i;
    EXPECT_EQ(got[i].right, want[i].right) << i;
    EXPECT_EQ(got[i].room, want[i].room) << i;
  }
}

TEST(PassGeometry, EachBarCanBringTheOther) {
  // Columns fit only without the vertical bar: both show.
  model::ControlState a = Columns({290}, 20);
  PassGeometry g = LayOutPass(a, 300, 200);
  EXPECT_TRUE(g.VScrollVisible && g.HScrollVisible);
  // Rows fit until the horizontal bar takes 17 pixels: both show.
  model::ControlState b = Columns({400}, 9);  // 171 <= 181, but > 164
  g = LayOutPass(b, 300, 200);
  EXPECT_TRUE(g.VScrollVisible && g.HScrollVisible);
  EXPECT_EQ(g.AvailableWidth, 283);
  // Exactly as many rows as fit: no bar.
  model::ControlState c = Columns({100}, 181 / 19);
  c.mListHeight = 181;
  g = LayOutPass(c, 300, 200);
  EXPECT_FALSE(g.VScrollVisible || g.HScrollVisible);
}

TEST(PassGeometry, HeaderTallerThanTheSurfaceGivesNegativeVisibleRows) {
  model::ControlState s = Columns({10}, 0);
  LayOutPass(s, 100, 15);  // rows area 15 - 19 = -4
  EXPECT_EQ(s.mVisibleRows, -1);  // rounded down
}

TEST(PassGeometry, ColumnWidthsBeyondInt32AreOverflow) {
  model::ControlState s = Columns({0x7FFFFFFF, 1}, 0);
  EXPECT_THROW(LayOutPass(s, 100, 100), RuntimeError);
  // Off-screen edges stay exact where 32 bits would wrap.
  model::ControlState t = Columns({0x7FFFFFFF, 5}, 0);
  t.mColumnCount = 2;
  ColumnEdges c(t);
  c.Next();
  EXPECT_EQ(c.Span().Left, 0x7FFFFFFFLL);
  EXPECT_EQ(c.Span().Right, 0x7FFFFFFFLL + 4);
}

TEST(CheckBox, SquareOfTheTextHeightCutToColumnZero) {
  struct Case { std::int32_t width, hscroll; std::int64_t left; std::int32_t visible; } cases[] = {
      {100, 0, 2, 13},   // whole square
      {15, 0, 2, 9},     // cut to the text width 15 - 6
      {6, 0, 2, 0},      // no text area: nothing shows or is pressed
      {0, 0, 2, 0},      // the column takes no room
      {100, 30, -28, 13},  // scrolls with column 0
  };
  for (const Case& c : cases) {
    model::ControlState s = Columns({c.width}, 1);
    s.mHScrollValue = c.hscroll;
    const CheckBoxSquare b = RowCheckBox(s, 38);
    EXPECT_EQ(b.Left, c.left) << c.width;
    EXPECT_EQ(b.Top, 40);
    EXPECT_EQ(b.Side, 13);
    EXPECT_EQ(b.VisibleWidth, c.visible) << c.width;
    EXPECT_EQ(b.Contains(c.left, 40), c.visible > 0);
    EXPECT_FALSE(b.Contains(c.left + c.visible, 40));
    EXPECT_FALSE(b.Contains(c.left, 53));
  }
}

}  // namespace
}  // namespace gm::render
