// The list at a scale and mirrored: the fixed measures times the scale,
// sprites drawn for it, the pictures and the pointer, keys and clicks of
// the right-to-left layout. Fixed metrics: at scale s the line height is
// round(12 s), so TextHeightU("Ay") is 13, 19 and 25 at 1, 1.5 and 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "input/mouse.h"
#include "platform/bitmap.h"
#include "render/render_test_util.h"

namespace gm {
namespace {

constexpr platform::Color kFrame = 0x5A5A5A;  // the check box's frame
constexpr platform::Color kThumbLight = 0xAAAAAA, kThumbFace = 0x646464, kThumbDark = 0x2D2D2D;

class Looks : public test::RepaintTest {
 protected:
  // Three columns, 30 rows (the vertical bar shows), the second row checked.
  void List(std::int32_t w, std::int32_t h, const std::vector<std::int32_t>& widths = {80, 60, 50}) {
    Columns(widths, w, h);
    for (int i = 0; i < 30; ++i) {
      StringArray cols{u"ab", u"x", u"y"};
      c->Model().InsertItem(cols, -1, model::kFalse, i == 1 ? 2 : 0);
    }
    c->Model().Refresh();
  }
  const model::ListModel& M() const { return c->Model(); }
  std::int32_t W() const { return c->PicMain.Width(); }
  std::int32_t TextHeight() const { return M().mRowHeight - M().mMeasures.CellPadding; }
  void Press(float x, float y, std::int16_t shift = 0) {
    c->PicMain.FireMouseDown(1, shift, x, y);
    c->PicMain.FireMouseUp(1, shift, x, y);
  }
  platform::Bitmap Picture() const { return c->PicMain.Pixels(); }
};

struct ScaleCase {
  float scale;
  std::int32_t bar, padding, inset, gap, line, grab, text_height;
};

TEST_F(Looks, EveryFixedMeasureFollowsTheScale) {
  const ScaleCase cases[] = {
      {1.0f, 17, 6, 2, 2, 1, 3, 13},
      {1.5f, 26, 9, 3, 3, 2, 4, 19},  // 25.5, 4.5 and 1.5 round halves to even
      {2.0f, 34, 12, 4, 4, 2, 6, 25},
  };
  for (const ScaleCase& k : cases) {
    SCOPED_TRACE(k.scale);
    c = Control::Create(host);
    c->Scale(k.scale);
    List(300, 240);
    const model::Measures& m = M().mMeasures;
    EXPECT_EQ(m.ScrollBarThickness, k.bar);
    EXPECT_EQ(m.CellPadding, k.padding);
    EXPECT_EQ(m.TextInset, k.inset);
    EXPECT_EQ(m.CheckBoxGap, k.gap);
    EXPECT_EQ(m.LineWidth, k.line);
    EXPECT_EQ(m.BorderGrab, k.grab);
    // The font is realised at the scaled size, not drawn small and blown up.
    EXPECT_EQ(TextHeight(), k.text_height);
    EXPECT_EQ(M().mRowHeight, k.text_height + k.padding);

    // The vertical bar is `bar` pixels thick: its track starts there.
    const model::ScrollBarLayout& V = M().mVScrollLayout;
    ASSERT_EQ(M().mVScrollVisible, model::kTrue);
    EXPECT_EQ(V.Button1Left, W() - k.bar);
    EXPECT_EQ(V.ButtonSize, k.bar);
    EXPECT_EQ(V.ThumbSize, k.bar);  // the thumb is never smaller than a button
    const std::int32_t track_y = V.ThumbBottom + 2;
    EXPECT_EQ(Pixel(W() - k.bar, track_y), test::kTrack);
    EXPECT_NE(Pixel(W() - k.bar - 1, track_y), test::kTrack);

    // Row 0's check box: its frame's left column at the inset, its side the
    // text height; column 0's text after it and the gap.
    const std::int32_t top = M().mRowHeight, box_top = top + k.inset;
    EXPECT_EQ(Pixel(k.inset, box_top + TextHeight() / 2), kFrame);
    EXPECT_EQ(Pixel(k.inset + TextHeight() - 1, box_top + TextHeight() / 2), kFrame);
    EXPECT_EQ(Pixel(k.inset - 1, box_top + TextHeight() / 2), test::kBack);
    const std::int32_t text_x = k.inset + TextHeight() + k.gap;
    EXPECT_EQ(Pixel(text_x, box_top + 2), test::kInk);
    EXPECT_EQ(Pixel(text_x - 1, box_top + 2), test::kBack);
    // Column 1 (from x 80: its width was set at the scale) has its text at the inset.
    EXPECT_EQ(Pixel(80 + k.inset, box_top + 2), test::kInk);
    EXPECT_EQ(Pixel(80 + k.inset - 1, box_top + 2), test::kBack);

    // Row 0's grid line: `line` rows of the border colour over `line` of
    // the back colour, ending on the row's last pixel row.
    const std::int32_t bottom = top + M().mRowHeight - 1;
    const std::int32_t x = M().mColumns[0].Width + M().mColumns[1].Width + 10;  // past the texts
    for (std::int32_t r = 0; r < k.line; ++r) {
      EXPECT_EQ(Pixel(x, bottom - r), test::kBack) << "row " << bottom - r;
      EXPECT_EQ(Pixel(x, bottom - k.line - r), test::kBorder) << "row " << bottom - k.line - r;
    }
    EXPECT_EQ(Pixel(x, bottom - 2 * k.line), test::kBack);
  }
}

TEST_F(Looks, BackToScaleOneGivesTodaysPixels) {
  List(300, 200);
  const platform::Bitmap before = Picture();
  const std::vector<model::ColumnInfo> columns = M().mColumns;
  c->Scale(2.0f);
  c->Scale(1.0f);
  EXPECT_EQ(M().mMeasures, model::Measures{});
  for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(M().mColumns[i].Width, columns[i].Width);
  const platform::Bitmap after = Picture();
  ASSERT_EQ(after.width, before.width);
  EXPECT_TRUE(after.pixels == before.pixels);
}

TEST_F(Looks, ScaleKeepsTheListsProportionsAndRefusesOtherValues) {
  List(300, 200);
  c->Model().SetColumnheaderWidth(2, 0);
  host.log.clear();
  c->Scale(1.5f);
  EXPECT_EQ(M().mColumns[0].Width, 120);
  EXPECT_EQ(M().mColumns[1].Width, 90);
  EXPECT_EQ(M().mColumns[2].Width, 0);  // a column that takes no room keeps 0
  EXPECT_EQ(host.log, (std::vector<std::string>{"propertychanged Scale"}));
  c->Scale(1.5f);  // the same value: nothing
  EXPECT_EQ(host.log.size(), 1u);
  for (float bad : {0.5f, 0.0f, 4.01f, -2.0f, std::nanf(""), INFINITY}) {
    try {
      c->Scale(bad);
      ADD_FAILURE() << bad << " was taken";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), kErrInvalidValue) << bad;
    }
    EXPECT_EQ(c->Scale(), 1.5f);
    EXPECT_EQ(M().mColumns[0].Width, 120);
  }
  c->Scale(4.0f);  // the largest
  EXPECT_EQ(M().mColumns[0].Width, 320);
  EXPECT_EQ(M().mMeasures.ScrollBarThickness, 68);
}

// The keyboard focus rectangle is dotted in squares of the line width:
// each of its four lines is that many pixels thick, every pixel row (or
// column) of a line dotted alike, wherever the line starts, and the dots
// and gaps along it that long (the ends may be cut). Around a row, at 1,
// 1.5 and 2.
TEST_F(Looks, TheFocusRectangleIsDottedInTheLineWidth) {
  for (const float scale : {1.0f, 1.5f, 2.0f}) {
    SCOPED_TRACE(scale);
    c = Control::Create(host);
    c->Scale(scale);
    List(300, 220);
    c->KeyboardSelection(model::kTrue);
    c->UserControl_GotFocus();
    const std::int32_t t = M().mMeasures.LineWidth;
    ASSERT_EQ(t, scale == 1.0f ? 1 : 2);
    auto ink = [&](int x, int y) { return Pixel(x, y) == test::kInk ? '#' : '.'; };
    auto horizontal = [&](int y, int x0, int x1) {
      std::string s;
      for (int x = x0; x <= x1; ++x) s += ink(x, y);
      return s;
    };
    auto vertical = [&](int x, int y0, int y1) {
      std::string s;
      for (int y = y0; y <= y1; ++y) s += ink(x, y);
      return s;
    };
    // Runs of ink and of paper t long, but for the first and the last.
    auto dotted = [&](const std::string& line) {
      std::vector<std::size_t> runs;
      for (std::size_t i = 0, j = 0; i < line.size(); i = j) {
        for (j = i; j < line.size() && line[j] == line[i]; ++j) {}
        runs.push_back(j - i);
      }
      if (runs.size() < 4) return false;
      for (std::size_t r = 1; r + 1 < runs.size(); ++r)
        if (runs[r] != static_cast<std::size_t>(t)) return false;
      return true;
    };
    struct Rect { int x1, y1, x2, y2; };
    const int rows_top = M().mRowHeight;
    for (const std::int32_t row : {2, 3}) {  // rows starting at an odd and an even pixel at every scale
      c->FocusedItem(row);
      const int top = rows_top + row * M().mRowHeight;
      const Rect r{0, top, 299 - M().mMeasures.ScrollBarThickness, top + M().mRowHeight - 1};
      for (const auto& [name, lines] : std::vector<std::pair<const char*, std::vector<std::string>>>{
               {"top", {horizontal(r.y1, r.x1, r.x2), horizontal(r.y1 + t - 1, r.x1, r.x2)}},
               {"bottom", {horizontal(r.y2 - t + 1, r.x1, r.x2), horizontal(r.y2, r.x1, r.x2)}},
               {"left", {vertical(r.x1, r.y1 + t, r.y2 - t), vertical(r.x1 + t - 1, r.y1 + t, r.y2 - t)}},
               {"right", {vertical(r.x2 - t + 1, r.y1 + t, r.y2 - t), vertical(r.x2, r.y1 + t, r.y2 - t)}}}) {
        SCOPED_TRACE(std::string(name) + " of row " + std::to_string(row));
        EXPECT_EQ(lines[0], lines[1]);
        EXPECT_TRUE(dotted(lines[0])) << lines[0];
      }
    }
  }
}

TEST_F(Looks, BorderGrabFollowsTheScale) {
  c->Scale(2.0f);
  List(400, 240);
  const std::int32_t right = M().mColumns[0].Width - 1;  // 159
  const float y = 5;
  c->PicMain.FireMouseDown(1, 0, static_cast<float>(right + 6), y);
  EXPECT_EQ(M().mResizeColumn, 0);
  c->PicMain.FireMouseUp(1, 0, static_cast<float>(right + 6), y);
  host.events.clear();
  Press(static_cast<float>(right + 7), y);
  EXPECT_EQ(host.Count(EventId::kColumnClick), 1);
}

// The bars' pictures at scale 2 are those drawn at twice the size, copied
// one to one: the thumb's three greys and its bevel four pixels wide, and
// an arrow whose edge steps by single pixels (a blown-up picture steps by
// two). At 1.5 they are filtered down from those: still no pixel doubled.
TEST_F(Looks, SpritesAreDrawnForTheScale) {
  c->Scale(2.0f);
  List(300, 240);
  const model::ScrollBarLayout& V = M().mVScrollLayout;
  std::set<platform::Color> thumb;
  for (std::int32_t y = V.ThumbTop; y <= V.ThumbBottom; ++y)
    for (std::int32_t x = V.ThumbLeft; x <= V.ThumbRight; ++x) thumb.insert(Pixel(x, y) & 0xFFFFFF);
  EXPECT_EQ(thumb, (std::set<platform::Color>{kThumbLight, kThumbFace, kThumbDark}));
  EXPECT_EQ(Pixel(V.ThumbLeft + 10, V.ThumbTop + 3), kThumbLight);
  EXPECT_EQ(Pixel(V.ThumbLeft + 10, V.ThumbTop + 4), kThumbFace);
  EXPECT_EQ(Pixel(V.ThumbLeft + 10, V.ThumbBottom - 3), kThumbDark);

  // The up arrow: some 2 x 2 block on even offsets holds two colours.
  bool single_steps = false;
  for (std::int32_t y = V.Button1Top; y + 1 <= V.Button1Bottom; y += 2)
    for (std::int32_t x = V.Button1Left; x + 1 <= V.Button1Right; x += 2) {
      const platform::Color p = Pixel(x, y);
      if (Pixel(x + 1, y) != p || Pixel(x, y + 1) != p || Pixel(x + 1, y + 1) != p) single_steps = true;
    }
  EXPECT_TRUE(single_steps);

  c->Scale(1.5f);
  const model::ScrollBarLayout& V15 = M().mVScrollLayout;
  ASSERT_EQ(V15.ThumbSize, 26);
  EXPECT_EQ(Pixel(V15.ThumbLeft, V15.ThumbTop), kThumbLight);
  EXPECT_EQ(Pixel(V15.ThumbLeft + 13, V15.ThumbTop + 13), kThumbFace);
  EXPECT_EQ(Pixel(V15.ThumbRight, V15.ThumbBottom), kThumbDark);
  // The check box is filtered to its side: its frame, a solid 5/50 of the
  // side, keeps a full pixel of the frame's grey at the outside.
  const std::int32_t box_top = M().mRowHeight + M().mMeasures.TextInset;
  EXPECT_EQ(Pixel(M().mMeasures.TextInset, box_top + TextHeight() / 2), kFrame);
}

TEST_F(Looks, ScaleAndMirroredPictures) {
  // Golden-free: the mirrored list with neither texts nor check boxes is
  // its left-to-right picture mirrored, bars, lines, selection and all.
  c->Model().mHasCheckBox = model::kFalse;
  Columns({60, 56, 40}, 130, 100);
  for (int i = 0; i < 8; ++i) {
    StringArray cols{u"", u"", u""};
    c->Model().InsertItem(cols);
  }
  for (int k = 0; k < 3; ++k) c->Model().SetColumnheaderValue(k, u"");
  c->Model().SetItemSelected(2, model::kTrue);
  c->Model().mHScrollValue = 9;
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    c->Scale(scale);
    c->SetExtent(static_cast<std::int32_t>(130 * scale), static_cast<std::int32_t>(100 * scale));
    ASSERT_EQ(M().mHScrollVisible, model::kTrue);
    ASSERT_EQ(M().mVScrollVisible, model::kTrue);
    c->RightToLeft(model::kFalse);
    platform::Bitmap want = Picture();
    // The thumbs, the vertical bar's arrows and the corner keep their
    // pictures the right way round; everything else is mirrored.
    const std::int32_t t = M().mMeasures.ScrollBarThickness;
    const model::ScrollBarLayout &H = M().mHScrollLayout, &V = M().mVScrollLayout;
    const auto keep = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
      for (std::int32_t r = y; r < y + h; ++r) std::reverse(&want.At(x, r), &want.At(x, r) + w);
    };
    keep(H.ThumbLeft, H.ThumbTop, t, t);
    keep(V.Button1Left, V.Button1Top, t, V.ButtonSize);
    keep(V.Button2Left, V.Button2Top, t, V.ButtonSize);
    keep(V.ThumbLeft, V.ThumbTop, t, t);
    keep(W() - t, c->PicMain.Height() - t, t, t);
    platform::MirrorColumns(want);
    c->RightToLeft(model::kTrue);
    EXPECT_TRUE(Picture().pixels == want.pixels);
  }
}

TEST_F(Looks, MirroredTextsAlignRightAndTheCheckBoxStaysTheRightWayRound) {
  List(300, 200);
  const platform::Bitmap ltr = Picture();
  c->RightToLeft(model::kTrue);
  const std::int32_t top = M().mRowHeight, y = top + 2 + 2;  // inside the glyphs' blocks
  // Column 1 spans [80, 139] left to right, [160, 219] mirrored; its text
  // box is 54 wide, "x" one 7-pixel advance whose block is 6 wide.
  const std::int32_t box_left = W() - (80 + 2 + 54), box_right = box_left + 54 - 1;
  EXPECT_EQ(Pixel(box_right - 1, y), test::kInk);
  EXPECT_EQ(Pixel(box_right, y), test::kBack);
  EXPECT_EQ(Pixel(box_right - 6, y), test::kInk);
  EXPECT_EQ(Pixel(box_right - 7, y), test::kBack);
  EXPECT_EQ(Pixel(box_left, y), test::kBack);
  // The header's bold text too: "H1", two 8-pixel advances.
  EXPECT_EQ(Pixel(box_right - 1, 4), test::kInk);
  EXPECT_EQ(Pixel(box_right - 16, 4), test::kHeaderBack);

  // Column 0 at the right edge, its check box at the right of the row, the
  // right way round: its square is the left-to-right one's, pixel for pixel.
  const std::int32_t side = TextHeight();
  const std::int32_t box_x = W() - (2 + side);
  for (int row : {0, 1}) {
    const std::int32_t box_y = top + row * M().mRowHeight + 2;
    for (std::int32_t dy = 0; dy < side; ++dy)
      for (std::int32_t dx = 0; dx < side; ++dx)
        ASSERT_EQ(Pixel(box_x + dx, box_y + dy), ltr.At(2 + dx, box_y + dy)) << row << " " << dx << "," << dy;
  }
  // "ab" in column 0 ends left of the box and its gap.
  EXPECT_EQ(Pixel(box_x - 2 - 2, y), test::kInk);
  EXPECT_EQ(Pixel(box_x - 2 - 1, y), test::kBack);
  // The vertical bar on the left.
  EXPECT_EQ(Pixel(5, M().mVScrollLayout.ThumbBottom + 2), test::kTrack);

  // So at scale 2, where the box's picture is filtered to its side.
  c->Scale(2.0f);
  c->RightToLeft(model::kFalse);
  const platform::Bitmap ltr2 = Picture();
  c->RightToLeft(model::kTrue);
  const std::int32_t side2 = TextHeight(), inset2 = M().mMeasures.TextInset;
  for (int row : {0, 1}) {
    const std::int32_t box_y = M().mRowHeight * (row + 1) + inset2;
    for (std::int32_t dy = 0; dy < side2; ++dy)
      for (std::int32_t dx = 0; dx < side2; ++dx)
        ASSERT_EQ(Pixel(W() - (inset2 + side2) + dx, box_y + dy), ltr2.At(inset2 + dx, box_y + dy))
            << row << " " << dx << "," << dy;
  }
}

TEST_F(Looks, MirroredPointerKeysAndDrags) {
  List(300, 200);
  c->RightToLeft(model::kTrue);
  const std::int32_t top = M().mRowHeight;
  // The check box at the right of row 0 toggles it.
  host.events.clear();
  Press(static_cast<float>(W() - 1 - 2 - 5), static_cast<float>(top + 2 + 5));
  ASSERT_EQ(host.Count(EventId::kItemCheck), 1);
  EXPECT_EQ(c->Model().GetItemCheckbox(0), model::kTrue);
  // The host hears the pointer where it was.
  for (const auto& e : host.events) {
    if (e.id == EventId::kMouseDown) {
      EXPECT_FLOAT_EQ(static_cast<float>(e.args[2].d), static_cast<float>(W() - 1 - 7));
    }
  }
  // Its left part (mirrored: the text) selects without checking.
  host.events.clear();
  Press(static_cast<float>(W() - 1 - 40), static_cast<float>(top + M().mRowHeight + 5));
  EXPECT_EQ(host.Count(EventId::kItemCheck), 0);
  EXPECT_EQ(M().mSelectedIndex, 1);
  // A header click near the right edge is column 0's.
  host.events.clear();
  Press(static_cast<float>(W() - 20), 5);
  ASSERT_EQ(host.Count(EventId::kColumnClick), 1);
  for (const auto& e : host.events) {
    if (e.id == EventId::kColumnClick) {
      EXPECT_EQ(e.args[0].i, 0);
    }
  }
  // Column 0's border is its left edge now: dragged 10 pixels to the left it widens by 10.
  const float border = static_cast<float>(W() - 1 - 79);
  c->PicMain.FireMouseDown(1, 0, border, 5);
  ASSERT_EQ(M().mResizeColumn, 0);
  c->PicMain.FireMouseMove(1, 0, border - 10, 5);
  host.clock.Advance(20);
  c->PicMain.FireMouseUp(1, 0, border - 10, 5);
  EXPECT_EQ(M().mColumns[0].Width, 90);
  // The sizing pointer shows over it.
  c->PicMain.FireMouseMove(0, 0, static_cast<float>(W() - 1 - 89), 5);
  EXPECT_EQ(c->PicMain.MousePointer(), input::kPointerSizeWE);
  // The vertical bar's lower button is at the left.
  const std::int32_t v0 = M().mVScrollValue;
  Press(5, static_cast<float>(M().mVScrollLayout.Button2Top + 3));
  EXPECT_EQ(M().mVScrollValue, v0 + 1);
  // Left shows the columns further on: the horizontal value grows.
  c->Model().SetColumnheaderWidth(2, 400, model::kTrue);
  ASSERT_EQ(M().mHScrollVisible, model::kTrue);
  c->PicMain.FireKeyDown(37, 0);  // Left
  EXPECT_EQ(M().mHScrollValue, 1);
  c->PicMain.FireKeyDown(39, 0);  // Right
  EXPECT_EQ(M().mHScrollValue, 0);
  // The horizontal bar runs the other way: its first button, decreasing,
  // is at the right; a press on the left one increases the value.
  // (The corner, left of it, is over the vertical bar.)
  const std::int32_t y = M().mHScrollLayout.Button1Top + 3;
  Press(static_cast<float>(M().mMeasures.ScrollBarThickness + 3), static_cast<float>(y));
  EXPECT_EQ(M().mHScrollValue, 1);
  Press(static_cast<float>(W() - 1 - 3), static_cast<float>(y));
  EXPECT_EQ(M().mHScrollValue, 0);
  // Held, the left button repeats: one step, then after 500 ms one every 50.
  c->PicMain.FireMouseDown(1, 0, static_cast<float>(M().mMeasures.ScrollBarThickness + 3), static_cast<float>(y));
  EXPECT_EQ(M().mHScrollValue, 1);
  host.clock.Advance(500);
  host.clock.Advance(50);
  host.clock.Advance(50);
  EXPECT_EQ(M().mHScrollValue, 4);
  c->PicMain.FireMouseUp(1, 0, static_cast<float>(M().mMeasures.ScrollBarThickness + 3), static_cast<float>(y));
}

}  // namespace
}  // namespace gm
