// The full repaint, from scratch every time; nothing is drawn incrementally.
//
//  1  PicMain covers the control (its Resize event, if the size changed)
//  2  no columns: stop, nothing drawn
//  3  clear to the back colour
//  4  row height from "Ay"; the header takes the first row
//  5  total width of the columns that take room
//  6  which bars show: vertical first, then horizontal (which may bring the
//     vertical); rows right / rows bottom; whole rows that fit
//  7  no room: "Size too small" and stop
//  8  scroll limits; 9 a held button on a bar, then the bars' layout
//  10 stretch mode for the sprites; 11 the row pass (press, fill, cells,
//     grid line), from the first visible row until one starts below the list
//  12 header background; 13 separators and bold header texts, until the
//     first column past the right edge; 14 the header's bottom line
//  15 bars and corner over everything (the keyboard's focus rectangle, when
//     it shows, just before); 16 ItemClick / ItemCheck of the press
//
// Later steps draw over earlier ones; rows and cells are not cut at the list's
// edges, the bars cover what lies under them. When the row pass runs, the
// surface is drawn top to bottom in bands that are still in the cache: the
// clear of step 3 is done row by row, each row's pixel rows just before it
// is drawn, leaving out what a fill that follows covers whatever lies
// under it (the header's box, a grid line's upper row); the header (12, 13)
// is drawn before the rows, as no row reaches above RowsTop and the header
// draws nothing below it but the column separators; those are drawn below
// the header by the row pass, over a band once every row in it is drawn. A
// row draws only within its own span, so every pixel ends as it would with
// the steps in their order. The pass
// costs what is visible: the first row comes from the cursor-cached lookup
// and cells are read in place.
#include "render/repaint.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "model/scroll.h"
#include "model/row_height.h"
#include "model/sizes.h"
#include "platform/gdi.h"
#include "platform/measure.h"
#include "render/primitives.h"
#include "render/scrollbar_layout.h"
#include "render/sprites.h"
#include "text/text_engine.h"

namespace gm::render {

namespace {

using model::kNone;
using model::kTrue;
using model::NodeRef;

constexpr std::u16string_view kPasswordText = u"*****";

std::int32_t RoundPixels(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// The text a cell shows, read in place; a text with line breaks is turned
// into one line in `scratch`.
std::u16string_view CellText(const model::ListModel& m, const model::ColumnInfo& column, model::TextRef text,
                             std::u16string& scratch) {
  if (column.IsPassword == kTrue) return kPasswordText;
  const std::u16string_view stored = m.TextView(text, scratch);
  if (!model::ListModel::HasLineBreak(stored)) return stored;
  scratch = model::ListModel::SingleLineText(stored);
  return scratch;
}

// A mirrored list is drawn left to right and then mirrored as a picture;
// its texts must read the right way, so the pass keeps them here and they
// are drawn after the mirror, each in its mirrored box, aligned right, in a
// right-to-left paragraph, cut where the left-to-right picture would have
// drawn over them (the grid line, the header's line, the bars).
struct MirroredText {
  std::u16string text;
  std::int32_t left = 0, top = 0, width = 0, height = 0;  // the box, left to right
  std::int32_t clip_top = 0, clip_bottom = 0;             // rows clip_top .. clip_bottom - 1
  bool bold = false;                                      // a header's
  TextEnd end = TextEnd::Cut;                             // its column's ellipsis
};

TextEnd EndOf(const model::ColumnInfo& column) {
  switch (column.Ellipsis) {
    case model::kEllipsisEnd: return TextEnd::EndEllipsis;
    case model::kEllipsisMiddle: return TextEnd::MiddleEllipsis;
    default: return TextEnd::Cut;
  }
}

// The header's sort arrow, a triangle pointing up (rising) or down, row by
// row from its point, in the header text's colour.
void DrawSortArrow(platform::Surface& pic, const model::Measures& m, const TextBox& box, std::int32_t order,
                   std::int32_t text_height, platform::Color color) {
  const std::int32_t height = m.SortArrowHeight;
  const std::int32_t top = m.TextInset + (text_height - height) / 2;
  const std::int64_t centre = box.Left + box.Width / 2;
  for (std::int32_t k = 0; k < height; ++k) {
    // Row k from the point is 2k + 1 wide, reaching to the base's width.
    const std::int32_t half = height > 1 ? k * (box.Width / 2) / (height - 1) : box.Width / 2;
    const std::int32_t y = order == model::kSortRising ? top + k : top + height - 1 - k;
    FillBox(pic, static_cast<std::int32_t>(centre - half), y, static_cast<std::int32_t>(centre + half), y, color);
  }
}

class Pass {
 public:
  Pass(model::ListModel& m, const RepaintSurfaces& s, InteractionSteps& steps, const PassGeometry& g,
       std::vector<MirroredText>* mirrored = nullptr)
      : m_(m), s_(s), steps_(steps), g_(g), mirrored_(mirrored) {}

  void Rows(RowPress& press);
  void RowCells(const model::Node& node, const RowSpan& span, bool selected);
  // The header's texts, with the column separators above the first row;
  // the row pass draws the separators' rest, band by band.
  void Header();

  // The box of the list area where each pixel row holds only fills that
  // span it (the clear, a selected row's fill, a grid line): right of every
  // cell, check box and separator, below the header's line, left of and
  // above the bars. Valid once the row pass has run.
  platform::UniformRows RowsOnlyFilled() const {
    platform::UniformRows u;
    u.left = static_cast<std::int32_t>(std::min<std::int64_t>(content_right_ + 1, g_.RowsRight));
    u.right = g_.RowsRight - 1;  // a grid line stops short of RowsRight
    u.top = g_.RowsTop + m_.mMeasures.LineWidth + 1;
    u.bottom = g_.RowsBottom;
    return u;
  }

  // Clears (step 3) the pixel rows from where the clear stopped through y,
  // except the first `keep` pixels of row `kept_row`: a fill still to come
  // covers them, whatever is drawn there before it.
  void ClearThrough(std::int64_t y, std::int64_t kept_row = -1, std::int32_t keep = 0) {
    if (y < cleared_) return;
    platform::Surface& pic = s_.PicMain;
    const std::int64_t end = std::min<std::int64_t>(y + 1, kMaxRow);
    const platform::Bitmap& bmp = pic.Pixels();
    if (keep > 0 && kept_row >= cleared_ && kept_row < end && kept_row < bmp.height) {
      pic.ClsRows(static_cast<std::int32_t>(cleared_), static_cast<std::int32_t>(kept_row));
      // The rest of that row and the rows below it are one run of pixels.
      const auto w = static_cast<std::size_t>(bmp.width);
      const std::size_t first = static_cast<std::size_t>(kept_row) * w + std::min<std::size_t>(keep, w);
      const std::size_t last = static_cast<std::size_t>(std::min<std::int64_t>(end, bmp.height)) * w;
      platform::FillPixels(pic.Pixels().pixels.data() + first, last - first, platform::ResolveColor(pic.BackColor()));
      unwritten_row_ = static_cast<std::int32_t>(kept_row);
      unwritten_ = keep;
    } else {
      pic.ClsRows(static_cast<std::int32_t>(cleared_), static_cast<std::int32_t>(end));
    }
    cleared_ = end;
  }

  // The header's rows, but for the header's box when it shows: its fill
  // follows at once.
  void ClearHeader() {
    platform::Surface& pic = s_.PicMain;
    if (m_.mHasColumnheader != kTrue || g_.RowsTop <= 0) {
      ClearThrough(g_.RowsTop - 1);
      return;
    }
    platform::Bitmap& bmp = pic.Pixels();
    const std::int32_t from = std::min(g_.RowsRight + 1, bmp.width);
    const platform::Color back = platform::ResolveColor(pic.BackColor());
    for (std::int32_t y = 0; y < std::min(g_.RowsTop, bmp.height); ++y)
      platform::FillPixels(&bmp.At(from, y), static_cast<std::size_t>(bmp.width - from), back);
    cleared_ = g_.RowsTop;
  }

  // The right edges of the columns that get a separator, in the order
  // they are drawn: those that take room and show, up to the first one
  // past the right edge.
  void FindSeparators() {
    separators_.clear();
    for (ColumnEdges col(m_); !col.Done(); col.Next()) {
      const ColumnSpan& c = col.Span();
      if (!c.TakesRoom) continue;
      if (c.Visible(g_.RowsRight)) {
        separators_.push_back(static_cast<std::int32_t>(c.Right));
        content_right_ = std::max(content_right_, c.Right);
      } else if (!separators_.empty()) {
        break;
      }
    }
  }

 private:
  // Separators below the header down to pixel row y (excluded; never past
  // the list's last row), once every row above y is drawn.
  void SeparatorsThrough(std::int64_t y) {
    const std::int64_t end = std::min<std::int64_t>(y, g_.RowsBottom);
    if (end <= lined_) return;
    DrawBorderColumns(s_.PicMain, separators_, static_cast<std::int32_t>(lined_), static_cast<std::int32_t>(end),
                      m_.mBorderColor, m_.mBackColor, m_.mMeasures.LineWidth);
    lined_ = end;
  }

  // The text is laid out in its line at span.Top + kTextInset and may use
  // all of the row between its grid lines (marks stacked above a fallback
  // face's vowels, or below its consonants, reach past the main face's
  // line); the grid line stays clear.
  //
  // Under a cell's clip, every pixel holds the row's background when its
  // text is drawn: the row was just cleared (or filled as selected) out to
  // RowsRight, the check box lies left of column 0's text and other cells
  // draw in their own columns; the grid line's rows, not cleared (see
  // Rows), lie below the clip. So the text
  // engine is told the background is plain (it need not look before copying
  // a kept line) unless the clip reaches right of RowsRight, where the
  // background ends.
  void Cell(const model::ColumnInfo& column, model::TextRef text, std::int64_t left, const RowSpan& span,
            std::int32_t width, bool after_box = true) {
    const bool plain = after_box && left + width <= std::int64_t{g_.RowsRight} + 1;
    content_right_ = std::max(content_right_, left + width - 1);
    if (plain != on_plain_) {
      platform::SetTextOnPlain(s_.PicMain.hDC(), plain);
      on_plain_ = plain;
    }
    const std::u16string_view shown = CellText(m_, column, text, scratch_);
    // Down to the grid line, or through the row's last pixel row without one.
    const std::int32_t t = m_.mMeasures.LineWidth;
    std::int32_t clip_bottom = m_.mHasHorizBorder == kTrue ? span.Bottom + 1 - 2 * t : span.Bottom + 1;
    if (mirrored_ != nullptr) {
      // What the header's line will cover stays clear.
      std::int32_t clip_top = span.Top;
      if (m_.mHasColumnheader == kTrue) clip_top = std::max(clip_top, g_.RowsTop + 1);
      clip_bottom = std::min(clip_bottom, g_.RowsBottom + 1);
      if (!shown.empty() && clip_top < clip_bottom)
        mirrored_->push_back({std::u16string(shown), static_cast<std::int32_t>(left), span.Top + m_.mMeasures.TextInset,
                              width, g_.TextHeight, clip_top, clip_bottom, false, EndOf(column)});
      return;
    }
    text_->Draw(shown, static_cast<std::int32_t>(left), span.Top + m_.mMeasures.TextInset, width, g_.TextHeight,
                span.Top, clip_bottom, EndOf(column));
  }

  model::ListModel& m_;
  const RepaintSurfaces& s_;
  InteractionSteps& steps_;
  const PassGeometry& g_;
  std::vector<MirroredText>* mirrored_;  // set: the texts are kept, not drawn
  std::u16string scratch_;
  bool on_plain_ = false;  // SetTextOnPlain as last set
  TextRun* text_ = nullptr;  // the cells' texts, while the row pass runs
  DrawnCheckBoxes boxes_;  // this pass's first whole check box of each state
  static constexpr std::int64_t kMaxRow = 0x7FFFFFFF;
  static constexpr std::int64_t kSeparatorBand = 64;  // pixel rows the separators wait for
  std::int64_t cleared_ = 0;  // rows above this are cleared
  std::int64_t content_right_ = -1;  // the last pixel column a cell, check box or separator may draw in
  // Pixels left out of the clear that their fill has not covered yet: the
  // first unwritten_ of row unwritten_row_.
  std::int32_t unwritten_row_ = 0, unwritten_ = 0;
  std::int64_t lined_ = 0;    // rows below the header and above this have their separators
  std::vector<std::int32_t> separators_;
};

// One row's cells, column by column.
inline void Pass::RowCells(const model::Node& node, const RowSpan& span, bool selected) {
  model::RowStore& store = m_.Store();
  const model::Measures& k = m_.mMeasures;
  ColumnEdges col(m_);
  // Column 0: the row node's own text, after the check box.
  if (!col.Done()) {
    const ColumnSpan& c = col.Span();
    if (c.TakesRoom && col.Width() - k.CellPadding > 0 && c.Visible(g_.RowsRight)) {
      std::int64_t box_right = c.Left + k.TextInset;
      if (m_.mHasCheckBox == kTrue) {
        const CheckBoxSquare box = RowCheckBox(m_, span.Top);
        DrawRowCheckBox(m_, s_, box, (node.Flags & model::RowFlagChecked) != 0, selected, &boxes_,
                        mirrored_ != nullptr);
        box_right = box.Left + std::max(box.Side, 0);
        content_right_ = std::max<std::int64_t>(content_right_, box_right - 1);
      }
      const TextBox text = CellTextBox(m_, 0, c, col.Width(), g_.TextHeight);
      if (text.Width > 0) Cell(m_.mColumns[0], node.Text, text.Left, span, text.Width, text.Left >= box_right);
    }
    col.Next();
  }
  // Columns 1 on: the cell chain, in step with the columns; past its end the text is empty.
  NodeRef cell = node.NextCell;
  for (; !col.Done(); col.Next()) {
    const ColumnSpan& c = col.Span();
    if (c.TakesRoom && c.Visible(g_.RowsRight) && col.Width() - k.CellPadding > 0) {
      Cell(m_.mColumns[col.Index()], cell != kNone ? store.CellAt(cell).Text : kNone, c.Left + k.TextInset, span,
           col.Width() - k.CellPadding);
    }
    if (cell != kNone) cell = store.CellAt(cell).NextCell;
  }
}

void Pass::Rows(RowPress& press) {
  model::RowStore& store = m_.Store();
  std::int32_t index = m_.mVScrollValue;
  NodeRef row = m_.FindRowNode(index);
  if (row == kNone) {
    row = m_.FindRowNode(0);
    index = 0;
  }
  const bool multi = m_.mMultiselect == kTrue;
  const model::Measures& k = m_.mMeasures;
  // A grid line one pixel thick leaves its upper row out of the clear; a
  // thicker one (a scale above 1) is drawn over cleared rows.
  const std::int32_t line = m_.mHasHorizBorder == kTrue && k.LineWidth == 1
                                ? std::max(0, std::min(g_.RowsRight, s_.PicMain.Pixels().width))
                                : 0;
  const bool back_is_clear = platform::ResolveColor(m_.mBackColor) == platform::ResolveColor(s_.PicMain.BackColor());
  lined_ = g_.RowsTop;
  // However the pass ends, the rest of the surface is cleared after it.
  struct ClearRest {
    Pass& pass;
    ~ClearRest() {
      if (pass.on_plain_) platform::SetTextOnPlain(pass.s_.PicMain.hDC(), false);
      pass.on_plain_ = false;
      if (pass.unwritten_ > 0)  // the pass ended before that fill
        platform::FillPixels(&pass.s_.PicMain.Pixels().At(0, pass.unwritten_row_), static_cast<std::size_t>(pass.unwritten_),
                             platform::ResolveColor(pass.s_.PicMain.BackColor()));
      pass.ClearThrough(kMaxRow - 1);
    }
  } clear_rest{*this};
  TextRun text(s_.PicMain, m_.mFontColor);
  text_ = &text;
  std::int64_t y = g_.RowsTop;
  while (row != kNone && y <= g_.RowsBottom) {
    const RowSpan span = RowAt(static_cast<std::int32_t>(y), m_.mRowHeight);
    // The row's grid line is written over the first `line` pixels of both
    // its rows whatever lies there: the upper one is not cleared, and the
    // lower one, on which nothing else of the row draws unless it is
    // selected, is not written again.
    ClearThrough(span.Bottom, std::int64_t{span.Bottom} - 1, line);
    steps_.ResolveRowPress(m_, g_, press, index, row, span.Top);
    const model::Node& node = store.At(row);
    const bool selected = multi ? (node.Flags & model::RowFlagSelected) != 0 : row == m_.mSelectedNode;
    if (selected) FillBox(s_.PicMain, 0, span.Top, g_.RowsRight, span.Bottom, m_.mSelectionColor);

    RowCells(node, span, selected);
    if (m_.mHasHorizBorder == kTrue) {
      DrawBorderRow(s_.PicMain, span.Bottom, g_.RowsRight, m_.mBorderColor, m_.mBackColor, !selected && back_is_clear,
                    k.LineWidth);
      unwritten_ = 0;
    }
    y = std::int64_t(span.Bottom) + 1;
    if (y - lined_ >= kSeparatorBand) SeparatorsThrough(y);
    ++index;
    row = y <= g_.RowsBottom ? m_.NextRowNode(row) : kNone;
  }
  ClearThrough(kMaxRow - 1);
  SeparatorsThrough(g_.RowsBottom);
}

void Pass::Header() {
  platform::Surface& pic = s_.PicMain;
  const BoldHeaderFont bold(pic);
  const std::int32_t lines_end = std::min(g_.RowsTop, g_.RowsBottom);
  const model::Measures& k = m_.mMeasures;
  // A separator is LineWidth of the border colour left of LineWidth of the
  // back colour that ends on the column's last pixel.
  const std::int32_t t = k.LineWidth;
  int drawn = 0;
  for (ColumnEdges col(m_); !col.Done(); col.Next()) {
    const ColumnSpan& c = col.Span();
    if (!c.TakesRoom) continue;
    if (c.Visible(g_.RowsRight)) {
      const auto right = static_cast<std::int32_t>(c.Right);
      if (lines_end > 0) {
        DrawLine(pic, right - t + 1, 0, right - t + 1, lines_end, 2 * t, m_.mBorderColor);
        DrawLine(pic, right - t + 1 + t / 2, 0, right - t + 1 + t / 2, lines_end, t, m_.mBackColor);
      }
      if (m_.mHasColumnheader == kTrue && col.Width() - k.CellPadding > 0) {
        const model::ColumnInfo& info = m_.mColumns[col.Index()];
        const HeaderBoxes box = HeaderTextBoxes(m_, col.Index(), c, col.Width());
        // Drawn into the picture, so mirrored with it: at the header's left end.
        if (box.Arrow.Width > 0) DrawSortArrow(pic, k, box.Arrow, box.ArrowOrder, g_.TextHeight, m_.mFontColor);
        // As a cell's: the header's padding is room for its text too.
        if (mirrored_ != nullptr) {
          const std::int32_t clip_bottom = std::min(g_.RowsTop - 1, g_.RowsTop + 1 - 2 * t);
          if (!info.HeaderValue.empty() && clip_bottom > 0 && box.Text.Width > 0)
            mirrored_->push_back({info.HeaderValue, static_cast<std::int32_t>(box.Text.Left), k.TextInset,
                                  box.Text.Width, g_.TextHeight, 0, clip_bottom, true, EndOf(info)});
          ++drawn;
          continue;
        }
        if (box.Text.Width > 0)
          DrawTextBox(pic, info.HeaderValue, static_cast<std::int32_t>(box.Text.Left), k.TextInset, box.Text.Width,
                      g_.TextHeight, HAlign::Left, VAlign::Top, m_.mFontColor, 0, g_.RowsTop - 1, EndOf(info));
      }
      ++drawn;
    } else if (drawn > 0) {
      break;  // the first column past the right edge
    }
  }
}

// A dotted rectangle (every other dot, as desktop focus rectangles are) from
// (x1, y1) to (x2, y2), its lines and dots `t` pixels wide (the scaled line
// width), cut to the list area [0, right] x [0, bottom].
void DrawFocusRect(platform::Surface& pic, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                   std::int32_t right, std::int32_t bottom, std::uint32_t color, std::int32_t t) {
  platform::Bitmap& bmp = pic.Pixels();
  const std::int64_t max_x = std::min<std::int64_t>(right, bmp.width - 1);
  const std::int64_t max_y = std::min<std::int64_t>(bottom, bmp.height - 1);
  t = std::max(t, 1);
  if (x2 - x1 < 2 * t - 1 || y2 - y1 < 2 * t - 1) return;
  const platform::Color c = platform::ResolveColor(color);
  // A dot is a t x t square: its place along a line is counted in steps of
  // t and across it by the line's first pixel row (column), so that every
  // pixel of a t-wide line agrees, wherever the line starts.
  auto dot = [&](std::int64_t x, std::int64_t y, std::int64_t along, std::int64_t across) {
    if (x < 0 || y < 0 || x > max_x || y > max_y || ((along / t + across / t) & 1) != 0) return;
    bmp.At(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)) = c;
  };
  const std::int64_t bottom_line = y2 - t + 1, right_line = x2 - t + 1;
  for (std::int32_t k = 0; k < t; ++k) {
    for (std::int64_t x = std::max<std::int64_t>(x1, 0); x <= std::min(x2, max_x); ++x)
      dot(x, y1 + k, x, y1), dot(x, bottom_line + k, x, bottom_line);
    // The corners are the horizontal lines' (at t 1 both would agree).
    for (std::int64_t y = std::max<std::int64_t>(y1 + t, 0); y <= std::min(y2 - t, max_y); ++y)
      dot(x1 + k, y, y, x1), dot(right_line + k, y, y, right_line);
  }
}

// With keyboard selection, while the control has the focus: the focus
// rectangle round the focused row, or round the header column the keys are in.
// True when it drew one over the rows (the header's lies above them).
bool DrawKeyboardFocus(model::ListModel& m, platform::Surface& pic, const PassGeometry& g) {
  if (m.mKeyboardSelection != kTrue || !m.mHasFocus || m.mTotalColumnsWidth <= 0) return false;
  const std::int32_t t = m.mMeasures.LineWidth;
  if (m.mHeaderFocus >= 0 && m.mHasColumnheader == kTrue) {
    for (ColumnEdges col(m); !col.Done(); col.Next()) {
      if (col.Index() != m.mHeaderFocus) continue;
      const ColumnSpan& c = col.Span();
      if (c.TakesRoom && c.Visible(g.RowsRight))
        DrawFocusRect(pic, c.Left + t, t, c.Right - 2 * t, g.RowsTop - 2 * t, g.RowsRight, g.RowsTop - 2 * t,
                      m.mFontColor, t);
      return false;
    }
    return false;
  }
  const std::int32_t f = m.FocusedIndex();
  if (f < 0) return false;
  const std::int32_t first = m.FindRowNode(m.mVScrollValue) != kNone ? m.mVScrollValue : 0;
  if (f < first) return false;
  const std::int64_t top = g.RowsTop + (std::int64_t{f} - first) * m.mRowHeight;
  if (top > g.RowsBottom) return false;
  DrawFocusRect(pic, 0, top, g.RowsRight, top + m.mRowHeight - 1, g.RowsRight, g.RowsBottom, m.mFontColor, t);
  return true;
}

// The mirrored list's texts, over the mirrored picture: each box mirrored,
// the text aligned right in it and cut to the list area.
void DrawMirroredTexts(const model::ListModel& m, platform::Surface& pic, const PassGeometry& g,
                       const std::vector<MirroredText>& texts) {
  const std::int32_t width = pic.Width();
  const std::int32_t list_left = width - 1 - g.RowsRight;  // right of the vertical bar, when it shows
  const platform::HDC hdc = pic.hDC();
  struct Restore {
    platform::Surface& pic;
    bool bold;
    std::int16_t weight;
    ~Restore() {
      pic.SetFontWeight(weight);
      if (pic.FontAttributes().Bold != bold) pic.SetFontBold(bold);
    }
  } restore{pic, pic.FontAttributes().Bold, pic.FontAttributes().Weight};
  const int previous_mode = platform::SetBkMode(hdc, platform::TRANSPARENT);
  if (static_cast<std::int32_t>(m.mFontColor) >= 0 && m.mFontColor != platform::GetTextColor(hdc))
    platform::SetTextColor(hdc, m.mFontColor);
  // The fixed-metrics engine lays every code unit out in logical order, with
  // no paragraph direction to set (and an isolate would be a glyph to it).
  const bool isolate = !platform::FixedMetrics();
  std::u16string line;
  for (const MirroredText& t : texts) {
    if (t.bold != pic.FontAttributes().Bold) {
      if (t.bold) pic.SetFontBold(true);
      else pic.SetFontWeight(restore.weight);
    }
    const std::int64_t left = std::int64_t{width} - (std::int64_t{t.left} + t.width);
    platform::Rect clip;
    platform::SetRect(&clip, static_cast<std::int32_t>(std::max<std::int64_t>(left, list_left)), t.clip_top,
                      static_cast<std::int32_t>(std::min<std::int64_t>(left + t.width, width)), t.clip_bottom);
    if (clip.left >= clip.right) continue;
    // A right-to-left isolate: the text's own paragraph runs right to left.
    line.clear();
    if (isolate) line.push_back(u'\u2067');
    line.append(t.text);
    if (isolate) line.push_back(u'\u2069');
    const int n = static_cast<int>(std::min<std::size_t>(line.size(), 0x7FFFFFFF));
    platform::Rect r;
    if (t.end != TextEnd::Cut) {
      // Shortened to the box where it is too wide, then aligned right.
      platform::SetRect(&r, static_cast<std::int32_t>(left), t.top, static_cast<std::int32_t>(left + t.width),
                        t.top + t.height);
      platform::DrawTextW(hdc, line.data(), n, &r,
                          platform::DT_SINGLELINE | platform::DT_RIGHT | static_cast<std::uint32_t>(t.end), clip);
      continue;
    }
    platform::SetRect(&r, 0, 0, 0, 0);
    platform::DrawTextW(hdc, line.data(), n, &r, platform::DT_SINGLELINE | platform::DT_CALCRECT);
    const std::int64_t x = left + t.width - (std::int64_t{r.right} - r.left);
    platform::SetRect(&r, static_cast<std::int32_t>(x), t.top, static_cast<std::int32_t>(left + t.width), t.top + t.height);
    platform::DrawTextW(hdc, line.data(), n, &r, platform::DT_SINGLELINE, clip);
  }
  if (previous_mode != 0) platform::SetBkMode(hdc, previous_mode);
}

}  // namespace

void Repaint(model::ListModel& m, const RepaintSurfaces& s, InteractionSteps& steps, platform::UniformRows* uniform) {
  // Told however the pass ends: what is on the surface may have changed.
  struct TellPainted {
    model::ChangeSink* sink;
    ~TellPainted() {
      if (sink) sink->Painted();
    }
  } tell{m.Changes()};
  platform::Surface& pic = s.PicMain;
  // 1. PicMain covers the control; a change of size raises its Resize event here.
  s.UserControl.ScaleMode = 3;
  pic.ScaleMode = 3;
  pic.Resize(s.UserControl.Width(), s.UserControl.Height());
  // 2.
  if (m.mColumnCount <= 0) return;
  // 3. (the clear itself is done below, by the row pass when it runs)
  pic.SetBackColor(m.mBackColor);
  // 4.-6.
  m.mRowHeight = model::RowHeightFor(pic.hDC(), m.mMeasures);
  const PassGeometry g = LayOutPass(m, RoundPixels(pic.ScaleWidth()), RoundPixels(pic.ScaleHeight()));
  // 7.
  if (g.AvailableWidth <= 0 || g.ListHeight <= 0) {
    pic.Cls();
    DrawSizeTooSmall(m, pic);
    return;
  }
  // 8., 9.
  model::BringScrollInLine(m, g.HScrollVisible, g.VScrollVisible, g.AvailableWidth);
  if (g.HScrollVisible || g.VScrollVisible) {
    steps.ApplyScrollMouse(m);
    ComputeScrollBarLayouts(m, pic.ScaleWidth(), pic.ScaleHeight());
  }
  // 10.
  platform::SetStretchBltMode(pic.hDC(), platform::COLORONCOLOR);
  FitSprites(m, s, g.TextHeight);
  // Mirrored: the pass draws left to right, with the check boxes mirrored
  // in place, and keeps its texts; the picture is mirrored at the end.
  const bool mirrored = m.mRightToLeft == kTrue;
  std::vector<MirroredText> texts;
  Pass pass(m, s, steps, g, mirrored ? &texts : nullptr);
  RowPress press;
  // No row reaches above RowsTop and 12 and 13 draw nothing below it but
  // the separators, which the row pass draws there after the rows: so the
  // header goes first, while its band is in the cache.
  const bool rows = m.mTotalColumnsWidth > 0;
  if (rows) {
    pass.ClearHeader();  // 11. starts, the rest with the rows
  } else {
    pic.Cls();  // 11.
  }
  // 12.
  if (m.mHasColumnheader == kTrue) FillBox(pic, 0, 0, g.RowsRight, g.RowsTop - 1, m.mHeaderBckColor);
  // 13.
  if (rows) pass.FindSeparators();
  pass.Header();
  // 11.
  if (rows) pass.Rows(press);
  // 14.
  if (m.mHasColumnheader == kTrue) {
    const std::int32_t t = m.mMeasures.LineWidth, y = g.RowsTop - t + 1;
    DrawLine(pic, 0, y, g.RowsRight, y, 2 * t, m.mBorderColor);
  }
  // The keyboard's focus rectangle, under the bars.
  const bool focus = DrawKeyboardFocus(m, pic, g);
  // 15.
  DrawScrollBars(m, s, mirrored);
  if (mirrored) {
    platform::MirrorColumns(pic.Pixels());
    DrawMirroredTexts(m, pic, g, texts);
  }
  // A row's focus rectangle and a mirrored picture's texts lie over the
  // rows' fills: nothing is vouched for then.
  if (uniform != nullptr && rows && !focus && !mirrored) *uniform = pass.RowsOnlyFilled();
  // 16.
  steps.RaiseRowPressEvents(m, press);
}

}  // namespace gm::render
