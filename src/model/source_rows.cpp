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

// The rows laid out again in the order they have now, each with its flags,
// the focus and anchor on their rows (for a change of the column count,
// after which the rows read so far are read again with the columns there
// are now).
void ListModel::LayOutSourceRowsAgain() {
  std::vector<std::int32_t> order;
  order.reserve(static_cast<std::size_t>(mItemCount));
  bool same = true;
  const RowStore& st = *store_;
  for (NodeRef node = mFirstNode; node != kNone; node = st.At(node).Next) {
    if (IsRun(node)) {
      const Run& run = RunOf(node);
      for (std::int32_t k = 0; k < run.count; ++k) order.push_back(static_cast<std::int32_t>(run.first + k));
    } else {
      order.push_back(SourceRowOf(node));
    }
    same = same && order.back() == static_cast<std::int32_t>(order.size() - 1);
  }
  if (same) order.clear();
  // The single selection is a node: found again at its place.
  std::int32_t selected_at = -1, i = 0;
  for (NodeRef node = mFirstNode; node != kNone && mSelectedNode != kNone; node = st.At(node).Next) {
    if (node == mSelectedNode) {
      selected_at = i;
      break;
    }
    i += RowsIn(node);
  }
  const std::int32_t selected_index = mSelectedIndex;
  const std::int32_t focus = focus_.Row() != kNone ? focus_.Index() : -1;
  const std::int32_t anchor = anchor_.Row() != kNone ? anchor_.Index() : -1;
  std::vector<std::int32_t> flags = SourceFlags();
  LayOutSourceRows(std::move(order), std::move(flags), true);
  if (focus >= 0) focus_.Reset(FindRowNode(focus), focus);
  if (anchor >= 0) anchor_.Reset(FindRowNode(anchor), anchor);
  if (selected_at >= 0) mSelectedNode = FindRowNode(selected_at);
  mSelectedIndex = selected_index;
}

// A source's notices renumber its rows, so each row's serial is made its
// source row again (after the source's sort it is its place in that order;
// the source's own find then gives way to the list's).
void ListModel::SourceSerialsAsRows() {
  if (source_rows_.empty()) return;
  RowStore& st = *store_;
  for (NodeRef node = mFirstNode; node != kNone; node = st.At(node).Next) {
    if (IsRun(node)) {
      Run& run = RunOf(node);
      run.serial = static_cast<std::int32_t>(run.first);
    } else {
      st.At(node).Serial = source_rows_[static_cast<std::size_t>(st.At(node).Serial)];
    }
  }
  std::vector<std::int32_t>().swap(source_rows_);
}

// Run `node` keeps its first k rows (0 < k < its count); the rest become a
// run of their own after it, nothing read. False when no node can be had.
bool ListModel::CutRun(NodeRef node, std::int32_t k) {
  Run rest = RunOf(node);
  rest.first += k;
  rest.count -= k;
  rest.serial += k;
  const NodeRef after = NewRun(rest);
  if (after == kNone) return false;
  RunOf(node).count = k;
  RowStore& st = *store_;
  const NodeRef next = st.At(node).Next;
  st.At(after).Prev = node;
  st.At(after).Next = next;
  if (next != kNone) {
    st.At(next).Prev = after;
  } else {
    mLastNode = after;
  }
  st.At(node).Next = after;
  return true;
}

// The rows from `at` on move down by `count`; `before` is the node that
// showed row `at` and `after` the one that ended with row at - 1, each with
// its list index (`after_place` the index after it).
void ListModel::RenumberForInserted(std::int32_t at, std::int32_t count, NodeRef& before, std::int32_t& before_place,
                                    NodeRef& after, std::int32_t& after_place) {
  RowStore& st = *store_;
  std::int32_t i = 0;
  for (NodeRef n = mFirstNode; n != kNone; n = st.At(n).Next) {
    const std::int32_t rows = RowsIn(n);
    if (IsRun(n)) {
      Run& run = RunOf(n);
      if (run.first + run.count == at) {
        after = n;
        after_place = i + rows;
      }
      if (run.first >= at) {
        if (run.first == at) {
          before = n;
          before_place = i;
        }
        run.first += count;
        run.serial += count;
      }
    } else {
      std::int32_t& serial = st.At(n).Serial;
      if (serial == at - 1) {
        after = n;
        after_place = i + 1;
      }
      if (serial >= at) {
        if (serial == at) {
          before = n;
          before_place = i;
        }
        serial += count;
      }
    }
    i += rows;
  }
}

// The new run goes before `before`, else after `after`, else alone.
void ListModel::LinkInsertedRun(NodeRef node, NodeRef before, NodeRef after) {
  RowStore& st = *store_;
  if (before != kNone) {
    const NodeRef prev = st.At(before).Prev;
    st.At(node).Prev = prev;
    st.At(node).Next = before;
    st.At(before).Prev = node;
    if (prev != kNone) {
      st.At(prev).Next = node;
    } else {
      mFirstNode = node;
    }
  } else if (after != kNone) {
    const NodeRef next = st.At(after).Next;
    st.At(node).Prev = after;
    st.At(node).Next = next;
    st.At(after).Next = node;
    if (next != kNone) {
      st.At(next).Prev = node;
    } else {
      mLastNode = node;
    }
  } else {
    mFirstNode = mLastNode = node;
  }
}

// Source rows [at, at + count)'s texts widen the columns.
void ListModel::WidenForSourceRows(std::int32_t at, std::int32_t count) {
  const auto columns = static_cast<std::size_t>(std::max(mColumnCount, 0));
  std::vector<std::u16string> texts(columns);
  std::vector<std::u16string_view> views(columns);
  for (std::int32_t r = at; r < at + count; ++r) {
    for (std::size_t c = 0; c < columns; ++c) {
      source_->CellText(r, static_cast<std::int32_t>(c), texts[c]);
      views[c] = texts[c];
    }
    WidenColumns(views.data(), columns, nullptr);
  }
}

// Source rows [at, at + count) are new. They go where the source's order
// puts them: before the row that follows them in the source (after the one
// before them when they are the last), so in the source's order they are at
// row `at`, and after a sort they stay by their neighbour. Every other row
// keeps its marks, the focus and the watched rows follow, as InsertItem.
bool ListModel::SourceRowsInserted(std::int32_t at, std::int32_t count) {
  const std::int32_t had = mItemCount;
  if (count <= 0) return true;
  if (at < 0 || at > had || count > std::numeric_limits<std::int32_t>::max() - had || source_->RowCount() != had + count) return false;
  SourceSerialsAsRows();
  RowStore& st = *store_;
  // The run that holds rows at - 1 and at is cut between them.
  for (NodeRef node = mFirstNode; node != kNone; node = st.At(node).Next) {
    if (!IsRun(node)) continue;
    const Run& run = RunOf(node);
    if (run.first < at && at < run.first + run.count) {
      if (!CutRun(node, static_cast<std::int32_t>(at - run.first))) return false;
      break;
    }
  }
  std::vector<std::int32_t>& flags = source_backing_->flags;
  if (!flags.empty()) {
    std::vector<std::int32_t> added(static_cast<std::size_t>(count));
    for (std::int32_t k = 0; k < count; ++k) added[static_cast<std::size_t>(k)] = source_->RowFlags(at + k);
    flags.insert(flags.begin() + at, added.begin(), added.end());
  }
  const NodeRef node = NewRun(Run{at, count, at, -1, 0});
  if (node == kNone) return false;
  // The rows at `at` on are renumbered; the neighbours found.
  NodeRef before = kNone, after = kNone;
  std::int32_t before_place = 0, after_place = 0;
  RenumberForInserted(at, count, before, before_place, after, after_place);
  const std::int32_t place = before != kNone ? before_place : after != kNone ? after_place : 0;
  LinkInsertedRun(node, before, after);
  mItemCount += count;
  mLastRowSerial = mItemCount - 1;
  for (RowWatch* w = watches_; w != nullptr; w = w->next_)
    if (w->index_ >= place) w->index_ += count;
  if (mSelectedIndex >= place) mSelectedIndex += count;
  mCursorNode = kNone;
  mCursorIndex = -1;
  UpdateListHeight();
  mVScrollMax = mItemCount - 1;
  if (changes_) changes_->RowsInserted(place, count);
  // The new texts widen the columns as storing them would (unless every
  // row is still to be measured).
  if (!source_widths_) WidenForSourceRows(at, count);
  return true;
}

// The rows after [at, at + count) move up by `count`; the nodes that show
// the rows gone are listed with their list indexes.
void ListModel::RenumberForRemoved(std::int32_t at, std::int32_t count, std::vector<GoneNode>& gone) {
  RowStore& st = *store_;
  const std::int64_t end = std::int64_t(at) + count;
  std::int32_t i = 0;
  for (NodeRef n = mFirstNode; n != kNone; n = st.At(n).Next) {
    const std::int32_t rows = RowsIn(n);
    if (IsRun(n)) {
      Run& run = RunOf(n);
      if (run.first >= end) {
        run.first -= count;
        run.serial -= count;
      } else if (run.first >= at) {
        gone.push_back({n, i});
      }
    } else {
      std::int32_t& serial = st.At(n).Serial;
      if (serial >= end) {
        serial -= count;
      } else if (serial >= at) {
        gone.push_back({n, i});
      }
    }
    i += rows;
  }
}

// A gone node at list index `index` leaves the list as RemoveItem takes a
// row out: the selection and watches follow, the node is freed.
void ListModel::TakeOutGoneNode(NodeRef node, std::int32_t index) {
  RowStore& st = *store_;
  const std::int32_t rows = RowsIn(node);
  const bool run = IsRun(node);
  if (index + rows <= mSelectedIndex) {
    mSelectedIndex -= rows;
  } else if (index <= mSelectedIndex || node == mSelectedNode) {
    mSelectedIndex = -1;
    mSelectedNode = kNone;
  }
  if (run) {
    for (RowWatch* w = watches_; w != nullptr; w = w->next_)
      if (w->index_ >= index + rows) w->index_ -= rows;
  } else {
    WatchRemoved(node, index);
  }
  const NodeRef prev = st.At(node).Prev;
  const NodeRef next = st.At(node).Next;
  if (prev != kNone) {
    st.At(prev).Next = next;
  } else {
    mFirstNode = next;
  }
  if (next != kNone) {
    st.At(next).Prev = prev;
  } else {
    mLastNode = prev;
  }
  mItemCount -= rows;
  if (run) {
    FreeRun(node);
  } else {
    FreeRow(node);
  }
  if (changes_) changes_->RowsRemoved(index, rows);
}

// Source rows [at, at + count) are gone (they cannot be read any more): the
// rows that showed them leave the list as RemoveItem takes a row out (its
// watches and focus with it, the selected index moved up); the rest keep
// their marks and are renumbered.
bool ListModel::SourceRowsRemoved(std::int32_t at, std::int32_t count) {
  const std::int32_t had = mItemCount;
  if (count <= 0) return true;
  if (at < 0 || count > had - at || source_->RowCount() != had - count) return false;
  SourceSerialsAsRows();
  RowStore& st = *store_;
  const std::int64_t end = std::int64_t(at) + count;
  // Runs cut at both ends of the rows gone, so each run is wholly in or out.
  for (NodeRef node = mFirstNode; node != kNone; node = st.At(node).Next) {
    if (!IsRun(node)) continue;
    const Run& run = RunOf(node);
    if (run.first < at && at < run.first + run.count) {
      if (!CutRun(node, static_cast<std::int32_t>(at - run.first))) return false;
    } else if (run.first < end && end < run.first + run.count) {
      if (!CutRun(node, static_cast<std::int32_t>(end - run.first))) return false;
    }
  }
  std::vector<GoneNode> gone;
  RenumberForRemoved(at, count, gone);
  std::vector<std::int32_t>& flags = source_backing_->flags;
  if (!flags.empty()) flags.erase(flags.begin() + at, flags.begin() + static_cast<std::ptrdiff_t>(end));
  // From the last up, so each index is still the row's.
  for (auto g = gone.rbegin(); g != gone.rend(); ++g) TakeOutGoneNode(g->node, g->index);
  mLastRowSerial = mItemCount - 1;
  mCursorNode = kNone;
  mCursorIndex = -1;
  if (mItemCount == 0) SetDefaultColsMaxWidth();
  UpdateListHeight();
  mVScrollMax = mItemCount - 1;
  mVScrollValue = CutToMax(mVScrollValue, mVScrollMax);
  return true;
}

// An insert or removal the list cannot follow (counts that do not add up,
// no memory) is taken as a reset.
void ListModel::SourceListener::RowsInserted(std::int32_t at, std::int32_t count) {
  if (!m_.SourceRowsInserted(at, count)) return RowsReset();
  m_.control_.Repaint();
}
void ListModel::SourceListener::RowsRemoved(std::int32_t at, std::int32_t count) {
  if (!m_.SourceRowsRemoved(at, count)) return RowsReset();
  m_.control_.Repaint();
}

// A reset: the source's rows anew, as SetRowSource gives them (the order,
// selection and check marks start again from it).
void ListModel::SourceListener::RowsReset() {
  m_.LayOutSourceRows({}, {}, true);
  m_.control_.Repaint();
}

// Changed rows: those read already are read again now (the rest are read
// when first touched); the order and every row's flags stay. The columns'
// widths are measured again when asked for.
void ListModel::SourceListener::RowsChanged(std::int32_t at, std::int32_t count) {
  m_.SourceRowsChanged(at, count);
  m_.control_.Repaint();
}

void ListModel::SourceRowsChanged(std::int32_t at, std::int32_t count) {
  if (count > 0 && at >= 0) {
    const std::int64_t end = std::int64_t(at) + count;
    RowStore& st = *store_;
    for (NodeRef node = mFirstNode; node != kNone; node = st.At(node).Next) {
      if (IsRun(node)) continue;
      const std::int32_t r = SourceRowOf(node);
      if (r < at || r >= end) continue;
      read_.fields.clear();
      read_.flags = 0;
      if (!backing_->ReadRow(r, read_)) read_.fields.clear();
      RestoreRow(node, read_);
    }
  }
  SetDefaultColsMaxWidth();
  source_widths_ = true;
}

}  // namespace gm::model
