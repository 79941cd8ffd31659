// The accessibility view: the control's state read as a table, its actions
// made as clicks on PicMain, the model's changes passed on to a listener.
//
//   queries   read the model in place; a row is reached by walking from the
//             nearest of the first row, the last, the model's cursor (which
//             the repaint leaves on the top visible row) and the view's own
//             anchor (the top visible row at the last repaint), so rows near
//             the visible ones cost a few steps whatever the list's length
//   geometry  from the last repaint's values (row height, which bars show,
//             the surface's size) and the column edges, the same rules the
//             repaint and the mouse use
//   actions   a press and release of button 1 where a user would click,
//             after scrolling the target into view; the input layer then
//             raises MouseDown, ItemClick / ItemCheck / ColumnClick, MouseUp
//   changes   the model's ChangeSink; a repaint's end is compared with what
//             the view knew before (visible rows, columns, switches, the
//             single selection) to tell what the mouse, the keys and the
//             scroll bars changed without a member call
#include <gridmantle/accessibility.h>

#include <algorithm>
#include <limits>

#include "control/accessibility_internal.h"
#include "control/internal.h"
#include "input/mouse.h"
#include "model/changes.h"
#include "render/geometry.h"

namespace gm::accessibility {

namespace {

using model::kNone;
using model::kTrue;
using model::NodeRef;

// The control's parts the view reads; the one place that knows how the
// control holds them.
model::ListModel& ModelOf(Gridmantle& c) { return Internals(c).Model(); }
platform::Surface& SurfaceOf(Gridmantle& c) { return Internals(c).PicMain; }

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The list area of the last repaint (inclusive right and bottom).
struct Geometry {
  bool rows_drawn = false;  // the last repaint laid rows out
  std::int32_t width = 0, height = 0;
  std::int32_t row_height = 0;
  std::int32_t rows_top = 0, rows_right = -1, rows_bottom = -1;
};

Geometry GeometryOf(const model::ListModel& m, const platform::Surface& pic) {
  Geometry g;
  g.width = pic.Width();
  g.height = pic.Height();
  g.row_height = m.mRowHeight;
  g.rows_top = m.mHasColumnheader == kTrue ? m.mRowHeight : 0;
  const std::int32_t available = g.width - (m.mVScrollVisible == kTrue ? m.mMeasures.ScrollBarThickness : 0);
  const std::int32_t list_height = g.height - (m.mHScrollVisible == kTrue ? m.mMeasures.ScrollBarThickness : 0);
  g.rows_right = available - 1;
  g.rows_bottom = list_height - 1;
  g.rows_drawn = m.mColumnCount > 0 && m.mTotalColumnsWidth > 0 && available > 0 && list_height > 0 &&
                 g.row_height > 0 && g.rows_bottom >= g.rows_top;
  return g;
}

// The list's layout is worked out left to right; a mirrored list shows
// pixel x of that layout at width - 1 - x of the surface, both ways.
bool Mirrored(const model::ListModel& m) { return m.mRightToLeft == kTrue; }
std::int64_t ToSurfaceX(const model::ListModel& m, const Geometry& g, std::int64_t x) {
  return Mirrored(m) ? std::int64_t{g.width} - 1 - x : x;
}
Rect ToSurface(const model::ListModel& m, const Geometry& g, Rect r) {
  if (Mirrored(m) && r.width > 0) r.x = g.width - (r.x + r.width);
  return r;
}

// A rectangle from inclusive edges, cut to [0, right] x [top, bottom].
Rect Clip(std::int64_t left, std::int64_t top, std::int64_t right, std::int64_t bottom, std::int32_t max_right,
          std::int32_t min_top, std::int32_t max_bottom) {
  left = std::max<std::int64_t>(left, 0);
  top = std::max<std::int64_t>(top, min_top);
  right = std::min<std::int64_t>(right, max_right);
  bottom = std::min<std::int64_t>(bottom, max_bottom);
  if (right < left || bottom < top) return {};
  return Rect{Clamp32(left), Clamp32(top), Clamp32(right - left + 1), Clamp32(bottom - top + 1)};
}

// Row links walked, for the tests of the cost (UI thread only, like the view).
std::int64_t g_steps = 0;

// What the view compares at the end of each repaint.
struct Seen {
  RowRange visible;
  std::int32_t hscroll = 0, width = 0, height = 0, row_height = 0;
  std::int32_t columns = 0, total_width = 0;
  model::Bool16 header = 0, checkboxes = 0, multi = 0;
  NodeRef selected = kNone;
};

}  // namespace

class Table::Impl final : public model::ChangeSink {
 public:
  explicit Impl(const std::shared_ptr<Gridmantle>& control) : weak_(control), ctl_(control.get()) {
    ModelOf(*ctl_).SetChangeSink(this);
    seen_ = Look();
  }
  ~Impl() {
    if (const std::shared_ptr<Gridmantle> c = weak_.lock(); c && ModelOf(*c).Changes() == this)
      ModelOf(*c).SetChangeSink(nullptr);
  }

  // The model while attached; nullptr once the control is going or gone, or
  // another view took over.
  model::ListModel* M() const {
    if (weak_.expired()) return nullptr;
    model::ListModel& m = ModelOf(*ctl_);
    return m.Changes() == this ? &m : nullptr;
  }
  Geometry Geo() const { return GeometryOf(ModelOf(*ctl_), SurfaceOf(*ctl_)); }

  // ---- rows ----
  NodeRef RowNode(std::int32_t index) const {
    const model::ListModel* m = M();
    if (!m || index < 0 || index >= m->mItemCount) return kNone;
    // A row not read yet is read (reading is no change the view can see).
    if (m->HasRuns()) return const_cast<model::ListModel*>(m)->PeekRowNode(index);
    const std::int32_t n = m->mItemCount;
    struct Start {
      std::int32_t at;
      NodeRef node;
    };
    Start best{0, m->mFirstNode};
    auto consider = [&](std::int32_t at, NodeRef node) {
      if (node == kNone || at < 0 || at >= n) return;
      if (std::abs(std::int64_t{index} - at) < std::abs(std::int64_t{index} - best.at)) best = {at, node};
    };
    consider(n - 1, m->mLastNode);
    consider(m->mCursorIndex, m->mCursorNode);
    if (anchor_valid_) consider(anchor_index_, anchor_node_);
    const model::RowStore& st = m->Store();
    NodeRef node = best.node;
    for (std::int32_t at = best.at; at < index && node != kNone; ++at) node = st.At(node).Next;
    for (std::int32_t at = best.at; at > index && node != kNone; --at) node = st.At(node).Prev;
    g_steps += std::abs(std::int64_t{index} - best.at);
    return node;
  }

  RowRange Visible() const {
    const model::ListModel* m = M();
    if (!m) return {};
    const Geometry g = Geo();
    const std::int32_t n = m->mItemCount;
    if (!g.rows_drawn || n == 0) return {};
    const std::int32_t v = m->mVScrollValue;
    const std::int32_t first = v >= 0 && v < n ? v : 0;  // as the row pass starts
    const std::int64_t fit = (std::int64_t{g.rows_bottom} - g.rows_top) / g.row_height + 1;
    return RowRange{first, static_cast<std::int32_t>(std::min<std::int64_t>(fit, n - first))};
  }

  // Top of a visible row; false when it is not drawn.
  bool RowTop(std::int32_t row, const Geometry& g, std::int32_t* top) const {
    const RowRange r = Visible();
    if (!r.Contains(row)) return false;
    *top = Clamp32(std::int64_t{g.rows_top} + std::int64_t{row - r.first} * g.row_height);
    return true;
  }

  // ---- selection ----
  bool Selected(std::int32_t row) const {
    const model::ListModel* m = M();
    const NodeRef node = RowNode(row);
    if (node == kNone) return false;
    if (m->mMultiselect == kTrue) return (m->Store().At(node).Flags & model::RowFlagSelected) != 0;
    return node == m->mSelectedNode;
  }
  std::int32_t SelectedCount() const {
    const model::ListModel* m = M();
    if (!m) return 0;
    if (m->mMultiselect != kTrue) return m->mSelectedNode != kNone ? 1 : 0;
    if (selected_count_ < 0) {
      std::int32_t count = 0;
      const_cast<model::ListModel*>(m)->ReadAllRows();
      const model::RowStore& st = m->Store();
      for (NodeRef row = m->mFirstNode; row != kNone; row = st.At(row).Next)
        count += (st.At(row).Flags & model::RowFlagSelected) != 0;
      selected_count_ = count;
    }
    return selected_count_;
  }
  std::int32_t SelectedRow(std::int32_t nth) const {
    const model::ListModel* m = M();
    if (!m || nth < 0) return -1;
    if (m->mMultiselect != kTrue) return nth == 0 && m->mSelectedNode != kNone ? m->mSelectedIndex : -1;
    const_cast<model::ListModel*>(m)->ReadAllRows();
    const model::RowStore& st = m->Store();
    std::int32_t i = 0;
    for (NodeRef row = m->mFirstNode; row != kNone; row = st.At(row).Next, ++i) {
      if ((st.At(row).Flags & model::RowFlagSelected) != 0 && nth-- == 0) return i;
    }
    return -1;
  }
  std::int32_t FocusRow() const {
    const model::ListModel* m = M();
    if (!m) return -1;
    if (m->mKeyboardSelection == kTrue && m->FocusedIndex() >= 0) return m->FocusedIndex();
    if (m->mMultiselect != kTrue) return m->mSelectedNode != kNone ? m->mSelectedIndex : -1;
    if (focus_row_ >= 0 && focus_row_ < m->mItemCount) return focus_row_;
    return m->mSelectedIndex >= 0 && Selected(m->mSelectedIndex) ? m->mSelectedIndex : -1;
  }

  // ---- actions ----
  bool Click(std::int64_t x, std::int64_t y) {
    const std::shared_ptr<Gridmantle> keep = weak_.lock();
    if (!keep || !M()) return false;
    platform::Surface& pic = SurfaceOf(*keep);
    const auto fx = static_cast<float>(ToSurfaceX(*M(), Geo(), x)), fy = static_cast<float>(y);
    pic.FireMouseDown(1, 0, fx, fy);
    pic.FireMouseUp(1, 0, fx, fy);
    return true;
  }

  bool ShowRow(std::int32_t row) {
    model::ListModel* m = M();
    if (!m || row < 0 || row >= m->mItemCount) return false;
    Geometry g = Geo();
    std::int32_t top = 0;
    if (RowTop(row, g, &top) && std::int64_t{top} + g.row_height - 1 <= g.rows_bottom) return true;
    // The fewest rows that scroll it fully into view: at the top when it is
    // above, at the bottom when below.
    const std::int32_t full = g.rows_drawn ? std::max(1, (g.rows_bottom - g.rows_top + 1) / g.row_height) : 1;
    const RowRange r = Visible();
    const std::int32_t target = row < r.first || !g.rows_drawn ? row : std::max(0, row - full + 1);
    const std::shared_ptr<Gridmantle> keep = weak_.lock();
    m->TrackVisible(target, kTrue);
    g = Geo();
    return M() && RowTop(row, g, &top);
  }

  // Where a click selects a visible row: its middle, right of its check
  // box; where the box covers every visible column, the row's top line,
  // above the box. A press on the list area's last line is no row's.
  bool RowClickPoint(std::int32_t row, std::int64_t* px, std::int64_t* py) const {
    const model::ListModel* m = M();
    const Geometry g = Geo();
    std::int32_t top = 0;
    if (!m || !RowTop(row, g, &top)) return false;
    std::int64_t y = std::min<std::int64_t>(std::int64_t{top} + g.row_height / 2, g.rows_bottom - 1);
    std::int64_t x = 0;
    if (m->mHasCheckBox == kTrue) {
      const render::CheckBoxSquare box = render::RowCheckBox(*m, top);
      if (box.VisibleWidth > 0) x = std::max<std::int64_t>(box.Left + box.VisibleWidth, 0);
      if (x > g.rows_right || box.Contains(x, y)) {
        x = std::min<std::int64_t>(x, g.rows_right);
        y = top;
      }
    }
    if (y < top || y < g.rows_top || x > g.rows_right) return false;
    *px = x;
    *py = y;
    return true;
  }

  // Scrolls horizontally by large steps until `fits` says the target shows,
  // then repaints once; false when it never does.
  template <class Fits>
  bool ScrollHorizUntil(Fits fits) {
    if (fits()) return true;
    const std::shared_ptr<Gridmantle> keep = weak_.lock();
    model::ListModel* m = M();
    if (!keep || !m) return false;
    // Where the target lies decides the direction; the value moves one large step at a time.
    const bool right = fits.Right();
    for (int guard = 0; guard < 1 << 20; ++guard) {
      const std::int32_t before = m->mHScrollValue;
      keep->Scroll_Horiz(model::ToBool16(right), kTrue, model::kFalse);
      if (m->mHScrollValue == before || fits() || fits.Passed(right)) break;
    }
    keep->Refresh();
    return M() && fits();
  }

  // ---- the sink ----
  void RowsInserted(std::int32_t first, std::int32_t count) override {
    Structural();
    Tell({ChangeKind::RowsInserted, first, count});
  }
  void RowsRemoved(std::int32_t first, std::int32_t count) override {
    Structural();
    Tell({ChangeKind::RowsRemoved, first, count});
  }
  void RowsCleared(std::int32_t count) override {
    Structural();
    Tell({ChangeKind::RowsCleared, -1, count});
  }
  void RowsSorted(std::int32_t column) override {
    Structural();
    Tell({ChangeKind::RowsSorted, -1, 0, column});
  }
  void TextChanged(std::int32_t row, std::int32_t column) override {
    Tell({ChangeKind::TextChanged, row, 1, column});
  }
  void SelectionChanged(std::int32_t row) override {
    selected_count_ = -1;
    const model::ListModel* m = M();
    if (m && m->mMultiselect != kTrue) {
      // Single selection: only a change of the selected row is one.
      if (m->mSelectedNode == seen_.selected) return;
      seen_.selected = m->mSelectedNode;
      row = m->mSelectedNode != kNone ? m->mSelectedIndex : -1;
    }
    if (row >= 0) focus_row_ = row;
    Tell({ChangeKind::SelectionChanged, row, row >= 0 ? 1 : 0});
  }
  void FocusChanged(std::int32_t row, std::int32_t header_column) override {
    if (listener_) listener_->FocusChanged(row, header_column);
  }
  void CheckChanged(std::int32_t row) override { Tell({ChangeKind::CheckChanged, row, row >= 0 ? 1 : 0}); }
  void ColumnsChanged() override {
    const Seen now = Look();
    seen_.columns = now.columns;
    seen_.total_width = now.total_width;
    Tell({ChangeKind::ColumnsChanged});
  }
  void Painted() override {
    const model::ListModel* m = M();
    if (!m) return;
    const Seen now = Look();
    const Seen was = seen_;
    seen_ = now;
    // The cursor sits on the first visible row after the pass.
    if (now.visible.count > 0 && m->mCursorIndex == now.visible.first && m->mCursorNode != kNone) {
      anchor_index_ = m->mCursorIndex;
      anchor_node_ = m->mCursorNode;
      anchor_valid_ = true;
    }
    if (now.columns != was.columns || now.total_width != was.total_width || now.header != was.header ||
        now.checkboxes != was.checkboxes)
      Tell({ChangeKind::ColumnsChanged});
    if (now.multi != was.multi) {
      selected_count_ = -1;
      Tell({ChangeKind::SelectionChanged});
    } else if (now.multi != kTrue && now.selected != was.selected) {
      Tell({ChangeKind::SelectionChanged, now.selected != kNone ? m->mSelectedIndex : -1,
            now.selected != kNone ? 1 : 0});
    }
    if (now.visible != was.visible || now.hscroll != was.hscroll || now.width != was.width ||
        now.height != was.height || now.row_height != was.row_height || now.header != was.header)
      Tell({ChangeKind::VisibleRangeChanged, now.visible.first, now.visible.count});
  }

  Listener* listener_ = nullptr;

 private:
  Seen Look() const {
    Seen s;
    const model::ListModel* m = M();
    if (!m) return s;
    s.visible = Visible();
    s.hscroll = m->mHScrollValue;
    s.width = SurfaceOf(*ctl_).Width();
    s.height = SurfaceOf(*ctl_).Height();
    s.row_height = m->mRowHeight;
    s.columns = m->mColumnCount;
    s.total_width = m->mTotalColumnsWidth;
    s.header = m->mHasColumnheader;
    s.checkboxes = m->mHasCheckBox;
    s.multi = m->mMultiselect;
    s.selected = m->mSelectedNode;
    return s;
  }
  // Row indexes moved: what the view kept by index is stale.
  void Structural() {
    anchor_valid_ = false;
    selected_count_ = -1;
    focus_row_ = -1;
    if (const model::ListModel* m = M()) seen_.selected = m->mSelectedNode;
  }
  void Tell(const Change& c) {
    if (listener_) listener_->TableChanged(c);
  }

  std::weak_ptr<Gridmantle> weak_;
  Gridmantle* ctl_;
  Seen seen_;
  bool anchor_valid_ = false;
  std::int32_t anchor_index_ = 0;
  NodeRef anchor_node_ = kNone;
  mutable std::int32_t selected_count_ = -1;
  std::int32_t focus_row_ = -1;
};

std::int64_t internal::StepsWalked() { return g_steps; }

// ---- Table -----------------------------------------------------------------------

std::unique_ptr<Table> Table::Attach(const std::shared_ptr<Gridmantle>& control) {
  if (!control) return nullptr;
  return std::unique_ptr<Table>(new Table(std::make_unique<Impl>(control)));
}

Table::Table(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Table::~Table() = default;

void Table::SetListener(Listener* listener) { impl_->listener_ = listener; }
bool Table::Attached() const { return impl_->M() != nullptr; }

std::int32_t Table::RowCount() const {
  const model::ListModel* m = impl_->M();
  return m ? m->mItemCount : 0;
}
std::int32_t Table::ColumnCount() const {
  const model::ListModel* m = impl_->M();
  return m ? std::min<std::int32_t>(m->mColumnCount, static_cast<std::int32_t>(m->mColumns.size())) : 0;
}
bool Table::HeaderShown() const {
  const model::ListModel* m = impl_->M();
  return m && m->mHasColumnheader == kTrue;
}
std::u16string Table::ColumnName(std::int32_t column) const {
  if (column < 0 || column >= ColumnCount()) return {};
  return impl_->M()->mColumns[static_cast<std::size_t>(column)].HeaderValue;
}
std::int32_t Table::ColumnWidth(std::int32_t column) const {
  if (column < 0 || column >= ColumnCount()) return -1;
  return impl_->M()->mColumns[static_cast<std::size_t>(column)].Width;
}
bool Table::ColumnMasked(std::int32_t column) const {
  if (column < 0 || column >= ColumnCount()) return false;
  return impl_->M()->mColumns[static_cast<std::size_t>(column)].IsPassword == kTrue;
}

std::u16string Table::CellText(std::int32_t row, std::int32_t column) const {
  if (column < 0 || column >= ColumnCount()) return {};
  const NodeRef node = impl_->RowNode(row);
  if (node == kNone) return {};
  if (ColumnMasked(column)) return std::u16string(kMaskText);
  const model::ListModel& m = *impl_->M();
  const model::RowStore& st = m.Store();
  const model::TextRef* field = st.TextField(node, column);
  if (field == nullptr) return {};
  std::u16string scratch;
  const std::u16string_view text = m.TextView(*field, scratch);
  return model::ListModel::HasLineBreak(text) ? model::ListModel::SingleLineText(text) : std::u16string(text);
}

bool Table::HasCheckBoxes() const {
  const model::ListModel* m = impl_->M();
  return m && m->mHasCheckBox == kTrue;
}
bool Table::Checked(std::int32_t row) const {
  const NodeRef node = impl_->RowNode(row);
  return node != kNone && (impl_->M()->Store().At(node).Flags & model::RowFlagChecked) != 0;
}
bool Table::MultiSelect() const {
  const model::ListModel* m = impl_->M();
  return m && m->mMultiselect == kTrue;
}
bool Table::Selected(std::int32_t row) const { return impl_->Selected(row); }
std::int32_t Table::SelectedCount() const { return impl_->SelectedCount(); }
std::int32_t Table::SelectedRow(std::int32_t n) const { return impl_->SelectedRow(n); }
std::int32_t Table::FocusRow() const { return impl_->FocusRow(); }
std::int32_t Table::FocusColumn() const {
  const model::ListModel* m = impl_->M();
  return m && m->mKeyboardSelection == kTrue && m->mHasColumnheader == kTrue && m->mHeaderFocus < m->mColumnCount
             ? m->mHeaderFocus
             : -1;
}
bool Table::KeyboardSelection() const {
  const model::ListModel* m = impl_->M();
  return m && m->mKeyboardSelection == kTrue;
}
bool Table::HasFocus() const {
  const model::ListModel* m = impl_->M();
  return m && m->mHasFocus;
}

RowRange Table::VisibleRows() const { return impl_->Visible(); }

Rect Table::Bounds() const {
  if (!impl_->M()) return {};
  const Geometry g = impl_->Geo();
  return Rect{0, 0, g.width, g.height};
}

Rect Table::HeaderBounds(std::int32_t column) const {
  const model::ListModel* m = impl_->M();
  if (!m || !HeaderShown() || column < 0 || column >= ColumnCount()) return {};
  const Geometry g = impl_->Geo();
  if (!g.rows_drawn) return {};
  for (render::ColumnEdges c(*m); !c.Done(); c.Next()) {
    if (c.Index() != column) continue;
    if (!c.Span().TakesRoom) return {};
    return ToSurface(*m, g, Clip(c.Span().Left, 0, c.Span().Right, g.row_height - 1, g.rows_right, 0, g.rows_bottom));
  }
  return {};
}

Rect Table::CellBounds(std::int32_t row, std::int32_t column) const {
  const model::ListModel* m = impl_->M();
  if (!m || column < 0 || column >= ColumnCount()) return {};
  const Geometry g = impl_->Geo();
  std::int32_t top = 0;
  if (!impl_->RowTop(row, g, &top)) return {};
  for (render::ColumnEdges c(*m); !c.Done(); c.Next()) {
    if (c.Index() != column) continue;
    if (!c.Span().TakesRoom) return {};
    return ToSurface(*m, g,
                     Clip(c.Span().Left, top, c.Span().Right, std::int64_t{top} + g.row_height - 1, g.rows_right,
                          g.rows_top, g.rows_bottom));
  }
  return {};
}

Rect Table::CheckBoxBounds(std::int32_t row) const {
  const model::ListModel* m = impl_->M();
  if (!m || !HasCheckBoxes()) return {};
  const Geometry g = impl_->Geo();
  std::int32_t top = 0;
  if (!impl_->RowTop(row, g, &top)) return {};
  const render::CheckBoxSquare box = render::RowCheckBox(*m, top);
  if (box.VisibleWidth <= 0) return {};
  return ToSurface(*m, g,
                   Clip(box.Left, box.Top, box.Left + box.VisibleWidth - 1, std::int64_t{box.Top} + box.Side - 1,
                        g.rows_right, g.rows_top, g.rows_bottom));
}

bool Table::CellAt(std::int32_t x, std::int32_t y, std::int32_t* row, std::int32_t* column) const {
  const model::ListModel* m = impl_->M();
  if (!m) return false;
  const Geometry g = impl_->Geo();
  const RowRange r = impl_->Visible();
  x = static_cast<std::int32_t>(ToSurfaceX(*m, g, x));  // the same mirror, back to the layout
  if (r.count == 0 || x < 0 || x > g.rows_right || y < g.rows_top || y > g.rows_bottom) return false;
  const std::int32_t i = (y - g.rows_top) / g.row_height;
  if (i >= r.count) return false;
  for (render::ColumnEdges c(*m); !c.Done(); c.Next()) {
    if (c.Span().TakesRoom && c.Span().Left <= x && x <= c.Span().Right) {
      *row = r.first + i;
      *column = c.Index();
      return true;
    }
  }
  return false;
}

bool Table::ShowRow(std::int32_t row) { return impl_->ShowRow(row); }

bool Table::SelectRow(std::int32_t row) {
  if (!impl_->ShowRow(row)) return false;
  if (MultiSelect() && Selected(row)) return true;  // a click would unselect it
  std::int64_t x = 0, y = 0;
  return impl_->RowClickPoint(row, &x, &y) && impl_->Click(x, y);
}

bool Table::DeselectRow(std::int32_t row) {
  if (!MultiSelect() || row < 0 || row >= RowCount()) return false;
  if (!Selected(row)) return true;
  if (!impl_->ShowRow(row)) return false;
  std::int64_t x = 0, y = 0;
  return impl_->RowClickPoint(row, &x, &y) && impl_->Click(x, y);
}

bool Table::ToggleCheck(std::int32_t row) {
  if (!HasCheckBoxes() || !impl_->ShowRow(row)) return false;
  const model::ListModel* m = impl_->M();
  if (m->mColumns.empty() || m->mColumns[0].Width - m->mMeasures.CellPadding <= 0) return false;
  // The box's middle, on the surface: column 0 may have been scrolled off.
  struct Fits {
    Impl& impl;
    std::int32_t row;
    bool operator()() const { return Centre(nullptr, nullptr); }
    bool Centre(std::int64_t* x, std::int64_t* y) const {
      const model::ListModel* m = impl.M();
      if (!m) return false;
      const Geometry g = impl.Geo();
      std::int32_t top = 0;
      if (!impl.RowTop(row, g, &top)) return false;
      const render::CheckBoxSquare box = render::RowCheckBox(*m, top);
      if (box.VisibleWidth <= 0) return false;
      const std::int64_t cx = box.Left + box.VisibleWidth / 2;
      const std::int64_t cy = std::int64_t{box.Top} + box.Side / 2;
      if (cx < 0 || cx > g.rows_right || cy >= g.rows_bottom) return false;
      if (x) *x = cx, *y = cy;
      return true;
    }
    bool Right() const { return false; }  // column 0 is always to the left
    bool Passed(bool) const { return false; }
  } fits{*impl_, row};
  if (!impl_->ScrollHorizUntil(fits)) return false;
  std::int64_t x = 0, y = 0;
  if (!fits.Centre(&x, &y)) return false;
  return impl_->Click(x, y);
}

bool Table::PressHeader(std::int32_t column) {
  if (!HeaderShown() || column < 0 || column >= ColumnCount()) return false;
  // A point of the column's header clear of every border's grab, on the surface.
  struct Fits {
    Impl& impl;
    std::int32_t column;
    bool operator()() const { return Point(nullptr); }
    // The column's clear span [lo, hi] in surface pixels, unclipped.
    bool Span(std::int64_t* lo, std::int64_t* hi) const {
      const model::ListModel* m = impl.M();
      if (!m) return false;
      for (render::ColumnEdges c(*m); !c.Done(); c.Next()) {
        if (c.Index() != column) continue;
        if (!c.Span().TakesRoom) return false;
        *lo = c.Span().Left + m->mMeasures.BorderGrab;       // clear of the border before it (Left - 1)
        *hi = c.Span().Right - m->mMeasures.BorderGrab - 1;  // and of its own
        return *lo <= *hi;
      }
      return false;
    }
    bool Point(std::int64_t* x) const {
      std::int64_t lo = 0, hi = 0;
      if (!Span(&lo, &hi)) return false;
      const Geometry g = impl.Geo();
      if (!g.rows_drawn) return false;
      lo = std::max<std::int64_t>(lo, 0);
      hi = std::min<std::int64_t>(hi, g.rows_right);
      if (lo > hi) return false;
      if (x) *x = lo + (hi - lo) / 2;
      return true;
    }
    bool Right() const {
      std::int64_t lo = 0, hi = 0;
      return Span(&lo, &hi) && lo > impl.Geo().rows_right;
    }
    bool Passed(bool right) const {
      std::int64_t lo = 0, hi = 0;
      if (!Span(&lo, &hi)) return true;
      return right ? hi < 0 : lo > impl.Geo().rows_right;
    }
  } fits{*impl_, column};
  if (!impl_->ScrollHorizUntil(fits)) return false;
  std::int64_t x = 0;
  if (!fits.Point(&x)) return false;
  const Geometry g = impl_->Geo();
  return impl_->Click(x, std::min<std::int64_t>(g.row_height / 2, g.rows_bottom));
}

}  // namespace gm::accessibility
