// Geometry shared by drawing and hit-testing, each rule written once:
// the pass geometry of a repaint, the column edges (row pass, header pass,
// header hit-test, sizing pointer, border drag), a row's check-box square
// (drawn and pressed) and the rows' rectangles.
#pragma once
#include <cstdint>

#include "model/sizes.h"
#include "model/state.h"

namespace gm::render {

// The values of one repaint pass, in pixels of PicMain (right and bottom inclusive).
struct PassGeometry {
  std::int32_t SurfaceWidth = 0, SurfaceHeight = 0;
  std::int32_t TextHeight = 0;       // mRowHeight - 6
  std::int32_t RowsTop = 0;          // y of the first row: below the header when it is shown
  std::int32_t RowsAreaHeight = 0;   // what the rows may take, header and horizontal bar excluded
  std::int32_t AvailableWidth = 0;   // width in which columns show: less the vertical bar
  std::int32_t ListHeight = 0;       // height less the horizontal bar
  std::int32_t RowsRight = 0;        // AvailableWidth - 1: last pixel column of rows, header and lines
  std::int32_t RowsBottom = 0;       // ListHeight - 1: last pixel row of the list area
  bool HScrollVisible = false, VScrollVisible = false;
};

// The pass geometry from the surface size, the row height and the columns,
// deciding which bars show (vertical first; the horizontal decision is taken
// once). Sets mTotalColumnsWidth, mHScrollVisible, mVScrollVisible and
// mVisibleRows. A total column width beyond int32 is overflow (error 6).
PassGeometry LayOutPass(model::ControlState& s, std::int32_t surface_width, std::int32_t surface_height);

// One column's extent along x, inclusive. 64-bit: widths are any int32 and
// their sum may pass the 32-bit range off screen.
struct ColumnSpan {
  std::int64_t Left = 0;
  std::int64_t Right = 0;     // Left + Width - 1; Left itself when the column takes no room
  bool TakesRoom = false;     // Width > 0
  // Some pixel of [0, rows_right] lies in the column.
  bool Visible(std::int32_t rows_right) const { return Right >= 0 && Left <= rows_right; }
};

// The columns' edges from column 0, whose left edge is 0 - mHScrollValue; a
// column of Width <= 0 takes no room, so the next one starts where it did:
//   for (ColumnEdges c(state); !c.Done(); c.Next()) use(c.Index(), c.Span());
class ColumnEdges {
 public:
  explicit ColumnEdges(const model::ControlState& s) : s_(s), left_(-std::int64_t(s.mHScrollValue)) { Load(); }
  bool Done() const { return index_ >= count_; }
  std::int32_t Index() const { return index_; }
  const ColumnSpan& Span() const { return span_; }
  std::int32_t Width() const { return width_; }
  void Next() {
    if (span_.TakesRoom) left_ = span_.Right + 1;
    ++index_;
    Load();
  }

 private:
  void Load();
  const model::ControlState& s_;
  std::int64_t left_;
  std::int32_t index_ = 0;
  std::int32_t count_ = 0;
  std::int32_t width_ = 0;
  ColumnSpan span_;
};

// Span of one column given its left edge and width (the rule ColumnEdges walks by).
inline ColumnSpan SpanOf(std::int64_t left, std::int32_t width) {
  return width > 0 ? ColumnSpan{left, left + width - 1, true} : ColumnSpan{left, left, false};
}

// The rectangle of a row laid out with its top at `top`.
struct RowSpan {
  std::int32_t Top = 0;
  std::int32_t Bottom = 0;  // Top + mRowHeight - 1
};
inline RowSpan RowAt(std::int32_t top, std::int32_t row_height) {
  return RowSpan{top, static_cast<std::int32_t>(std::int64_t(top) + row_height - 1)};
}
// The i-th row of a pass, counted from the first row shown (0 = the row of
// mVScrollValue).
inline RowSpan VisibleRow(const PassGeometry& g, std::int32_t row_height, std::int32_t i) {
  return RowAt(static_cast<std::int32_t>(g.RowsTop + std::int64_t(i) * row_height), row_height);
}

// A row's check box: a square of the text height at column 0's text-box
// origin, of which the part inside column 0's text area shows (and takes
// presses): VisibleWidth = min(Side, Width - 6), 0 when column 0 takes no room.
struct CheckBoxSquare {
  std::int64_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Side = 0;
  std::int32_t VisibleWidth = 0;  // may be 0 or less: nothing shows, nothing is hit
  bool Contains(std::int64_t x, std::int64_t y) const {
    return Left <= x && x < Left + VisibleWidth && Top <= y && y < std::int64_t(Top) + Side;
  }
};
CheckBoxSquare RowCheckBox(const model::ControlState& s, std::int32_t row_top);

// Where a cell's text goes along x: Width <= 0 when it shows no text. Column
// 0's starts after the check box when rows have one.
struct TextBox {
  std::int64_t Left = 0;
  std::int32_t Width = 0;
};
TextBox CellTextBox(const model::ControlState& s, std::int32_t column, const ColumnSpan& c, std::int32_t width,
                    std::int32_t text_height);

// A header's text box and its sort arrow (which shows only where the text
// box has room for it): Arrow.Width is 0 when there is none.
struct HeaderBoxes {
  TextBox Text;
  TextBox Arrow;
  std::int32_t ArrowOrder = 0;  // model::SortOrder
};
HeaderBoxes HeaderTextBoxes(const model::ControlState& s, std::int32_t column, const ColumnSpan& c,
                            std::int32_t width);

}  // namespace gm::render
