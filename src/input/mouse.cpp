// Mouse on rows and header.
//
// The press, the repeat and the release:
//   press    MouseDown resets the action, forwards MouseDown to the host,
//            and for the primary button records the point, lays the bars
//            out afresh and classifies the press: horizontal bar, vertical
//            bar (StartHorizScroll / StartVertScroll), header (a column
//            click, or a grabbed border), or a plain press on the list. It
//            then repaints: a bar press takes its first step there, a plain
//            press is resolved there, row by row (ResolveRowPress), with
//            ItemClick / ItemCheck raised once everything is drawn. Anything
//            but a plain press enables TimerMouse.
//   repeat   TimerMouse's tick (scroll.cpp) drags a grabbed border
//            (DragColumnBorder, ColumnResizing) and repaints.
//   release  MouseUp ends the action, stops the timer, repaints and raises
//            the bar's end event, then MouseUp.
//   double   the surface delivers a double click's second press as DblClick;
//            the handler replays the first press with the marker 8 in Shift,
//            which auto-fits a grabbed border (ColumnArrange).
// Each press is resolved by one repaint only: a host that repaints from
// ItemClick or ItemCheck while the button is still down resolves nothing.
// ItemCheck follows the pressed row itself through whatever ItemClick's
// handler did to the list.
#include "input/mouse.h"

#include <algorithm>
#include <cmath>

#include "input/round.h"
#include "render/geometry.h"
#include "render/primitives.h"
#include "platform/gdi.h"
#include "render/scrollbar_layout.h"

namespace gm::input {

namespace {

bool Has(std::int16_t shift, std::int16_t bit) { return (shift & bit) != 0; }

// The header hit-test of a primary press at (x, y) with the header shown.
void HitHeader(Parts& p, std::int16_t& Shift, float x) {
  model::ListModel& m = p.m;
  std::int32_t clicked = -1;
  for (render::ColumnEdges c(m); !c.Done(); c.Next()) {
    const render::ColumnSpan& e = c.Span();
    const std::int32_t d = RoundToI32(double(e.Right) - double(x));
    if (std::abs(std::int64_t{d}) <= m.mMeasures.BorderGrab) {
      // No break: of coinciding borders (zero-width columns) the last wins.
      m.mResizeColumn = c.Index();
      m.mResizeGrabOffset = d;
      p.timer.SetInterval(kIntervalDrag);
    } else if (double(e.Left) <= x && x <= double(e.Right)) {
      clicked = c.Index();
    }
  }
  if (clicked >= 0 && m.mResizeColumn == -1) p.control.RaiseColumnClick(clicked);
  if (Has(Shift, kShiftSynthesised) && m.mResizeColumn >= 0) {
    const std::int32_t col = m.mResizeColumn;
    m.SetColumnheaderWidth(col, -1, model::kFalse);
    p.control.RaiseColumnArrange(col, m.GetColumnheaderWidth(col));
    m.mResizeColumn = -1;
    Shift = static_cast<std::int16_t>(Shift & ~kShiftSynthesised);
  }
}

bool Within(double v, std::int32_t lo, std::int32_t hi) { return double(lo) <= v && v <= double(hi); }

// Whether the text, drawn on one line as DrawTextBox draws it (an ampersand
// marks the next character and takes no room), is wider than its box.
bool WiderThan(platform::Surface& pic, std::u16string_view text, std::int32_t width) {
  platform::Rect r;
  platform::SetRect(&r, 0, 0, 0, 0);
  platform::DrawTextW(pic.hDC(), text.data(), static_cast<int>(std::min<std::size_t>(text.size(), 0x7FFFFFFF)), &r,
                      platform::DT_CALCRECT | platform::DT_SINGLELINE);
  return r.right > width;
}

// The whole text of the cell or header under (x, y) when its box cuts it
// (masked cells never); empty otherwise. Laid out as the last repaint laid
// the list out.
std::u16string CutTextUnder(Parts& p, float x, float y) {
  model::ListModel& m = p.m;
  if (m.mColumnCount <= 0 || m.mRowHeight <= 0 || x < 0 || y < 0) return {};
  const std::int32_t rows_top = m.mHasColumnheader == model::kTrue ? m.mRowHeight : 0;
  const double rows_right = p.pic.ScaleWidth() - (m.mVScrollVisible == model::kTrue ? m.mMeasures.ScrollBarThickness : 0) - 1;
  const double rows_bottom = p.pic.ScaleHeight() - (m.mHScrollVisible == model::kTrue ? m.mMeasures.ScrollBarThickness : 0) - 1;
  if (double(x) > rows_right || double(y) > rows_bottom) return {};
  const std::int32_t text_height = m.mRowHeight - m.mMeasures.CellPadding;
  for (render::ColumnEdges c(m); !c.Done(); c.Next()) {
    const render::ColumnSpan& e = c.Span();
    if (!e.TakesRoom || double(x) < double(e.Left) || double(x) > double(e.Right)) continue;
    const model::ColumnInfo& info = m.mColumns[static_cast<std::size_t>(c.Index())];
    if (double(y) < double(rows_top)) {
      // The header, bold as drawn.
      const render::BoldHeaderFont bold(p.pic);
      const render::HeaderBoxes box = render::HeaderTextBoxes(m, c.Index(), e, c.Width());
      if (box.Text.Width <= 0 || !WiderThan(p.pic, info.HeaderValue, box.Text.Width)) return {};
      return info.HeaderValue;
    }
    if (info.IsPassword == model::kTrue) return {};
    const std::int64_t row = std::int64_t{m.mVScrollValue} + (std::int64_t(y) - rows_top) / m.mRowHeight;
    if (row >= m.mItemCount) return {};
    std::u16string text;
    if (m.GetItemCol(static_cast<std::int32_t>(row), c.Index(), text) != model::kTrue) return {};
    if (model::ListModel::HasLineBreak(text)) text = model::ListModel::SingleLineText(text);
    const render::TextBox box = render::CellTextBox(m, c.Index(), e, c.Width(), text_height);
    if (box.Width <= 0 || !WiderThan(p.pic, text, box.Width)) return {};
    return text;
  }
  return {};
}

// The list is laid out, hit and dragged left to right; a mirrored list
// shows layout pixel x at width - 1 - x, so a pointer's x is mirrored the
// same way (both ways) before any test. The host's events keep the pointer
// where it was.
float LayoutX(const Parts& p, float x) {
  return p.m.mRightToLeft == model::kTrue ? static_cast<float>(p.pic.ScaleWidth() - 1.0 - double(x)) : x;
}

}  // namespace

void PicMain_MouseDown(Parts& p, std::int16_t Button, std::int16_t& Shift, float x, float y) {
  model::ListModel& m = p.m;
  m.mMouseAction = 0;
  m.mResizeColumn = -1;
  std::int16_t passed = Shift;
  if (Has(Shift, kShiftSynthesised)) passed = static_cast<std::int16_t>(Shift & ~kShiftSynthesised);
  else m.mLastShift = Shift;
  p.control.RaiseMouseDown(Button, passed, x, y);
  if (Button != 1) return;
  x = LayoutX(p, x);

  m.mDownX = m.mMouseX = RoundToI32(x);
  m.mDownY = m.mMouseY = RoundToI32(y);
  render::ComputeScrollBarLayouts(m, p.pic.ScaleWidth(), p.pic.ScaleHeight());
  m.mMouseAction |= kActionPressed;
  p.timer.SetInterval(kIntervalDelay);

  const model::ScrollBarLayout& H = m.mHScrollLayout;
  const model::ScrollBarLayout& V = m.mVScrollLayout;
  if (m.mHScrollVisible == model::kTrue && Within(x, H.Button1Left, H.Button2Right) &&
      Within(y, H.Button1Top, H.Button1Bottom)) {
    m.mMouseAction |= kActionHorizBar;
    if (H.ThumbSize > 0 && Within(x, H.ThumbLeft, H.ThumbRight)) {
      m.mMouseAction |= kActionThumb;
      p.timer.SetInterval(kIntervalDrag);
    }
    p.control.RaiseStartHorizScroll();
  } else if (m.mVScrollVisible == model::kTrue && Within(x, V.Button1Left, V.Button1Right) &&
             Within(y, V.Button1Top, V.Button2Bottom)) {
    m.mMouseAction |= kActionVertBar;
    if (V.ThumbSize > 0 && Within(y, V.ThumbTop, V.ThumbBottom)) {
      m.mMouseAction |= kActionThumb;
      p.timer.SetInterval(kIntervalDrag);
    }
    p.control.RaiseStartVertScroll();
  } else {
    if (m.mHasColumnheader == model::kTrue && x >= 0 && y >= 0 && double(y) < double(m.mRowHeight)) {
      m.mMouseAction |= kActionHeader;
      if (m.mColumnCount > 0) HitHeader(p, Shift, x);
    }
    if (m.mMouseAction == kActionPressed && m.mMultiselect != model::kTrue) {
      // The repaint then selects the row under the press, if any.
      m.mSelectedNode = model::kNone;
      m.mSelectedIndex = -1;
    }
  }
  // A new press: the repaint below may resolve it, once.
  p.press.resolved = false;
  m.Refresh();
  if (m.mMouseAction != kActionPressed) p.timer.SetEnabled(true);
}

void PicMain_MouseUp(Parts& p, std::int16_t Button, std::int16_t Shift, float x, float y) {
  model::ListModel& m = p.m;
  m.mLastButton = Button;
  if (Button == 1) {
    const std::int32_t was = m.mMouseAction;
    m.mMouseAction = 0;
    p.timer.SetEnabled(false);
    m.Refresh();
    if ((was & kActionHorizBar) != 0) p.control.RaiseEndHorizScroll();
    else if ((was & kActionVertBar) != 0) p.control.RaiseEndVertScroll();
  }
  p.control.RaiseMouseUp(Button, Shift, x, y);
}

void PicMain_MouseMove(Parts& p, std::int16_t Button, std::int16_t Shift, float x, float y) {
  model::ListModel& m = p.m;
  // The host's tooltip; a host without one, or a refused value, changes
  // nothing. Where it gives none and CellToolTips is on, a cut text under
  // the pointer shows whole.
  std::u16string tip;
  const bool from_host = p.control.HostToolTipText(&tip);
  const float host_x = x;
  x = LayoutX(p, x);
  if (tip.empty() && m.mCellToolTips == model::kTrue) {
    p.pic.SetToolTipText(CutTextUnder(p, x, y));
  } else if (from_host) {
    p.pic.SetToolTipText(std::move(tip));
  }
  if (Button == 1) {
    m.mMouseX = RoundToI32(x);
    m.mMouseY = RoundToI32(y);
  } else if (Button == 0) {
    m.mMouseAction = 0;
    std::int16_t pointer = kPointerDefault;
    if (x >= 0 && y >= 0 && double(y) < double(m.mRowHeight) && m.mHasColumnheader == model::kTrue &&
        m.mColumnCount > 0) {
      const double width = p.pic.ScaleWidth() - (m.mVScrollVisible == model::kTrue ? m.mMeasures.SizingRightInset : 0);
      const std::int32_t limit = RoundToI32(width);
      if (double(x) < double(limit)) {
        for (render::ColumnEdges c(m); !c.Done(); c.Next()) {
          if (std::abs(double(c.Span().Right) - double(x)) <= m.mMeasures.BorderGrab) {
            pointer = kPointerSizeWE;
            break;
          }
        }
      }
    }
    p.pic.SetMousePointer(pointer);
  }
  p.control.RaiseMouseMove(Button, Shift, host_x, y);
}

void PicMain_DblClick(Parts& p) {
  model::ListModel& m = p.m;
  std::int16_t s = static_cast<std::int16_t>(m.mLastShift | kShiftSynthesised);
  m.mLastShift = 0;
  const std::int16_t button = m.mLastButton;
  PicMain_MouseDown(p, button, s, LayoutX(p, static_cast<float>(m.mDownX)), static_cast<float>(m.mDownY));
  if (m.mLastButton == 1) m.mMouseAction = 0;
  // Not with a modifier held at the first press, nor after an auto-fit.
  if (s == kShiftSynthesised) p.control.RaiseDblClick();
}

void ResolveRowPress(model::ListModel& m, PressState& state, const render::PassGeometry& pass,
                     render::RowPress& out, std::int32_t index, model::NodeRef row, std::int32_t top) {
  if (m.mMouseAction != kActionPressed || state.resolved) return;
  const render::RowSpan span = render::RowAt(top, m.mRowHeight);
  // No test against the left edge.
  if (m.mDownY < span.Top || m.mDownY > span.Bottom || m.mDownY >= pass.RowsBottom || m.mDownX > pass.RowsRight)
    return;
  state.resolved = true;
  model::Node& node = m.Store().At(row);
  std::int32_t flags = node.Flags;
  const bool multi = m.mMultiselect == model::kTrue;
  out.Row = index;
  out.Node = row;
  out.SelectionHit = true;
  out.CheckHit = false;
  if (m.mHasCheckBox == model::kTrue && render::RowCheckBox(m, top).Contains(m.mDownX, m.mDownY)) {
    // In multi-selection mode the box only checks; otherwise it checks and selects.
    if (multi) out.SelectionHit = false;
    out.CheckHit = true;
    flags ^= model::RowFlagChecked;
  }
  if (out.SelectionHit) {
    if (!multi) {
      m.mSelectedNode = row;
      m.mSelectedIndex = index;
    } else if ((flags & model::RowFlagSelected) != 0) {
      flags &= ~model::RowFlagSelected;
      if (m.mSelectedNode == row) {
        // Forgotten even when other rows stay selected.
        m.mSelectedNode = model::kNone;
        m.mSelectedIndex = -1;
      }
    } else {
      flags |= model::RowFlagSelected;
      if (m.mSelectedNode == model::kNone || index < m.mSelectedIndex) {
        m.mSelectedNode = row;
        m.mSelectedIndex = index;
      }
    }
  }
  node.Flags = flags;
  out.Flags = flags;
  if (model::ChangeSink* sink = m.Changes()) {
    if (out.SelectionHit) sink->SelectionChanged(index);
    if (out.CheckHit) sink->CheckChanged(index);
  }
  // With keyboard selection the pressed row takes the focus (before it is
  // drawn, so this pass draws the focus rectangle there) and the anchor.
  if (m.mKeyboardSelection == model::kTrue) {
    out.FocusMoved = m.FocusedIndex() != index;
    m.SetHeaderFocus(-1);
    m.SetFocusedIndex(index);
    m.SetAnchorIndex(index);
  }
}

void RaiseRowPressEvents(model::ListModel& m, PressState& state, InputEvents& control,
                         const render::RowPress& press) {
  // Before the events: a handler's own repaints must not resolve it again.
  // A pass without columns to show laid out no rows and leaves it pending.
  if (m.mMouseAction == kActionPressed && m.mTotalColumnsWidth > 0) state.resolved = true;
  if (press.Row < 0) return;
  // The pressed row is known by its node: ItemClick's handler may remove it,
  // clear the list or move it, and ItemCheck then names it where it is now,
  // or is not raised once it is gone.
  model::RowWatch pressed(m, press.Node, press.Row);
  if (press.SelectionHit) {
    const bool selected = m.mMultiselect != model::kTrue || (press.Flags & model::RowFlagSelected) != 0;
    control.RaiseItemClick(press.Row, model::ToBool16(selected));
  }
  if (press.CheckHit) {
    const std::int32_t now = pressed.Index();
    if (now >= 0) control.RaiseItemCheck(now, model::ToBool16((press.Flags & model::RowFlagChecked) != 0));
  }
  if (press.FocusMoved) control.RaiseItemFocus(m.FocusedIndex());
}

void DragColumnBorder(Parts& p) {
  model::ListModel& m = p.m;
  const std::int32_t col = m.mResizeColumn;
  if (col < 0 || col >= m.mColumnCount) return;
  render::ColumnEdges c(m);
  while (!c.Done() && c.Index() < col) c.Next();
  if (c.Done()) return;
  const std::int32_t width = c.Width();
  std::int64_t w = std::int64_t{m.mMouseX} - c.Span().Left + m.mResizeGrabOffset + (width > 0 ? 1 : 0);
  if (w < 0) w = 0;
  // A mouse far beyond any surface must not make the columns' total width
  // overflow, which would fail every later repaint.
  std::int64_t others = 0;
  for (std::int32_t i = 0; i < m.mColumnCount && i < static_cast<std::int32_t>(m.mColumns.size()); ++i)
    if (i != col && m.mColumns[static_cast<std::size_t>(i)].Width > 0) others += m.mColumns[static_cast<std::size_t>(i)].Width;
  const std::int64_t room = std::max<std::int64_t>(std::int64_t{INT32_MAX} - others, 0);
  const auto nw = static_cast<std::int32_t>(std::min(w, room));
  if (nw == width) return;
  m.mColumns[static_cast<std::size_t>(col)].Width = nw;
  p.control.RaiseColumnResizing(col, nw);
}

}  // namespace gm::input
