// A host's own rows (RowSource), read through the list's backing: the
// source's rows are runs of rows not read yet (one node for many), read when
// the list first touches a row, as the rows of an opened file are.
//
// The source sorts by an order of its own: the rows are laid out again as
// runs in that order (consecutive source rows share a run), each with the
// flags it had, the focus and anchor on their rows. It finds while the rows
// are in its order. What it leaves to the list (a sort or find it does not
// do, a find after a sort, SaveCSV) reads every row first, as for a file.
#include <algorithm>
#include <limits>
#include <new>

#include "model/list_model.h"
#include "model/scroll.h"

namespace gm::model {

// The source's rows as the backing reads them: every column the list has.
class ListModel::SourceBacking final : public RowBacking {
 public:
  SourceBacking(RowSource& source, const std::int32_t& columns) : source_(source), columns_(columns) {}
  bool ReadRow(std::int64_t row, BackedRow& out) override {
    const auto r = static_cast<std::int32_t>(row);
    const auto n = static_cast<std::size_t>(std::max(columns_, 0));
    out.owned.resize(n);
    out.fields.resize(n);
    for (std::size_t c = 0; c < n; ++c) {
      source_.CellText(r, static_cast<std::int32_t>(c), out.owned[c]);
      out.fields[c] = out.owned[c];
    }
    out.flags = Flags(r);
    return true;
  }
  bool Editable() const override { return false; }
  // A row's flags before the list changed them.
  std::int32_t Flags(std::int32_t r) {
    return flags.empty() ? source_.RowFlags(r) : flags[static_cast<std::size_t>(r)];
  }
  // Each row's flags as the list had them when it laid the rows out again
  // (empty: the source's).
  std::vector<std::int32_t> flags;

 private:
  RowSource& source_;
  const std::int32_t& columns_;
};

void ListModel::DetachSource() {
  if (source_ == nullptr) return;
  source_->SetListener(nullptr);
  source_ = nullptr;
  source_listener_.reset();
  source_backing_.reset();
  std::vector<std::int32_t>().swap(source_rows_);
  source_order_ = true;
  source_widths_ = false;
}

void ListModel::SetRowSource(RowSource* source) {
  CLEAR(kFalse);
  if (source == nullptr) {
    control_.Repaint();
    return;
  }
  source_ = source;
  source_listener_ = std::make_unique<SourceListener>(*this);
  source_backing_ = std::make_shared<SourceBacking>(*source, mColumnCount);
  try {
    LayOutSourceRows({}, {}, true);
  } catch (...) {
    CLEAR(kFalse);
    throw;
  }
  source_->SetListener(source_listener_.get());
  control_.Repaint();
}

// The rows again, in `order` (empty: the source's), with `flags` per source
// row (empty: the source's); new_rows: the texts may have changed, so the
// columns' widths are measured again when asked for.
void ListModel::LayOutSourceRows(std::vector<std::int32_t> order, std::vector<std::int32_t> flags, bool new_rows) {
  const std::int32_t had = mItemCount;
  store_->Reset();
  runs_.clear();
  free_runs_.clear();
  live_runs_ = 0;
  WatchCleared();
  mFirstNode = mLastNode = kNone;
  mLastRowSerial = -1;
  mItemCount = 0;
  mListHeight = 0;
  mCursorNode = kNone;
  mCursorIndex = -1;
  mSelectedIndex = -1;
  mSelectedNode = kNone;
  backing_ = source_backing_;
  source_backing_->flags = std::move(flags);
  const std::int32_t n = order.empty() ? std::max(0, source_->RowCount()) : static_cast<std::int32_t>(order.size());
  // The sink hears of the rows once, not run by run.
  ChangeSink* const sink = changes_;
  changes_ = nullptr;
  struct Restore {
    ListModel& m;
    ChangeSink* sink;
    ~Restore() { m.changes_ = sink; }
  } restore{*this, sink};
  if (order.empty()) {
    if (AppendBackedRows(0, n) != kTrue) throw std::bad_alloc();
  } else {
    for (std::size_t i = 0; i < order.size();) {
      std::size_t j = i + 1;
      while (j < order.size() && order[j] == order[j - 1] + 1) ++j;
      if (AppendBackedRows(order[i], static_cast<std::int32_t>(j - i)) != kTrue) throw std::bad_alloc();
      i = j;
    }
  }
  source_rows_ = std::move(order);
  source_order_ = source_rows_.empty();
  source_laid_out_ = true;
  if (new_rows) {
    SetDefaultColsMaxWidth();
    source_widths_ = true;
  }
  if (n == 0) mVScrollMax = mVScrollMin;
  mVScrollValue = CutToMax(mVScrollValue, mVScrollMax);
  if (mVScrollValue < mVScrollMin) mVScrollValue = mVScrollMin;
  if (sink) {
    sink->RowsCleared(had);
    if (n > 0) sink->RowsInserted(0, n);
  }
}

std::int32_t ListModel::SourceRowOf(NodeRef row) const {
  const std::int32_t serial = store_->At(row).Serial;
  return source_rows_.empty() ? serial : source_rows_[static_cast<std::size_t>(serial)];
}

// Every source row's flags as the list has them now (read rows and runs alike).
std::vector<std::int32_t> ListModel::SourceFlags() {
  std::vector<std::int32_t> flags(static_cast<std::size_t>(mItemCount));
  const RowStore& st = *store_;
  for (NodeRef node = mFirstNode; node != kNone; node = st.At(node).Next) {
    if (IsRun(node)) {
      const Run& run = RunOf(node);
      for (std::int32_t k = 0; k < run.count; ++k) {
        const auto r = static_cast<std::int32_t>(run.first + k);
        flags[static_cast<std::size_t>(r)] = (source_backing_->Flags(r) & run.keep) ^ run.flip;
      }
    } else {
      flags[static_cast<std::size_t>(SourceRowOf(node))] = st.At(node).Flags;
    }
  }
  return flags;
}

bool ListModel::SourceSort(std::int32_t col, bool ascending) {
  std::vector<std::int32_t> order;
  if (!source_->Sort(col, ascending, order) || order.size() != static_cast<std::size_t>(mItemCount)) return false;
  // Every row once, or the list sorts by itself.
  std::vector<bool> seen(order.size());
  for (std::int32_t r : order) {
    if (r < 0 || static_cast<std::size_t>(r) >= order.size() || seen[static_cast<std::size_t>(r)]) return false;
    seen[static_cast<std::size_t>(r)] = true;
  }
  const std::int32_t focus = focus_.Row() != kNone ? SourceRowOf(focus_.Row()) : -1;
  const std::int32_t anchor = anchor_.Row() != kNone ? SourceRowOf(anchor_.Row()) : -1;
  std::vector<std::int32_t> flags = SourceFlags();
  std::vector<std::int32_t> position;
  if (focus >= 0 || anchor >= 0) {
    position.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) position[static_cast<std::size_t>(order[i])] = static_cast<std::int32_t>(i);
  }
  LayOutSourceRows(std::move(order), std::move(flags), false);
  if (focus >= 0) {
    const std::int32_t at = position[static_cast<std::size_t>(focus)];
    focus_.Reset(FindRowNode(at), at);
  }
  if (anchor >= 0) {
    const std::int32_t at = position[static_cast<std::size_t>(anchor)];
    anchor_.Reset(FindRowNode(at), at);
  }
  return true;
}

bool ListModel::SourceFind(std::int32_t from, std::int32_t col, std::u16string_view text, bool whole,
                           bool text_compare, const RowSource::CellMatch& match, std::int32_t& found) {
  if (!source_order_ && (!source_laid_out_ || source_rows_.empty())) return false;
  const std::u16string needle(text);
  // In another order (the source's sort): the source's matches one by one,
  // the first at or after `from` in the list's order; too many, and the list
  // finds by itself.
  constexpr int kMostMatches = 4096;
  std::vector<std::int32_t> position;
  if (!source_order_) {
    position.resize(source_rows_.size());
    for (std::size_t i = 0; i < source_rows_.size(); ++i)
      position[static_cast<std::size_t>(source_rows_[i])] = static_cast<std::int32_t>(i);
  }
  // Any column: the first row over the columns the list has.
  found = -1;
  for (std::int32_t c = col < 0 ? 0 : col; c <= (col < 0 ? mColumnCount - 1 : col); ++c) {
    if (source_order_) {
      std::int32_t at = -1;
      if (!source_->Find(from, c, needle, whole, text_compare, match, at)) return false;
      if (at >= mItemCount || (at >= 0 && at < from)) return false;  // an answer the list cannot take
      if (at >= 0 && (found < 0 || at < found)) found = at;
      if (found == from) break;
      continue;
    }
    std::int32_t next = 0;
    for (int matches = 0;; ++matches) {
      std::int32_t r = -1;
      if (matches == kMostMatches || !source_->Find(next, c, needle, whole, text_compare, match, r)) return false;
      if (r < 0) break;
      if (r < next || r >= mItemCount) return false;
      const std::int32_t at = position[static_cast<std::size_t>(r)];
      if (at >= from && (found < 0 || at < found)) found = at;
      if (found == from || r + 1 >= mItemCount) break;
      next = r + 1;
    }
    if (found == from) break;
  }
  return true;
}

// The columns' MaxWidth over every source row, as storing each would have
// widened them; no row is kept.
void ListModel::SourceWidths() {
  if (!source_widths_) return;
  source_widths_ = false;
  const auto columns = static_cast<std::size_t>(std::max(mColumnCount, 0));
  std::vector<std::u16string> texts(columns);
  std::vector<std::u16string_view> views(columns);
  for (std::int32_t r = 0; r < mItemCount; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      source_->CellText(r, static_cast<std::int32_t>(c), texts[c]);
      views[c] = texts[c];
    }
    WidenColumns(views.data(), columns, nullptr);
  }
}

// An insert, a removal or a reset: the source's rows anew, as SetRowSource
// gives them (the order, selection and check marks start again from it).
void ListModel::SourceListener::RowsInserted(std::int32_t, std::int32_t) { RowsReset(); }
void ListModel::SourceListener::RowsRemoved(std::int32_t, std::int32_t) { RowsReset(); }
void ListModel::SourceListener::RowsReset() {
  m_.LayOutSourceRows({}, {}, true);
  m_.control_.Repaint();
}

// Changed rows: every row is read again when next touched; the order and
// flags stay.
void ListModel::SourceListener::RowsChanged(std::int32_t, std::int32_t) {
  const std::int32_t focus = m_.focus_.Row() != kNone ? m_.focus_.Index() : -1;
  m_.LayOutSourceRows(m_.source_rows_, m_.SourceFlags(), true);
  if (focus >= 0) m_.focus_.Reset(m_.FindRowNode(focus), focus);
  m_.control_.Repaint();
}

}  // namespace gm::model
