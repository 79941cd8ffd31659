// A host's own rows (RowSource): one row node per source row, its Serial the
// source's row number, its texts read from the source when the list first
// touches it and kept. Nodes cost 24 bytes a row and a bit says which rows
// are read, so a list over a large source holds what it has shown and the
// rows' order, selection and check marks, never the rest of the source.
//
// The source sorts by an order of its own (the list relinks the nodes) and
// finds while the rows are in its order; what it leaves to the list (a
// sort or find it does not do, a find after a sort, SaveCSV) reads every
// row first and then takes the list's own way.
#include <algorithm>
#include <limits>
#include <new>

#include "model/list_model.h"
#include "model/scroll.h"
#include "text/cell_widths.h"

namespace gm::model {

namespace {
bool Bit(const std::vector<std::uint64_t>& bits, std::int32_t i) {
  return (bits[static_cast<std::size_t>(i) >> 6] >> (i & 63)) & 1;
}
}  // namespace

void ListModel::DetachSource() {
  if (source_ == nullptr) return;
  source_->SetListener(nullptr);
  source_ = nullptr;
  source_listener_.reset();
  std::vector<NodeRef>().swap(source_nodes_);
  std::vector<std::uint64_t>().swap(source_read_);
  source_order_ = true;
  source_widths_ = false;
}

void ListModel::SetRowSource(RowSource* source) {
  DetachSource();
  CLEAR(kFalse);
  if (source == nullptr) {
    control_.Repaint();
    return;
  }
  source_ = source;
  source_listener_ = std::make_unique<SourceListener>(*this);
  try {
    BuildSourceRows();
  } catch (...) {
    DetachSource();
    CLEAR(kFalse);
    throw;
  }
  source_->SetListener(source_listener_.get());
  control_.Repaint();
}

// The source's rows as unread nodes in its order, replacing any there are.
void ListModel::BuildSourceRows() {
  const std::int32_t had = mItemCount;
  store_->Reset();
  WatchCleared();
  mFirstNode = mLastNode = kNone;
  mLastRowSerial = -1;
  mItemCount = 0;
  mCursorNode = kNone;
  mCursorIndex = -1;
  mSelectedIndex = -1;
  mSelectedNode = kNone;
  source_order_ = true;
  const std::int32_t n = std::max(0, source_->RowCount());
  source_nodes_.assign(static_cast<std::size_t>(n), kNone);
  source_read_.assign((static_cast<std::size_t>(n) + 63) / 64, 0);
  for (std::int32_t r = 0; r < n; ++r) {
    Node* node;
    const NodeRef ref = NewRowNode(source_->RowFlags(r), node);
    if (ref == kNone) throw std::bad_alloc();
    node->Serial = r;
    node->Prev = mLastNode;
    if (mLastNode == kNone) mFirstNode = ref;
    else store_->At(mLastNode).Next = ref;
    mLastNode = ref;
    source_nodes_[static_cast<std::size_t>(r)] = ref;
  }
  SetDefaultColsMaxWidth();
  source_widths_ = true;
  UpdateListHeight();
  mVScrollMax = mItemCount > 0 ? mItemCount - 1 : mVScrollMin;
  mVScrollValue = CutToMax(mVScrollValue, mVScrollMax);
  if (mVScrollValue < mVScrollMin) mVScrollValue = mVScrollMin;
  if (changes_) {
    changes_->RowsCleared(had);
    if (n > 0) changes_->RowsInserted(0, n);
  }
}

void ListModel::ReadSourceRow(NodeRef row) const {
  if (row == kNone) return;
  Node& node = store_->At(row);
  const std::int32_t r = node.Serial;
  if (r < 0 || static_cast<std::size_t>(r) >= source_nodes_.size() || Bit(source_read_, r)) return;
  source_read_[static_cast<std::size_t>(r) >> 6] |= std::uint64_t{1} << (r & 63);
  // Stored as the list stores a row, without widening the columns: their
  // widths come from every source row at once (SourceWidths).
  std::u16string text;
  auto make = [&](std::uint32_t lane) {
    const TextRef t = store_->MakeText(text, lane);
    if (t == kNone && !text.empty()) throw std::bad_alloc();
    return t;
  };
  source_->CellText(r, 0, text);
  node.Text = make(0);
  NodeRef* link = &node.NextCell;
  for (std::int32_t c = 1; c < mColumnCount; ++c) {
    source_->CellText(r, c, text);
    Cell* cell;
    const NodeRef ref = store_->AllocCell(cell, static_cast<std::uint32_t>(c));
    if (ref == kNone) throw std::bad_alloc();
    *link = ref;
    cell->Text = make(static_cast<std::uint32_t>(c));
    link = &cell->NextCell;
  }
}

void ListModel::ReadAllRows() const {
  if (source_ == nullptr) return;
  // In the source's order, which is the order it reads fastest in.
  for (NodeRef row : source_nodes_) ReadSourceRow(row);
}

// Rows read are unread again (the columns changed, or the source's rows did).
void ListModel::ForgetSourceTexts() {
  for (std::size_t r = 0; r < source_nodes_.size(); ++r) {
    if (!Bit(source_read_, static_cast<std::int32_t>(r))) continue;
    Node& node = store_->At(source_nodes_[r]);
    FreeChainFrom(node.NextCell);
    node.NextCell = kNone;
    store_->FreeText(node.Text);
    node.Text = kNone;
  }
  std::fill(source_read_.begin(), source_read_.end(), 0);
  SetDefaultColsMaxWidth();
  source_widths_ = true;
}

// The columns' MaxWidth over every source row, as storing each would have
// widened them; the rows are not kept.
void ListModel::SourceWidths() {
  if (!source_widths_) return;
  source_widths_ = false;
  platform::CellWidths& cell_widths = control_.Widths();
  cell_widths.Refresh();
  const std::int32_t padding = mMeasures.CellPadding;
  const platform::CellWidths::Row measure = cell_widths.ForRow(padding);
  std::u16string text;
  const auto n = static_cast<std::int32_t>(source_nodes_.size());
  for (std::int32_t r = 0; r < n; ++r) {
    for (std::int32_t c = 0; c < mColumnCount; ++c) {
      source_->CellText(r, c, text);
      ColumnInfo& info = mColumns[static_cast<std::size_t>(c)];
      std::int32_t w = measure.PaddedWidth(text);
      if (w < 0 && !cell_widths.CannotWiden(text, info.MaxWidth - padding)) {
        const std::int32_t width = cell_widths.Width(text);
        w = width > std::numeric_limits<std::int32_t>::max() - padding ? std::numeric_limits<std::int32_t>::max()
                                                                         : width + padding;
      }
      if (info.MaxWidth < w) info.MaxWidth = w;
    }
  }
}

bool ListModel::SourceSort(std::int32_t col, bool ascending) {
  std::vector<std::int32_t> order;
  if (!source_->Sort(col, ascending, order) || order.size() != source_nodes_.size()) return false;
  // Every row once, or the list sorts by itself.
  std::vector<bool> seen(order.size());
  for (std::int32_t r : order) {
    if (r < 0 || static_cast<std::size_t>(r) >= order.size() || seen[static_cast<std::size_t>(r)]) return false;
    seen[static_cast<std::size_t>(r)] = true;
  }
  const std::size_t n = order.size();
  RowStore& st = *store_;
  for (std::size_t i = 0; i < n; ++i) {
    Node& node = st.At(source_nodes_[static_cast<std::size_t>(order[i])]);
    node.Prev = i > 0 ? source_nodes_[static_cast<std::size_t>(order[i - 1])] : kNone;
    node.Next = i + 1 < n ? source_nodes_[static_cast<std::size_t>(order[i + 1])] : kNone;
  }
  if (n > 0) {
    mFirstNode = source_nodes_[static_cast<std::size_t>(order.front())];
    mLastNode = source_nodes_[static_cast<std::size_t>(order.back())];
  }
  return true;
}

bool ListModel::SourceFind(std::int32_t from, std::int32_t col, std::u16string_view text, bool whole,
                           bool text_compare, const RowSource::CellMatch& match, std::int32_t& found) {
  if (!source_order_) return false;
  const std::u16string needle(text);
  // Any column: the first row over the columns the list has.
  found = -1;
  for (std::int32_t c = col < 0 ? 0 : col; c <= (col < 0 ? mColumnCount - 1 : col); ++c) {
    std::int32_t at = -1;
    if (!source_->Find(from, c, needle, whole, text_compare, match, at)) return false;
    if (at >= mItemCount || (at >= 0 && at < from)) return false;  // an answer the list cannot take
    if (at >= 0 && (found < 0 || at < found)) found = at;
    if (found == from) break;
  }
  return true;
}

void ListModel::SourceListener::RowsInserted(std::int32_t, std::int32_t) { RowsReset(); }
void ListModel::SourceListener::RowsRemoved(std::int32_t, std::int32_t) { RowsReset(); }

void ListModel::SourceListener::RowsChanged(std::int32_t at, std::int32_t count) {
  ListModel& m = m_;
  const auto n = static_cast<std::int64_t>(m.source_nodes_.size());
  const std::int64_t end = std::min<std::int64_t>(n, std::int64_t{at} + std::max(count, 0));
  for (std::int64_t r = std::max<std::int64_t>(at, 0); r < end; ++r) {
    const auto i = static_cast<std::int32_t>(r);
    if (!Bit(m.source_read_, i)) continue;
    Node& node = m.store_->At(m.source_nodes_[static_cast<std::size_t>(r)]);
    m.FreeChainFrom(node.NextCell);
    node.NextCell = kNone;
    m.store_->FreeText(node.Text);
    node.Text = kNone;
    m.source_read_[static_cast<std::size_t>(r) >> 6] &= ~(std::uint64_t{1} << (r & 63));
  }
  if (m.changes_) {
    if (m.source_order_ && end - at <= 256) {
      for (std::int64_t r = std::max<std::int64_t>(at, 0); r < end; ++r) m.changes_->TextChanged(static_cast<std::int32_t>(r), -1);
    } else {
      m.changes_->RowsCleared(m.mItemCount);
      m.changes_->RowsInserted(0, m.mItemCount);
    }
  }
  m.control_.Repaint();
}

// An insert or a removal reads the whole source again, as a reset does:
// the list's order, selection and check marks start again from the source.
void ListModel::SourceListener::RowsReset() {
  m_.BuildSourceRows();
  m_.control_.Repaint();
}

}  // namespace gm::model
