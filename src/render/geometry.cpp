// Pass geometry, column edges and the check-box square.
#include "render/geometry.h"

#include <algorithm>

#include "model/errors.h"

namespace gm::render {

namespace {
// Division rounded down, also for a negative dividend.
std::int32_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division truncates toward zero, so an inexact quotient of mixed signs comes out one too
  // high: -5 / 20 gives 0 and becomes -1, while -40 / 20 is exact and stays -2.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<std::int32_t>(q);
}
}  // namespace

// mRowHeight must be current before the call; Repaint assigns it from RowHeightFor first. The
// overflow throw comes before the first write to s, so a failed call leaves the state as it was.
PassGeometry LayOutPass(model::ControlState& s, std::int32_t surface_width, std::int32_t surface_height) {
  PassGeometry g;
  g.SurfaceWidth = surface_width;
  g.SurfaceHeight = surface_height;
  const model::Measures& k = s.mMeasures;
  g.TextHeight = s.mRowHeight - k.CellPadding;
  const bool header = s.mHasColumnheader == model::kTrue;
  g.RowsTop = header ? s.mRowHeight : 0;
  g.RowsAreaHeight = header ? surface_height - s.mRowHeight : surface_height;

  std::int64_t total = 0;
  for (std::int32_t i = 0; i < s.mColumnCount && i < static_cast<std::int32_t>(s.mColumns.size()); ++i) {
    if (s.mColumns[i].Width > 0) total += s.mColumns[i].Width;
  }
  if (total > INT32_MAX) throw RuntimeError(kErrOverflow);
  s.mTotalColumnsWidth = static_cast<std::int32_t>(total);

  // Vertical first; the horizontal bar is decided once, with that width.
  g.VScrollVisible = g.RowsAreaHeight < s.mListHeight;
  g.AvailableWidth = g.VScrollVisible ? surface_width - k.ScrollBarThickness : surface_width;
  if (g.AvailableWidth < s.mTotalColumnsWidth) {
    g.HScrollVisible = true;
    g.ListHeight = surface_height - k.ScrollBarThickness;
    g.RowsAreaHeight -= k.ScrollBarThickness;
    // The horizontal bar takes height from the rows and can so bring in the vertical one. With no
    // header, a 100 x 100 surface, a list 100 high, columns 120 wide and bars of 17, the rows fit
    // at first; the horizontal bar leaves them 83, so the vertical bar shows and AvailableWidth
    // drops to 83.
    if (!g.VScrollVisible && g.RowsAreaHeight < s.mListHeight) {
      g.VScrollVisible = true;
      g.AvailableWidth -= k.ScrollBarThickness;
    }
  } else {
    g.HScrollVisible = false;
    g.ListHeight = surface_height;
  }
  g.RowsRight = g.AvailableWidth - 1;
  g.RowsBottom = g.ListHeight - 1;
  s.mHScrollVisible = model::ToBool16(g.HScrollVisible);
  s.mVScrollVisible = model::ToBool16(g.VScrollVisible);
  // A row that fits only in part is not counted: 83 pixels at 20 a row give 4.
  s.mVisibleRows = s.mRowHeight > 0 ? FloorDiv(g.RowsAreaHeight, s.mRowHeight) : 0;
  return g;
}

void ColumnEdges::Load() {
  count_ = std::min<std::int32_t>(s_.mColumnCount, static_cast<std::int32_t>(s_.mColumns.size()));
  // Past the last column width_ and span_ keep the previous column's values, so they may be read
  // only while Done() is false.
  if (index_ >= count_) return;
  width_ = s_.mColumns[index_].Width;
  span_ = SpanOf(left_, width_);
}

CheckBoxSquare RowCheckBox(const model::ControlState& s, std::int32_t row_top) {
  CheckBoxSquare b;
  const model::Measures& k = s.mMeasures;
  b.Left = -std::int64_t(s.mHScrollValue) + k.TextInset;
  b.Top = row_top + k.TextInset;
  b.Side = s.mRowHeight - k.CellPadding;
  const std::int32_t width = s.mColumns.empty() ? 0 : s.mColumns[0].Width;
  // With a Side of 14 and a CellPadding of 6, a column 10 wide shows 4 pixels of the box; one 4
  // wide gives -2, which Contains never matches.
  b.VisibleWidth = width > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(b.Side, std::int64_t(width) - k.CellPadding)) : 0;
  return b;
}

TextBox CellTextBox(const model::ControlState& s, std::int32_t column, const ColumnSpan& c, std::int32_t width,
                    std::int32_t text_height) {
  const model::Measures& k = s.mMeasures;
  TextBox b{c.Left + k.TextInset, c.TakesRoom ? width - k.CellPadding : 0};
  if (column == 0 && s.mHasCheckBox == model::kTrue && b.Width > 0) {
    b.Left += model::CheckBoxRoom(text_height, k);
    b.Width -= model::CheckBoxRoom(text_height, k);
  }
  return b;
}

HeaderBoxes HeaderTextBoxes(const model::ControlState& s, std::int32_t column, const ColumnSpan& c,
                            std::int32_t width) {
  const model::Measures& k = s.mMeasures;
  HeaderBoxes h;
  h.Text = TextBox{c.Left + k.TextInset, c.TakesRoom ? width - k.CellPadding : 0};
  const std::int32_t order =
      column >= 0 && column < static_cast<std::int32_t>(s.mColumns.size()) ? s.mColumns[column].SortOrder : 0;
  if (order != model::kSortNone && h.Text.Width >= k.SortArrowWidth) {
    h.ArrowOrder = order;
    h.Arrow = TextBox{h.Text.Left + h.Text.Width - k.SortArrowWidth, k.SortArrowWidth};
    // The arrow takes the right end of the text box. With a width of 40, an arrow of 9 and a gap
    // of 4, it starts 31 pixels in and the text keeps 27. A box of 10 leaves the text -3, which
    // callers treat as no text.
    h.Text.Width -= k.SortArrowWidth + k.SortArrowGap;
  }
  return h;
}

}  // namespace gm::render
