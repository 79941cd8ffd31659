// How a column's texts end when they do not fit (cut, or "…" at the end or
// in the middle), the header's sort arrow, the whole text as the tooltip,
// and stacks below the line drawn in the room their row has. Fixed metrics
// unless the test says otherwise: text height 13, rows 19, every unit a
// 6-pixel block on a 7-pixel advance (8 and 7 in the bold header).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "render/render_test_util.h"
#include "text/pango_reference.h"
#include "text/text_engine.h"

namespace gm {
namespace {

using test::kBack;
using test::kHeaderBack;
using test::kInk;

class TextLooks : public test::RepaintTest {
 protected:
  // One pixel row as '#' (ink), '.' (paper), '?' (anything else).
  std::string Row(int y, int x0, int x1, platform::Color paper = kBack) const {
    std::string s;
    for (int x = x0; x < x1; ++x) s += Pixel(x, y) == kInk ? '#' : Pixel(x, y) == paper ? '.' : '?';
    return s;
  }
};

// Column 1's text box is x 22..61 (40 pixels), its line from y 21.
TEST_F(TextLooks, ATextTooWideEndsCutOrInAnEllipsis) {
  struct Case {
    std::int32_t mode;
    const char16_t* text;
    const char* ink;        // row 26, through the glyphs
    const char* underline;  // row 32, the prefix underline's
  };
  const Case cases[] = {
      {0, u"abcdefghij", "######.######.######.######.######.#####", "........................................"},
      {1, u"abcdefghij", "######.######.######.######.######......", "........................................"},
      {2, u"abcdefghij", "######.######.######.######.######......", "........................................"},
      {0, u"abcdefghi", "######.######.######.######.######.#####", "........................................"},
      {1, u"abcde", "######.######.######.######.######......", "........................................"},
      // The underlined "i" is left out at the end and kept in the middle.
      {1, u"abcdefgh&ij", "######.######.######.######.######......", "........................................"},
      {2, u"abcdefgh&ij", "######.######.######.######.######......", ".....................#######............"},
      {2, u"a&bcdefghij", "######.######.######.######.######......", ".......#######.........................."},
  };
  Columns({20, 46}, 200, 100);
  c->Model().InsertItem(StringArray{u"", u""});
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << ", " << std::string(k.text, k.text + std::char_traits<char16_t>::length(k.text)).size());
    EXPECT_EQ(c->Model().SetColumnEllipsis(1, k.mode), model::kTrue);
    c->Model().EditItemCol(0, 1, k.text, model::kTrue);
    EXPECT_EQ(Row(26, 22, 62), k.ink);
    EXPECT_EQ(Row(32, 22, 62), k.underline);
  }
}

TEST_F(TextLooks, AMaskedColumnEndsItsMaskNeverTheText) {
  Columns({20, 26}, 200, 100);
  c->Model().InsertItem(StringArray{u"", u"ab"});
  c->Model().SetColumnPassword(1, model::kTrue);
  // "*****" in a box of 20: three blocks cut, or "*…".
  c->Model().Refresh();
  EXPECT_EQ(Row(26, 22, 42), "######.######.######");
  c->Model().SetColumnEllipsis(1, 1);
  EXPECT_EQ(Row(26, 22, 42), "######.######.......");
  c->Model().SetColumnEllipsis(1, 2);
  EXPECT_EQ(Row(26, 22, 42), "######.######.......");
  // The mask fits: as it is, whatever the cell holds.
  c->Model().SetColumnheaderWidth(1, 46, model::kTrue);
  EXPECT_EQ(Row(26, 22, 62), "######.######.######.######.######......");
}

TEST_F(TextLooks, HeaderTextsEndAsTheirColumnsCells) {
  Columns({20, 46}, 200, 100);
  c->Model().SetColumnheaderValue(1, u"ABCDEFGHIJ", model::kTrue);
  EXPECT_EQ(Row(7, 22, 62, kHeaderBack), "#######.#######.#######.#######.#######.");
  c->Model().SetColumnEllipsis(1, 1);
  EXPECT_EQ(Row(7, 22, 62, kHeaderBack), "#######.#######.#######.#######.#######.");
  // Five blocks either way; the cut one ends two pixels short of the box.
  c->Model().SetColumnheaderValue(1, u"ABCDEFGHIJK", model::kTrue);
  EXPECT_EQ(Row(7, 22, 62, kHeaderBack), "#######.#######.#######.#######.#######.");
  c->Model().SetColumnEllipsis(1, 0);
  c->Model().SetColumnheaderValue(1, u"ABCD&EFGHIJK", model::kTrue);
  EXPECT_EQ(Row(7, 22, 62, kHeaderBack), "#######.#######.#######.#######.#######.");
}

TEST_F(TextLooks, EllipsisModesAndColumnsOutsideTheListAreRefused) {
  Columns({20, 46}, 200, 100);
  const std::int64_t paints = c->PaintCount();
  EXPECT_EQ(c->Model().SetColumnEllipsis(2, 1), model::kFalse);
  EXPECT_EQ(c->Model().SetColumnEllipsis(-1, 1), model::kFalse);
  EXPECT_EQ(c->Model().SetColumnEllipsis(1, 3), model::kFalse);
  EXPECT_EQ(c->Model().SetColumnEllipsis(1, -1), model::kFalse);
  EXPECT_EQ(c->Model().SetColumnEllipsis(1, 0), model::kTrue);  // as it is: no repaint
  EXPECT_EQ(c->PaintCount(), paints);
  EXPECT_EQ(c->Model().mColumns[1].Ellipsis, 0);
  EXPECT_EQ(c->Model().SetColumnEllipsis(1, 2), model::kTrue);
  EXPECT_EQ(c->PaintCount(), paints + 1);
}

// Column 1's header text box is x 22..75; the arrow takes 69..75 and the
// text gives up 10 pixels, so a long header is cut at x 66.
TEST_F(TextLooks, TheSortArrowPointsTheWayOfTheSortAndTakesTheTextsRoom) {
  Columns({20, 60}, 200, 100);
  c->Model().SetColumnheaderValue(1, u"ABCDEFGHIJ", model::kTrue);
  const std::string cut_at_76 = Row(7, 22, 76, kHeaderBack);
  EXPECT_EQ(cut_at_76, "#######.#######.#######.#######.#######.#######.######");
  EXPECT_EQ(c->Model().SetSortIndicator(1, 1), model::kTrue);
  const std::vector<std::string> rising = {"...#...", "..###..", ".#####.", "#######"};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Row(6 + k, 69, 76, kHeaderBack), rising[k]) << "row " << 6 + k;
  EXPECT_EQ(Row(5, 66, 76, kHeaderBack), "..........");
  EXPECT_EQ(Row(10, 66, 76, kHeaderBack), "..........");
  EXPECT_EQ(Row(11, 22, 69, kHeaderBack), "#######.#######.#######.#######.#######.####...");
  c->Model().SetSortIndicator(1, 2);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Row(9 - k, 69, 76, kHeaderBack), rising[k]) << "row " << 9 - k;
  // In the header's text colour.
  c->FontColor(0x00FF00);
  EXPECT_EQ(Pixel(72, 9), 0x00FF00u);
  c->FontColor(kInk);
  // No room for it: no arrow, the text as without one.
  c->Model().SetColumnheaderWidth(1, 12, model::kTrue);
  EXPECT_EQ(Row(7, 22, 28, kHeaderBack), "######");
}

// The automatic width (SetDefWidthAllCol, as the border's double click and
// Ctrl+Plus give) leaves a header with an arrow the room for both: the
// header's text drawn whole, as without the arrow, at scale 1 and 2, in
// column 0 (beside the check box's room) too; a wider cell already gives it.
TEST_F(TextLooks, TheAutomaticWidthMakesRoomForTheSortArrow) {
  for (const float scale : {2.0f, 1.0f}) {
    SCOPED_TRACE(scale);
    c = Control::Create(host);
    c->Scale(scale);
    Columns({20, 60}, 400, 100);
    c->Model().SetColumnheaderValue(0, u"Populous");
    c->Model().SetColumnheaderValue(1, u"Population");
    c->Model().InsertItem(StringArray{u"a", u"ab"});
    const model::Measures& k = c->Model().mMeasures;
    for (const std::int32_t col : {0, 1}) {
      SCOPED_TRACE(col);
      c->Model().SetSortIndicator(col, 0);
      c->Model().SetDefWidthAllCol(model::kTrue);
      const std::int32_t plain = c->Model().mColumns[col].Width;
      const int left = (col == 0 ? 0 : c->Model().mColumns[0].Width) + k.TextInset;
      const int text_y = k.TextInset + 5 * k.LineWidth;
      const std::string whole = Row(text_y, left, left + plain - k.CellPadding, kHeaderBack);
      ASSERT_NE(whole.find('#'), std::string::npos);
      c->Model().SetSortIndicator(col, 1);
      c->Model().SetDefWidthAllCol(model::kTrue);
      EXPECT_EQ(c->Model().mColumns[col].Width, plain + k.SortArrowWidth + k.SortArrowGap);
      EXPECT_EQ(Row(text_y, left, left + plain - k.CellPadding, kHeaderBack), whole);
      // By a header's border too (a double click's width).
      c->Model().SetColumnheaderWidth(col, 30, model::kFalse);
      c->Model().SetColumnheaderWidth(col, -1, model::kTrue);
      EXPECT_EQ(c->Model().mColumns[col].Width, plain + k.SortArrowWidth + k.SortArrowGap);
      // Without the arrow again: the width as before it.
      c->Model().SetSortIndicator(col, 0);
      c->Model().SetDefWidthAllCol(model::kTrue);
      EXPECT_EQ(c->Model().mColumns[col].Width, plain);
    }
  }
  // A cell wider than the header and its arrow sets the width alone.
  c->Model().InsertItem(StringArray{u"", u"abcdefghijklmnopq"});
  c->Model().SetDefWidthAllCol(model::kTrue);
  const std::int32_t by_cell = c->Model().mColumns[1].Width;
  c->Model().SetSortIndicator(1, 2);
  c->Model().SetDefWidthAllCol(model::kTrue);
  EXPECT_EQ(c->Model().mColumns[1].Width, by_cell);
}

TEST_F(TextLooks, OneColumnAtATimeShowsTheArrow) {
  Columns({40, 40, 40}, 200, 100);
  auto orders = [&] {
    std::vector<std::int32_t> o;
    for (const model::ColumnInfo& col : c->Model().mColumns) o.push_back(col.SortOrder);
    return o;
  };
  EXPECT_EQ(c->Model().SetSortIndicator(1, 1), model::kTrue);
  EXPECT_EQ(orders(), (std::vector<std::int32_t>{0, 1, 0}));
  EXPECT_EQ(c->Model().SetSortIndicator(2, 2), model::kTrue);
  EXPECT_EQ(orders(), (std::vector<std::int32_t>{0, 0, 2}));
  EXPECT_EQ(c->Model().SetSortIndicator(0, 0), model::kTrue);  // another column's: left alone
  EXPECT_EQ(orders(), (std::vector<std::int32_t>{0, 0, 2}));
  EXPECT_EQ(c->Model().SetSortIndicator(3, 1), model::kFalse);
  EXPECT_EQ(c->Model().SetSortIndicator(1, 3), model::kFalse);
  EXPECT_EQ(c->Model().SetSortIndicator(1, -1), model::kFalse);
  EXPECT_EQ(orders(), (std::vector<std::int32_t>{0, 0, 2}));
  // The arrow stays with its column when one before it goes.
  c->Model().RemoveCol(1);
  EXPECT_EQ(orders(), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(c->Model().SetSortIndicator(1, 0), model::kTrue);
  EXPECT_EQ(orders(), (std::vector<std::int32_t>{0, 0}));
}

// The arrow alone in the header's text colour: its box, at scale 1 and
// 2, and mirrored with the list (at the header's left end).
TEST_F(TextLooks, TheSortArrowScalesAndMirrors) {
  constexpr platform::Color kArrow = 0x00FF00;
  Columns({40, 100}, 300, 100);
  c->Model().SetColumnheaderValue(0, u"");
  c->Model().SetColumnheaderValue(1, u"");
  c->FontColor(kArrow);
  c->Model().SetSortIndicator(1, 1);
  auto arrow = [&] {
    struct Box { int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1; } b;
    for (int y = 0; y < c->Model().mRowHeight; ++y)
      for (int x = 0; x < c->PicMain.Pixels().width; ++x)
        if (Pixel(x, y) == kArrow) b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
    return std::vector<int>{b.x0, b.y0, b.x1, b.y1};
  };
  // Column 1's header text box is x 42..135: the arrow is its last 7 columns.
  EXPECT_EQ(arrow(), (std::vector<int>{129, 6, 135, 9}));
  c->RightToLeft(model::kTrue);
  EXPECT_EQ(arrow(), (std::vector<int>{300 - 1 - 135, 6, 300 - 1 - 129, 9}));
  c->RightToLeft(model::kFalse);
  c->Scale(2.0f);
  // The columns twice as wide, twice the inset and padding (box x
  // 84..271), a 25-pixel line: the arrow 15 wide and 8 high, centred on it.
  const model::Measures& k = c->Model().mMeasures;
  ASSERT_EQ(k.SortArrowWidth, 15);
  ASSERT_EQ(k.SortArrowHeight, 8);
  ASSERT_EQ(c->Model().mColumns[0].Width, 80);
  ASSERT_EQ(c->Model().mColumns[1].Width, 200);
  const int top = k.TextInset + (c->Model().mRowHeight - k.CellPadding - 8) / 2;
  EXPECT_EQ(arrow(), (std::vector<int>{257, top, 271, top + 7}));
}

// Mirrored, a text is aligned right in a right-to-left paragraph: cut, its
// logical end is lost at the box's left; with "…" that end is the ellipsis.
// Column 1's box mirrored is x 138..177.
TEST_F(TextLooks, AMirroredTextEndsInAnEllipsisToo) {
  Columns({20, 46}, 200, 100);
  c->Model().InsertItem(StringArray{u"", u"abcdefghij"});
  c->RightToLeft(model::kTrue);
  EXPECT_EQ(Row(26, 138, 178), "####.######.######.######.######.######.");
  c->Model().SetColumnEllipsis(1, 1);
  EXPECT_EQ(Row(26, 138, 178), ".....######.######.######.######.######.");
  c->Model().SetColumnheaderWidth(1, 86, model::kTrue);  // it fits: as it is
  EXPECT_EQ(Row(26, 108, 178), "######.######.######.######.######.######.######.######.######.######.");
}

// Column 0's text box (after the check box) is 19 pixels, column 1's 40,
// column 2 (masked) 40; rows at y 19 and 38.
TEST_F(TextLooks, ACutTextShowsWholeAsTheTooltipWhenAskedAndTheHostGivesNone) {
  Columns({40, 46, 46}, 300, 120);
  c->Model().SetColumnheaderValue(1, u"ABCDEFGHIJ");
  c->Model().InsertItem(StringArray{u"ab", u"abcdefghij", u"a very long secret"});
  c->Model().InsertItem(StringArray{u"abcdef", u"ab\r\ncdefghij", u"s"});
  c->Model().SetColumnPassword(2, model::kTrue);
  c->Model().Refresh();
  struct Case {
    const char16_t* host;
    bool cell_tips;
    float x, y;
    const char16_t* tip;
  };
  const Case cases[] = {
      {u"", false, 60, 25, u""},                       // off: as ever
      {u"", true, 60, 25, u"abcdefghij"},              // a cut cell
      {u"", true, 20, 25, u""},                        // one that fits
      {u"", true, 20, 44, u"abcdef"},                  // column 0, after the check box
      {u"", true, 60, 44, u"ab cdefghij"},             // its line break as drawn, a space
      {u"", true, 100, 25, u""},                       // masked: never the text
      {u"", true, 60, 5, u"ABCDEFGHIJ"},               // a cut header, in bold
      {u"", true, 20, 5, u""},                         // a header that fits
      {u"", true, 60, 70, u""},                        // below the last row
      {u"", true, 200, 25, u""},                       // right of the columns
      {u"the host's", true, 60, 25, u"the host's"},    // the host's text comes first
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "at " << k.x << ", " << k.y);
    host.tooltip = k.host;
    c->CellToolTips(k.cell_tips ? model::kTrue : model::kFalse);
    c->PicMain.FireMouseMove(0, 0, k.x, k.y);
    EXPECT_EQ(c->PicMain.ToolTipText(), std::u16string(k.tip));
  }
  // Mirrored, the pointer finds the cell where it is drawn.
  host.tooltip.clear();
  c->RightToLeft(model::kTrue);
  c->PicMain.FireMouseMove(0, 0, 300 - 1 - 60, 25);
  EXPECT_EQ(c->PicMain.ToolTipText(), u"abcdefghij");
  c->RightToLeft(model::kFalse);
  // The tooltip follows the text it rests on, and goes where none is cut.
  host.tooltip.clear();
  c->PicMain.FireMouseMove(0, 0, 60, 25);
  c->Model().EditItemCol(0, 1, u"abc", model::kTrue);
  c->PicMain.FireMouseMove(0, 0, 60, 25);
  EXPECT_EQ(c->PicMain.ToolTipText(), u"");
  // Scrolled: the row under the pointer is the one shown there.
  c->Model().SetColumnheaderWidth(0, 20, model::kTrue);
  for (int i = 0; i < 10; ++i) c->Model().InsertItem(StringArray{u"", u"row text too wide"});
  c->SetExtent(300, 60);
  c->Model().mVScrollValue = 1;
  c->Model().Refresh();
  c->PicMain.FireMouseMove(0, 0, 30, 25);
  EXPECT_EQ(c->PicMain.ToolTipText(), u"ab cdefghij");
}

// With the real fonts: stacks below the line (Myanmar u, medial ra;
// Tibetan u) come from fallback faces that need more room than the main
// face's line. Where the row has room between its grid lines they are
// drawn whole, as tall as pango draws them; where it has not, they are cut
// at the grid line and nowhere else.
class Stacks : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = platform::FixedMetrics();
    platform::SetFixedMetrics(false);
    ASSERT_TRUE(test::HavePangoView()) << "pango-view is missing (Debian: pango1.0-tools; scripts/deps.sh installs it)";
    c = Control::Create(host);
  }
  void TearDown() override {
    c.reset();
    platform::SetFixedMetrics(previous_);
  }
  // The ink of column 0's cell (no check box) in the rows first to last.
  test::InkBox CellInk(std::int32_t first, std::int32_t last) {
    const platform::Bitmap& b = c->PicMain.Pixels();
    test::InkBox box;
    for (int y = first; y <= last; ++y)
      for (int x = 2; x < 96; ++x)
        if ((b.At(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          box.x0 = std::min(box.x0, x), box.x1 = std::max(box.x1, x);
          box.y0 = std::min(box.y0, y), box.y1 = std::max(box.y1, y);
        }
    return box;
  }
  // The line drawn on its own, in the surface's font, with nothing to cut it, at `top`.
  test::InkBox FreeInk(const std::u16string& text, std::int32_t top) {
    platform::RealFont* font = platform::CurrentTextEngine().Realize(c->PicMain.FontAttributes());
    platform::Bitmap b;
    b.Resize(100, 200, 0xFFFFFF);
    font->Draw(b, {0, 0, 100, 200}, 0, top, text, 0x000000);
    return test::InkOf(b);
  }
  test::RecordingHost host;
  std::shared_ptr<Control> c;
  bool previous_ = false;
};

TEST_F(Stacks, BelowTheLineAreDrawnWholeWhereTheRowHasRoom) {
  struct Case {
    std::u16string text;
    std::string utf8;
  };
  const Case cases[] = {{u"\u1000\u102F", "\u1000\u102F"}, {u"\u1000\u103C", "\u1000\u103C"},
                        {u"\u0F40\u0F74", "\u0F40\u0F74"}};
  c->BackColor(0xFFFFFF);
  c->FontColor(0x000000);
  c->HasCheckBox(model::kFalse);
  c->Model().ColumnCount(1);
  c->Model().SetColumnheaderWidth(0, 100);
  c->Model().InsertItem(StringArray{u""});
  c->Model().InsertItem(StringArray{u""});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.utf8);
    platform::Bitmap pango;
    ASSERT_TRUE(test::PangoLine(k.utf8, "DejaVu Sans", 9, &pango));
    const test::InkBox p = test::InkOf(pango);
    ASSERT_FALSE(p.empty());
    for (const bool grid : {true, false}) {
      SCOPED_TRACE(grid ? "grid lines" : "no grid lines");
      c->HasHorizBorder(grid ? model::kTrue : model::kFalse);
      for (const std::int64_t size : {90000, 200000}) {
        SCOPED_TRACE(size);
        c->font()->SetSize(size);
        c->SetExtent(120, 200);
        c->Model().EditItemCol(1, 0, k.text, model::kTrue);
        // The second row, below the first one's grid line.
        const std::int32_t height = c->Model().mRowHeight, top = 2 * height;
        // The row's room: from its top to the row above its grid line (to its
        // last row without one).
        const std::int32_t last = top + height - 1 - (grid ? 2 : 0);
        const test::InkBox ink = CellInk(top, top + height - 1 - (grid ? 2 : 0)), free = FreeInk(k.text, top + 2);
        ASSERT_FALSE(ink.empty());
        EXPECT_EQ(ink.y0, std::max(free.y0, top));
        EXPECT_EQ(ink.y1, std::min(free.y1, last)) << "the row has room down to " << last;
        if (size == 90000) {
          EXPECT_LE(free.y1, last) << "at 9 points the row has room for the whole stack";
          EXPECT_NEAR(ink.y1 - ink.y0, p.y1 - p.y0, 1) << "pango's ink is " << p.y1 - p.y0 + 1 << " rows high";
        }
      }
    }
  }
}

}  // namespace
}  // namespace gm
