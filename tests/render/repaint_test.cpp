// The full repaint under the fixed-metrics engine: the worked examples member
// by member and on pixels, the row and header passes, the check box, the
// too-small message, the Resize event and repaints nested in its handler.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gdi.h"
#include "render/render_test_util.h"

namespace gm {
namespace {

using test::kBack;
using test::kBorder;
using test::kHeaderBack;
using test::kInk;
using test::kSelection;
using test::kTrack;

class Repaint : public test::RepaintTest {};

TEST_F(Repaint, TwentyRowsShowTheVerticalBar) {
  Columns({250}, 300, 200);
  Rows(20);
  c->Model().Refresh();
  EXPECT_EQ(c->Model().mRowHeight, 19);
  EXPECT_EQ(c->Model().mVScrollVisible, model::kTrue);
  EXPECT_EQ(c->Model().mHScrollVisible, model::kFalse);
  EXPECT_EQ(c->Model().mVisibleRows, 9);
  EXPECT_EQ(c->VSCROLL_MAX(), 11);
  EXPECT_EQ(c->Model().mVScrollLargeChange, 9);
  EXPECT_EQ(c->Model().mHScrollLargeChange, 10);  // the creation value: no horizontal bar yet

  // Grid lines: at each row's bottom the back colour, the border colour above it.
  for (int top = 19; top <= 171; top += 19) {
    EXPECT_EQ(Pixel(200, top + 17), kBorder) << top;
    EXPECT_EQ(Pixel(200, top + 18), kBack) << top;
  }
  // The row at 190 is laid out and cut by the edge: its check box shows.
  EXPECT_EQ(Pixel(8, 198), 0xFFFFFF);
  // Header: its background, then the bottom line two pixels thick on y 18 and 19.
  EXPECT_EQ(Pixel(200, 10), kHeaderBack);
  EXPECT_EQ(Pixel(200, 18), kBorder);
  EXPECT_EQ(Pixel(200, 19), kBorder);
  // The separator of column 0 at x 249, through header and rows.
  EXPECT_EQ(Pixel(248, 5), kBorder);
  EXPECT_EQ(Pixel(249, 5), kBack);
  EXPECT_EQ(Pixel(248, 150), kBorder);
  // Header, rows and lines end at x 282; the vertical bar: buttons, track, thumb at the top.
  EXPECT_EQ(Pixel(282, 10), kHeaderBack);
  EXPECT_EQ(Pixel(291, 100), kTrack);
  EXPECT_EQ(Pixel(291, 25), 0x646464);  // the thumb's face
  EXPECT_NE(Pixel(291, 8), kTrack);     // the top button
  EXPECT_EQ(Pixel(291, 191), 0x00D7FF);  // the corner's smiley, below the bar
}

TEST_F(Repaint, WideColumnsScrollHorizontally) {
  Columns({100, 0, 150, 120}, 300, 200);
  Rows(5);
  c->Model().mHScrollValue = 70;
  c->Model().Refresh();
  EXPECT_EQ(c->Model().mVScrollVisible, model::kFalse);
  EXPECT_EQ(c->Model().mHScrollVisible, model::kTrue);
  EXPECT_EQ(c->Model().mTotalColumnsWidth, 370);
  EXPECT_EQ(c->Model().mVisibleRows, 8);
  EXPECT_EQ(c->HSCROLL_MAX(), 70);
  EXPECT_EQ(c->HSCROLL_VALUE(), 70);
  EXPECT_EQ(c->Model().mHScrollLargeChange, 7);
  // Separators at 29, 179 and 299 (none for the column of width 0), below the rows.
  for (int x : {29, 179, 299}) {
    EXPECT_EQ(Pixel(x - 1, 150), kBorder) << x;
    EXPECT_EQ(Pixel(x, 150), kBack) << x;
  }
  EXPECT_EQ(Pixel(27, 150), kBack);
  EXPECT_EQ(Pixel(30, 150), kBack);
  EXPECT_EQ(Pixel(31, 150), kBack);
  // Column 2 starts at 30: its header text box at 32, bold (8-pixel advance, 7-wide blocks).
  EXPECT_EQ(Pixel(32, 3), kInk);
  EXPECT_EQ(Pixel(38, 3), kInk);
  EXPECT_EQ(Pixel(39, 3), kHeaderBack);
  // Its first row's text "x" at 32, one pixel below the text top 21.
  EXPECT_EQ(Pixel(32, 22), kInk);
  EXPECT_EQ(Pixel(37, 22), kInk);
  EXPECT_EQ(Pixel(38, 22), kBack);
  // Horizontal bar: track, thumb at the end of the track (value = max), corner.
  EXPECT_EQ(Pixel(100, 191), kTrack);
  EXPECT_EQ(Pixel(257, 191), 0x646464);
  EXPECT_EQ(Pixel(291, 191), 0x00D7FF);
}

TEST_F(Repaint, ScrollValuesComeBackInLine) {
  Columns({100}, 300, 200);
  Rows(100);
  c->Model().TrackVisible(99);
  c->Model().Refresh();
  EXPECT_EQ(c->VSCROLL_MAX(), 100 - 9);
  EXPECT_EQ(c->VSCROLL_VALUE(), 91);
  // The first row drawn is row 91 ("rn"): after the box, "r" then "n" blocks.
  std::u16string text;
  c->Model().GetItemCol(91, 0, text);
  EXPECT_EQ(text, u"rn");
  c->Model().CLEAR();
  Rows(3);
  c->Model().Refresh();
  EXPECT_EQ(c->Model().mVScrollVisible, model::kFalse);
  EXPECT_EQ(c->VSCROLL_VALUE(), 0);
  EXPECT_EQ(c->HSCROLL_VALUE(), 0);
}

TEST_F(Repaint, FirstVisibleRowComesFromTheCursor) {
  Columns({100}, 300, 200);
  Rows(3000);
  c->Model().TrackVisible(1500, model::kTrue);
  c->Model().TrackVisible(1501, model::kTrue);
  EXPECT_EQ(c->Model().LastWalkFrom(), model::ListModel::WalkFrom::kCursor);
}

TEST_F(Repaint, SelectionFillFollowsTheMode) {
  Columns({60, 60}, 200, 120);
  Rows(3);
  // Single selection: mSelectedNode only, whatever the bits say.
  c->Model().SetItemSelected(1, model::kTrue);
  c->Model().Store().At(c->Model().FindRowNode(2)).Flags |= model::RowFlagSelected;
  c->Model().Refresh();
  EXPECT_EQ(Pixel(150, 38 + 10), kSelection);  // row 1 across the whole width
  EXPECT_EQ(Pixel(150, 57 + 10), kBack);
  EXPECT_EQ(Pixel(150, 19 + 10), kBack);
  // Multi-selection: the bits only.
  c->Model().mMultiselect = model::kTrue;
  c->Model().Store().At(c->Model().FindRowNode(1)).Flags |= model::RowFlagSelected;
  c->Model().Refresh();
  EXPECT_EQ(Pixel(150, 38 + 10), kSelection);
  EXPECT_EQ(Pixel(150, 57 + 10), kSelection);
  c->Model().Store().At(c->Model().FindRowNode(1)).Flags &= ~model::RowFlagSelected;
  c->Model().Refresh();
  EXPECT_EQ(Pixel(150, 38 + 10), kBack);  // still mSelectedNode, but its bit is clear
}

TEST_F(Repaint, CheckBoxShowsTheMarkAndIsCutToColumnZero) {
  Columns({100, 15}, 200, 120);
  StringArray a{u"a", u"b"}, b{u"c", u"d"};
  c->Model().InsertItem(a, -1, model::kFalse, 2);  // checked
  c->Model().InsertItem(b);
  c->Model().SetItemSelected(1, model::kTrue);
  c->Model().Refresh();
  // Row 0: the ticked left half, a 13-pixel square at (2, 21); the tick's ink near the middle.
  EXPECT_EQ(Pixel(2, 21), 0x5A5A5A);   // frame
  EXPECT_EQ(Pixel(4, 24), 0xFFFFFF);   // paper
  EXPECT_EQ(Pixel(7, 30), 0x000000);   // tick
  // Row 1: the empty right half; text after the box at 2 + 13 + 2.
  EXPECT_EQ(Pixel(7, 49), 0xFFFFFF);
  EXPECT_EQ(Pixel(17, 41), kInk);
  EXPECT_EQ(Pixel(16, 41), kSelection);
  // Column 0 of width 15: the box is cut after 9 pixels, painted in the row's
  // background (selection for row 1), and no text is drawn.
  c->Model().SetColumnheaderWidth(0, 15);
  c->Model().Refresh();
  EXPECT_EQ(Pixel(10, 24), 0xFFFFFF);
  EXPECT_EQ(Pixel(11, 24), kBack);
  EXPECT_EQ(Pixel(11, 43), kSelection);
  for (int x = 11; x < 13; ++x) EXPECT_NE(Pixel(x, 22), kInk);
  // A column 6 pixels wide shows neither box nor text; one of width 0 takes no room.
  c->Model().SetColumnheaderWidth(0, 6);
  c->Model().Refresh();
  for (int x = 0; x < 6; ++x) EXPECT_NE(Pixel(x, 24), 0xFFFFFF) << x;
  c->Model().SetColumnheaderWidth(0, 0);
  c->Model().Refresh();
  EXPECT_EQ(Pixel(2, 3), kInk);    // column 1's header text starts at 0 + 2
  EXPECT_EQ(Pixel(2, 22), kInk);   // and its cell "b"
  EXPECT_EQ(Pixel(13, 100), kBorder);  // its separator at 14
}

TEST_F(Repaint, CheckBoxInMultiSelectionTakesTheRowsSelectedBit) {
  Columns({15, 60}, 200, 120);
  c->Model().mMultiselect = model::kTrue;
  StringArray a{u"a", u"b"}, b{u"c", u"d"};
  c->Model().InsertItem(a, -1, model::kFalse, 2 | model::RowFlagSelected);  // checked, its bit selected
  c->Model().InsertItem(b);
  c->Model().mSelectedNode = c->Model().FindRowNode(1);  // remembered, but without its bit
  c->Model().mSelectedIndex = 1;
  c->Model().Refresh();
  // Row 0: the ticked half, cut after 9 pixels, the cut part in the selection colour.
  EXPECT_EQ(Pixel(7, 30), 0x000000);
  EXPECT_EQ(Pixel(10, 24), 0xFFFFFF);
  EXPECT_EQ(Pixel(11, 24), kSelection);
  EXPECT_EQ(Pixel(150, 29), kSelection);
  // Row 1: the empty half; not selected in this mode, so the cut part is the back colour.
  EXPECT_EQ(Pixel(7, 49), 0xFFFFFF);
  EXPECT_EQ(Pixel(11, 43), kBack);
  EXPECT_EQ(Pixel(150, 48), kBack);
}

TEST_F(Repaint, CellTextsPasswordsAndLineBreaks) {
  Columns({100, 100}, 250, 100);
  c->Model().mHasCheckBox = model::kFalse;
  StringArray a{u"a\r\nb", u"secret"}, b{u"c"};
  c->Model().InsertItem(a);
  c->Model().InsertItem(b);  // no cell for column 1
  c->Model().SetColumnPassword(1, model::kTrue);
  c->Model().Refresh();
  // "a b" on one line, three units (a space is a block like any other);
  // drawn with its CR LF the first line would hold one.
  EXPECT_EQ(Pixel(2, 22), kInk);
  EXPECT_EQ(Pixel(9, 22), kInk);
  EXPECT_EQ(Pixel(16, 22), kInk);
  EXPECT_EQ(Pixel(23, 22), kBack);
  // Five asterisks in both rows, the row without a cell too: blocks at 102 + 7k.
  for (int top : {19, 38}) {
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Pixel(102 + 7 * k, top + 3), kInk) << top << " " << k;
    EXPECT_EQ(Pixel(102 + 35, top + 3), kBack);
  }
}

// The clear leaves out what a fill after it covers (the header's box, the
// grid line's upper row): nothing of what the surface held before shows
// through, with the grid lines and the header on or off, rows selected or
// not, a column reaching under the bar. Compared with a control that never
// drew before, and the DC's word on plain text backgrounds is withdrawn.
TEST_F(Repaint, NothingOfTheLastFrameShowsThroughTheNext) {
  struct Case {
    bool lines, header;
    int selected;  // -1: none
  };
  auto set_up = [this](Control& k, const Case& t) {
    k.Model().mHasHorizBorder = model::ToBool16(t.lines);
    k.Model().mHasColumnheader = model::ToBool16(t.header);
    k.Model().ColumnCount(3);
    const std::int32_t widths[] = {60, 80, 300};
    for (std::int32_t i = 0; i < 3; ++i) k.Model().SetColumnheaderWidth(i, widths[i]);
    for (int i = 0; i < 20; ++i) {
      std::u16string first = u"r";
      first.push_back(static_cast<char16_t>(u'a' + i));
      StringArray cols{first, u"gjpq", u"a long last cell under the bar"};
      k.Model().InsertItem(cols);
    }
    k.SetExtent(240, 120);
  };
  for (const Case t : {Case{true, true, -1}, Case{true, true, 2}, Case{false, true, 1}, Case{true, false, 0},
                       Case{false, false, -1}}) {
    SCOPED_TRACE(::testing::Message() << t.lines << t.header << t.selected);
    c = Control::Create(host);
    set_up(*c, t);
    c->Model().SetItemSelected(3, model::kTrue);
    c->Model().Refresh();
    std::fill(c->PicMain.Pixels().pixels.begin(), c->PicMain.Pixels().pixels.end(), 0x123456);
    if (t.selected >= 0) {
      c->Model().SetItemSelected(t.selected, model::kTrue);
    } else {
      c->Model().SetItemSelected(3, model::kFalse);
    }
    c->Model().Refresh();
    const std::shared_ptr<Control> fresh = Control::Create(host);
    set_up(*fresh, t);
    if (t.selected >= 0) fresh->Model().SetItemSelected(t.selected, model::kTrue);
    fresh->Model().Refresh();
    EXPECT_EQ(c->PicMain.Pixels().pixels, fresh->PicMain.Pixels().pixels);
    EXPECT_FALSE(platform::SetTextOnPlain(c->PicMain.hDC(), false));
  }
}

TEST_F(Repaint, HeaderOffLeavesSeparatorsFromTheTop) {
  Columns({50, 50}, 150, 80);
  Rows(2);
  c->Model().mHasColumnheader = model::kFalse;
  c->Model().Refresh();
  EXPECT_EQ(Pixel(48, 0), kBorder);
  EXPECT_EQ(Pixel(40, 5), kBack);     // no header background
  EXPECT_EQ(Pixel(17, 3), kInk);      // row 0 at the top: "ra", after the box
  EXPECT_EQ(Pixel(98, 78), kBorder);  // the separator ends at rows bottom (79, not drawn)
  EXPECT_EQ(Pixel(98, 79), kBack);
}

TEST_F(Repaint, BoldHeaderLeavesTheFontAsItWas) {
  Columns({50}, 150, 80);
  EXPECT_FALSE(c->PicMain.FontAttributes().Bold);
  c->PicMain.SetFontWeight(300);
  c->Model().Refresh();
  EXPECT_FALSE(c->PicMain.FontAttributes().Bold);
  EXPECT_EQ(c->PicMain.FontAttributes().Weight, 300);
  c->PicMain.SetFontBold(true);
  c->Model().Refresh();
  EXPECT_TRUE(c->PicMain.FontAttributes().Bold);
  EXPECT_EQ(c->PicMain.FontAttributes().Weight, 700);
}

TEST_F(Repaint, TooSmallShowsOnlyTheMessage) {
  Columns({50}, 150, 80);
  Rows(10);  // needs the vertical bar
  c->SetExtent(17, 80);
  EXPECT_EQ(c->PicMain.FontAttributes().Size, 90000);
  int ink = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 17; ++x) {
      const platform::Color p = Pixel(x, y);
      EXPECT_TRUE(p == kBack || p == kInk) << x << "," << y;  // no header, no bar, no corner
      ink += p == kInk;
    }
  EXPECT_GT(ink, 0);
  // The scroll members keep their values from the last pass that had room.
  c->SetExtent(150, 80);
  const std::int32_t max = c->Model().mVScrollMax;
  c->SetExtent(17, 80);
  EXPECT_EQ(c->Model().mVScrollMax, max);
  // A fractional size in points comes back exactly.
  c->PicMain.SetFontSize(92500);
  c->Model().Refresh();
  EXPECT_EQ(c->PicMain.FontAttributes().Size, 92500);
}

TEST_F(Repaint, NoColumnsDrawNothing) {
  Columns({50}, 100, 60);
  const platform::Color header = Pixel(20, 5);
  c->Model().mColumnCount = 0;
  c->Model().mBackColor = 0x123456;
  c->Model().Refresh();
  EXPECT_EQ(Pixel(20, 5), header);  // not even cleared
  c->Model().mColumnCount = 1;
}

TEST_F(Repaint, ResizeIsRaisedOnlyWhenTheSizeChanges) {
  Columns({50}, 100, 60);
  host.events.clear();
  c->Model().Refresh();
  c->SetExtent(100, 60);
  EXPECT_EQ(host.Count(EventId::kResize), 0);
  bool drawn_before = true;
  host.on_event = [&](EventId id) {
    // Raised before this pass draws: the enlarged part is still uncleared back colour only.
    if (id == EventId::kResize) drawn_before = Pixel(150, 5) == kHeaderBack;
  };
  c->Model().mBackColor = kBack;
  c->SetExtent(200, 60);
  EXPECT_EQ(host.Count(EventId::kResize), 1);
  EXPECT_FALSE(drawn_before);
  EXPECT_EQ(Pixel(150, 5), kHeaderBack);
}

TEST_F(Repaint, ResizeHandlerMayRepaint) {
  Columns({50}, 100, 60);
  Rows(3);
  int nested = 0;
  host.on_event = [&](EventId id) {
    if (id != EventId::kResize) return;
    ++nested;
    StringArray more{u"n"};
    c->Model().InsertItem(more, 0, model::kTrue);  // repaints inside the outer repaint's first step
    c->Model().SetColumnheaderWidth(0, 80, model::kTrue);
  };
  const std::int64_t paints = c->PaintCount();
  c->SetExtent(120, 70);
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(c->PaintCount(), paints + 3);
  EXPECT_EQ(c->Model().ItemCount(), 4);
  EXPECT_EQ(Pixel(78, 30), kBorder);  // the outer pass drew the new width
  // A handler that drops the host's only reference: the repaint keeps the control alive.
  host.on_event = [&](EventId id) {
    if (id == EventId::kResize) c.reset();
  };
  std::shared_ptr<Control> keep = c;
  Control* raw = keep.get();
  keep.reset();
  raw->SetExtent(90, 50);
  EXPECT_EQ(c, nullptr);
}

}  // namespace
}  // namespace gm

namespace gm {
namespace {

class Sprites : public test::RepaintTest {};

TEST_F(Sprites, PicturesHaveTheirSizesAndReplacementsOfAnotherSizeFillTheSamePlaces) {
  EXPECT_EQ(c->PicCheckBox.Width(), 100);
  EXPECT_EQ(c->PicCheckBox.Height(), 50);
  EXPECT_EQ(c->PicScrollButtons.Width(), 34);
  EXPECT_EQ(c->PicScrollButtons.Height(), 34);
  EXPECT_EQ(c->PicProgButt.Width(), 17);
  EXPECT_EQ(c->PicScrollCorner.Height(), 17);

  // Two-colour stand-ins: a 20 x 10 check-box sheet (ticked half red, empty
  // half blue) and a 6 x 6 corner of green.
  platform::Bitmap boxes, corner;
  boxes.Resize(20, 10, 0x0000FF);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) boxes.At(x, y) = 0xFF0000;
  corner.Resize(6, 6, 0x00FF00);
  c->PicCheckBox.SetPicture(boxes);
  c->PicScrollCorner.SetPicture(corner);
  Columns({100}, 200, 60);
  StringArray a{u"a"}, b{u"b"};
  c->Model().InsertItem(a, -1, model::kFalse, 2);
  c->Model().InsertItem(b);
  c->Model().InsertItem(b);
  c->Model().Refresh();
  ASSERT_EQ(c->Model().mVScrollVisible, model::kTrue);
  for (int k = 0; k < 13; ++k) {
    EXPECT_EQ(Pixel(2 + k, 21 + k), 0x0000FFu) << k;  // the whole square from the ticked half
    EXPECT_EQ(Pixel(2 + k, 40 + k), 0xFF0000u) << k;
  }
  EXPECT_EQ(Pixel(183, 43), 0x00FF00u);  // the corner, stretched to 17 x 17
  EXPECT_EQ(Pixel(199, 59), 0x00FF00u);
}

}  // namespace
}  // namespace gm
