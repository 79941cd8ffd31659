// Row list, cell texts, columns, selection and check marks. Find and sort
// are in find_sort.cpp.
//
// A row is its row node (column 0) followed along NextCell by the cell nodes
// of columns 1, 2, ... (which hold only the next cell and the text);
// Prev/Next link the rows. FindRowNode is the only way
// from an index to a row, and keeps a one-entry cursor so that walks over
// consecutive indexes cost one step each.
#include "model/list_model.h"

#include "model/scroll.h"
#include "model/sizes.h"

#include "text/cell_widths.h"
#include "platform/textcompare.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace gm::model {

namespace {
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
// Kept cold and out of line so that the overflow test in PlusMargin, which runs for many cells,
// costs its callers no more than a compare and a jump.
[[noreturn, gnu::cold, gnu::noinline]] void ThrowOverflow() { throw RuntimeError(kErrOverflow); }
// A measured width plus the cell's padding, in the int32 arithmetic of the members.
std::int32_t PlusMargin(std::int32_t w, std::int32_t padding) {
  // The padding is taken from the limit instead of being added to w, so the test itself cannot
  // overflow while padding is not negative. With a padding of 10 the widest w accepted is
  // 2147483637.
  if (w > kInt32Max - padding) [[unlikely]] ThrowOverflow();
  return w + padding;
}
// Column records beyond this much memory count as "out of memory" rather
// than being left to the allocator, which may overcommit and fail late.
constexpr std::size_t kMaxColumnBytes = std::size_t(256) << 20;
}  // namespace

ListModel::ListModel(ModelServices& control) : control_(control), store_(new RowStore) {}

ListModel::~ListModel() {
  if (source_ != nullptr) source_->SetListener(nullptr);
  delete store_;
}

// Puts the model in its empty state. Column 0 is always there because its text lives on the row
// node itself. A Width of -1 means no width has been set yet, so SetColumnheaderValue will work
// one out. The last serial of -1 makes the first row's serial 0.
void ListModel::InitRowsAndColumns() {
  mFirstNode = kNone;
  mLastNode = kNone;
  mLastRowSerial = -1;
  mItemCount = 0;
  mListHeight = 0;
  mCursorIndex = -1;
  mCursorNode = kNone;
  mColumnCount = 1;
  mColumns.resize(1);
  mColumns[0].Width = -1;
  mColumns[0].MaxWidth = 0;
  mSelectedIndex = -1;
  mSelectedNode = kNone;
}

// ---------------------------------------------------------------------------
// Watched rows

RowWatch::RowWatch(ListModel& m, NodeRef row, std::int32_t index)
    : m_(m), row_(row), index_(row == kNone ? -1 : index), next_(m.watches_) {
  // A watch links itself in at the head of the model's list, so making one needs no allocation.
  // The model must outlive its watches, since the destructor goes back to m_ to unlink.
  m.watches_ = this;
}

// Walks by the address of each link rather than by node, so the first watch and a later one are
// unlinked the same way. Watches may therefore be destroyed in any order, not just newest first.
RowWatch::~RowWatch() {
  for (RowWatch** w = &m_.watches_; *w != nullptr; w = &(*w)->next_) {
    if (*w == this) {
      *w = next_;
      break;
    }
  }
}

// Gives the row's present index, or -1 once the row is gone. The stored index is kept right by the
// Watch... methods below, and only WatchReordered leaves it to be searched for here.
std::int32_t RowWatch::Index() {
  if (index_ == kUnknown) {
    // Only after a sort inside a handler: one walk, then known again.
    index_ = -1;
    std::int32_t i = 0;
    // (Counting the rows of runs: a source's new rows come as runs after a sort.)
    for (NodeRef r = m_.mFirstNode; r != kNone; r = m_.store_->At(r).Next) {
      if (r == row_) {
        index_ = i;
        break;
      }
      // A run node stands for several rows, so the index moves on by its row count. With a run of
      // 5 rows first in the list, the row node after it has index 5.
      i += m_.RowsIn(r);
    }
    if (index_ < 0) row_ = kNone;
  }
  return index_;
}

// The row that was at the insertion point moves down too, hence the test for equality as well.
// After an insert at 3, a watch on 3 goes to 4 and one on 2 stays.
void ListModel::WatchInserted(std::int32_t at) {
  for (RowWatch* w = watches_; w != nullptr; w = w->next_)
    if (w->index_ >= at) ++w->index_;
}

// The node is compared before the index, so the watch on the removed row itself is emptied and
// just those below it move up by one. It has to run while the node still belongs to that row,
// since a freed node may be handed out again.
void ListModel::WatchRemoved(NodeRef row, std::int32_t at) {
  for (RowWatch* w = watches_; w != nullptr; w = w->next_) {
    if (w->row_ == row) {
      w->row_ = kNone;
      w->index_ = -1;
    } else if (w->index_ > at) {
      --w->index_;
    }
  }
}

void ListModel::WatchCleared() {
  for (RowWatch* w = watches_; w != nullptr; w = w->next_) {
    w->row_ = kNone;
    w->index_ = -1;
  }
}

// Reordering moves rows but keeps their nodes, so a watch still knows its row and has only lost
// the index. The search for it is put off until Index is asked.
void ListModel::WatchReordered() {
  for (RowWatch* w = watches_; w != nullptr; w = w->next_)
    if (w->row_ != kNone) w->index_ = RowWatch::kUnknown;
}

// ---------------------------------------------------------------------------
// Row list

NodeRef ListModel::FindRowNode(std::int32_t index) {
  // Starts from whichever is nearest: the first row, the last row or the cursor. With 100 rows and
  // the cursor at 40, index 10 is walked from the first row (10 steps against 30), 60 from the
  // cursor (20 steps), and 90 back from the last row (9 steps against 50).
  const std::int32_t n = mItemCount;
  if (index < 0 || index >= n) return kNone;
  NodeRef node;
  std::int32_t pos;
  bool forward;
  if (mCursorIndex < n && mCursorNode != kNone) {
    if (mCursorIndex == index) {
      last_walk_from_ = WalkFrom::kCursor;
      return mCursorNode;
    }
    const std::int32_t d = mCursorIndex > index ? mCursorIndex - index : index - mCursorIndex;
    if (index <= d) {
      node = mFirstNode, pos = 0, forward = true, last_walk_from_ = WalkFrom::kFirst;
    } else if (n - 1 - index <= d) {
      node = mLastNode, pos = n - 1, forward = false, last_walk_from_ = WalkFrom::kLast;
    } else {
      node = mCursorNode, pos = mCursorIndex, forward = mCursorIndex < index, last_walk_from_ = WalkFrom::kCursor;
    }
  } else {
    // A cursor without a node or past the end of the list is dropped whole, so index and node
    // never disagree, and the nearer end of the list is used.
    mCursorNode = kNone;
    mCursorIndex = -1;
    if (index > n - 1 - index) {
      node = mLastNode, pos = n - 1, forward = false, last_walk_from_ = WalkFrom::kLast;
    } else {
      node = mFirstNode, pos = 0, forward = true, last_walk_from_ = WalkFrom::kFirst;
    }
  }
  RowStore& st = *store_;
  // Without runs each node is one row, and the plain loops can count nodes. live_runs_ must
  // therefore be exact, or indexes would come out wrong.
  if (live_runs_ == 0) {
    if (forward) {
      while (pos != index && node != kNone) node = st.At(node).Next, ++pos;
    } else {
      while (pos != index && node != kNone) node = st.At(node).Prev, --pos;
    }
  } else {
    // A run is one step over all its rows. pos is the index of the node's
    // first row walking forward, of its last walking back.
    if (forward) {
      while (node != kNone) {
        const std::int32_t rows = RowsIn(node);
        // Stops at the node that holds the index. For a run of 10 rows with pos 20, index 25 gives
        // 5 < 10, and 25 - 20 = 5 is then the row's place within the run.
        if (index - pos < rows) break;
        pos += rows;
        node = st.At(node).Next;
      }
    } else {
      while (node != kNone) {
        const std::int32_t rows = RowsIn(node);
        if (pos - index < rows) {
          // Walking back, pos is the node's last row, and it is turned into the first row here so
          // that index - pos means the same in both directions. With pos 29 and 10 rows it becomes
          // 20.
          pos -= rows - 1;
          break;
        }
        pos -= rows;
        node = st.At(node).Prev;
      }
    }
    // Asking for a row inside a run makes it a row node of its own, so a lookup can change the
    // list and allocate. If that fails, kNone is returned, the same as for an index out of range,
    // and the cursor stays where it was.
    if (node != kNone && IsRun(node)) node = SplitRun(node, index - pos);
  }
  if (node == kNone) return kNone;
  mCursorNode = node;
  mCursorIndex = index;
  return node;
}

// Looks a row up without moving the cursor, so that a single lookup elsewhere does not spoil a
// walk over consecutive indexes. The saved index stays right because splitting a run changes no
// row's index.
NodeRef ListModel::PeekRowNode(std::int32_t index) {
  const NodeRef node = mCursorNode;
  const std::int32_t at = mCursorIndex;
  const WalkFrom from = last_walk_from_;
  const NodeRef row = FindRowNode(index);
  // A split may have made the old cursor's neighbours new nodes, never the cursor itself.
  mCursorNode = node;
  mCursorIndex = at;
  last_walk_from_ = from;
  return row;
}

// Walks on by one row where the following node may be a run, whose first row is then read and
// split off. kNone means either the end of the list or that the row could not be made.
NodeRef ListModel::NextRowNode(NodeRef row) {
  const NodeRef next = store_->At(row).Next;
  if (next == kNone || !IsRun(next)) return next;
  return SplitRun(next, 0);
}

// ---------------------------------------------------------------------------
// Runs of rows not read yet

void ListModel::AttachBacking(std::shared_ptr<RowBacking> backing) { backing_ = std::move(backing); }

// Makes a node that stands for all rows of the run. The record itself lies in runs_, and the
// node's Serial holds its slot as -1 - slot: slot 0 gives -1, slot 4 gives -5. Rows have serials
// from 0 up, so the two kinds cannot collide. The caller links the node into the list.
NodeRef ListModel::NewRun(const Run& run) {
  std::uint32_t slot;
  try {
    if (free_runs_.empty()) {
      runs_.push_back(run);
      slot = static_cast<std::uint32_t>(runs_.size() - 1);
    } else {
      slot = free_runs_.back();
      free_runs_.pop_back();
      runs_[slot] = run;
    }
  } catch (const std::bad_alloc&) {
    return kNone;
  }
  Node* nd;
  const NodeRef node = store_->AllocNode(nd);
  if (node == kNone) {
    free_runs_.push_back(slot);
    return kNone;
  }
  nd->Serial = -1 - static_cast<std::int32_t>(slot);
  ++live_runs_;
  return node;
}

// Reads the slot from the node before the node is given up. When there is no memory to note the
// slot as free, it is just not used again. The caller must already have taken the node out of the
// list.
void ListModel::FreeRun(NodeRef node) {
  const auto slot = static_cast<std::uint32_t>(-1 - store_->At(node).Serial);
  try {
    free_runs_.push_back(slot);
  } catch (const std::bad_alloc&) {
  }
  --live_runs_;
  store_->FreeNode(node);
}

// Adds count rows as one node without reading any of them. Their texts are fetched from the
// backing when a row is first looked up or the whole list is read.
Bool16 ListModel::AppendBackedRows(std::int64_t first, std::int32_t count) {
  if (count <= 0) return kTrue;
  // Both the row count and the serials must have room for all the new rows. This is tested before
  // anything changes, by subtraction so that the test cannot overflow.
  if (mItemCount > kInt32Max - count || mLastRowSerial > kInt32Max - count) return kFalse;
  const std::int32_t at = mItemCount;
  // The rows go on the last run when they follow it.
  if (mLastNode != kNone && IsRun(mLastNode)) {
    Run& last = RunOf(mLastNode);
    // The last run can only grow if the new rows follow it in the backing and in their serials,
    // and if no change to all rows has altered its flags (keep -1 and flip 0 leave them as read).
    // A run with first 100 and count 50 takes on rows that start at 150.
    if (last.keep == -1 && last.flip == 0 && last.first + last.count == first && last.serial + last.count == mLastRowSerial + 1 &&
        last.count <= kInt32Max - count) {
      last.count += count;
      mLastRowSerial += count;
      mItemCount += count;
      UpdateListHeight();
      mVScrollMax = mItemCount - 1;
      if (changes_) changes_->RowsInserted(at, count);
      return kTrue;
    }
  }
  const NodeRef node = NewRun(Run{first, count, mLastRowSerial + 1, -1, 0});
  if (node == kNone) return kFalse;
  Node& nd = store_->At(node);
  nd.Prev = mLastNode;
  if (mLastNode == kNone) {
    mFirstNode = node;
  } else {
    store_->At(mLastNode).Next = node;
  }
  mLastNode = node;
  mLastRowSerial += count;
  mItemCount += count;
  UpdateListHeight();
  mVScrollMax = mItemCount - 1;
  if (changes_) changes_->RowsInserted(at, count);
  return kTrue;
}

NodeRef ListModel::ReadBackedRow(const Run& run, std::int32_t k) {
  read_.fields.clear();
  read_.flags = 0;
  // A row that cannot be read becomes a row without texts and with flags 0, so the row count and
  // serials still hold. The buffer is cleared again because a failed read may have left part of a
  // row in it.
  if (!backing_ || !backing_->ReadRow(run.first + k, read_)) {
    read_.fields.clear();
    read_.flags = 0;
  }
  return MakeBackedRow(run, k, read_);
}

NodeRef ListModel::MakeBackedRow(const Run& run, std::int32_t k, const BackedRow& read) {
  Node* nd;
  const NodeRef node = store_->AllocNode(nd);
  if (node == kNone) return kNone;
  nd->Serial = run.serial + k;
  // Applies the changes made to the whole run since it was appended. A bit set in keep comes
  // through as read, and a bit missing from keep takes its value from flip alone. A bit in both is
  // toggled.
  nd->Flags = (read.flags & run.keep) ^ run.flip;
  // Fields beyond the present columns are dropped, and a row with fewer fields simply gets fewer
  // cells. If storing fails part way, the row is still returned with the texts it has so far.
  const std::size_t end = std::min<std::size_t>(read.fields.size(), static_cast<std::size_t>(mColumnCount));
  if (end > 0) {
    try {
      StoreCols<false, false>(node, read.fields.data(), end, nullptr);
    } catch (const RuntimeError&) {
    }
  }
  return node;
}

// Passes each row of a run to take together with its effective flags, and makes no row nodes. The
// texts come straight from the backing, and take returns false to stop early.
void ListModel::ReadRunRows(NodeRef node, const std::function<bool(const BackedRow&, std::int32_t)>& take) const {
  const Run run = runs_[static_cast<std::size_t>(-1 - store_->At(node).Serial)];
  if (!backing_) return;
  backing_->ReadRows(run.first, run.count, [&](BackedRow& r) { return take(r, (r.flags & run.keep) ^ run.flip); });
}

void ListModel::RestoreRow(NodeRef node, const BackedRow& read) {
  // Replaces the texts of a row in place. Node, links, serial and flags stay, so watches and the
  // selection still refer to the row. Both references are set to kNone after freeing, which makes
  // StoreCols treat the row as one just made.
  FreeChainFrom(store_->At(node).NextCell);
  store_->FreeText(store_->At(node).Text);
  store_->At(node).NextCell = kNone;
  store_->At(node).Text = kNone;
  const std::size_t end = std::min<std::size_t>(read.fields.size(), static_cast<std::size_t>(std::max(mColumnCount, 0)));
  if (end > 0) {
    try {
      StoreCols<false, false>(node, read.fields.data(), end, nullptr);
    } catch (const RuntimeError&) {
    }
  }
}

NodeRef ListModel::SplitRun(NodeRef node, std::int32_t k) {
  // Splits row k out of the run. From 10 rows with k = 4, the run keeps 4, then comes the row,
  // then a new run of 5 whose first and serial are 5 higher. The record is copied because NewRun
  // may grow runs_ and move the records, which is also why RunOf is asked again further down.
  const Run run = RunOf(node);
  // The row and the run for the rest are both made before any link is touched, so running out of
  // memory returns kNone with the list unchanged.
  const NodeRef row = ReadBackedRow(run, k);
  if (row == kNone) return kNone;
  RowStore& st = *store_;
  // The rows after k go on a run of their own (or on this one when k is 0).
  NodeRef after = kNone;
  if (k + 1 < run.count) {
    if (k == 0) {
      // For the first row the same run is shortened from the front and stays behind the row.
      // Reading down a run row by row therefore needs no further run records.
      Run& r = RunOf(node);
      r.first += 1;
      r.count -= 1;
      r.serial += 1;
      after = node;
    } else {
      Run rest = run;
      rest.first += k + 1;
      rest.count -= k + 1;
      rest.serial += k + 1;
      after = NewRun(rest);
      if (after == kNone) {
        FreeRow(row);
        return kNone;
      }
    }
  }
  Node& r = st.At(row);
  if (k == 0) {
    // The row takes the run's place before what is left of it.
    const NodeRef prev = st.At(node).Prev;
    // When rows are left, the run itself follows the new row. Otherwise the run held just this
    // row, and the row takes over its neighbours on both sides before the run is freed.
    const NodeRef next = after == node ? node : st.At(node).Next;
    r.Prev = prev;
    r.Next = next;
    if (prev == kNone) mFirstNode = row; else st.At(prev).Next = row;
    if (after == node) {
      st.At(node).Prev = row;
    } else {
      if (next == kNone) mLastNode = row; else st.At(next).Prev = row;
      FreeRun(node);
    }
    return row;
  }
  // The run keeps rows [0, k); then the row, then the rest.
  RunOf(node).count = k;
  const NodeRef next = st.At(node).Next;
  st.At(node).Next = row;
  r.Prev = node;
  NodeRef tail = row;
  if (after != kNone) {
    r.Next = after;
    st.At(after).Prev = row;
    tail = after;
  }
  // The tail is the rest of the run, or the row itself when k was the last row. It takes over what
  // followed the old run, and mLastNode moves to it if nothing did.
  st.At(tail).Next = next;
  if (next == kNone) mLastNode = tail; else st.At(next).Prev = tail;
  return row;
}

// Turns every run into row nodes, after which each step along Next is exactly one row. Methods
// that walk the nodes without asking for runs call this first. It throws when memory runs out, and
// the list is then still whole.
void ListModel::ReadAllRows() {
  if (live_runs_ == 0) return;
  RowStore& st = *store_;
  // The runs are read in the backing's order (after a sort they lie in any
  // order in the list): the backing then reads on where it left off.
  std::vector<std::pair<std::int64_t, NodeRef>> order;
  try {
    order.reserve(live_runs_);
    for (NodeRef node = mFirstNode; node != kNone; node = st.At(node).Next)
      if (IsRun(node)) order.emplace_back(RunOf(node).first, node);
  } catch (const std::bad_alloc&) {
    throw RuntimeError(kErrOutOfMemory);
  }
  if (order.size() > 1) std::sort(order.begin(), order.end());
  for (const auto& [first, node] : order) {
    // The run's rows in order, each a row node where the run was.
    const Run run = RunOf(node);
    // The neighbours are read here and not while the runs were gathered, since an earlier pass of
    // this loop may have put row nodes in place of the run next door.
    NodeRef prev = st.At(node).Prev;
    const NodeRef next = st.At(node).Next;
    auto link = [&](NodeRef row) {
      st.At(row).Prev = prev;
      if (prev == kNone) mFirstNode = row; else st.At(prev).Next = row;
      prev = row;
    };
    std::int32_t k = 0;
    bool failed = false;
    auto take = [&](const BackedRow& read) {
      const NodeRef row = MakeBackedRow(run, k, read);
      if (row == kNone) {
        failed = true;
        return false;
      }
      link(row);
      ++k;
      return true;
    };
    if (backing_) {
      backing_->ReadRows(run.first, run.count, take);
    } else {
      const BackedRow none;
      for (std::int32_t i = 0; i < run.count && take(none); ++i) {
      }
    }
    if (failed) {
      // No memory: the rows not read stay a run, after those that were.
      Run& rest = RunOf(node);
      // The rows already made stay in the list, and the run goes on behind them with what is left:
      // after 3 of 10 rows it holds 7, starting 3 further on. The following node still points back
      // at the run, as its Prev has not been touched.
      rest.first += k;
      rest.count -= k;
      rest.serial += k;
      link(node);
      st.At(node).Next = next;
      throw RuntimeError(kErrOutOfMemory);
    }
    // Only here is the chain closed behind the new rows. Until then the last of them has no link
    // to what follows the run.
    if (prev == kNone) mFirstNode = next; else st.At(prev).Next = next;
    if (next == kNone) mLastNode = prev; else st.At(next).Prev = prev;
    FreeRun(node);
  }
}

void ListModel::WidenColumns(const std::u16string_view* texts, std::size_t n, const std::int32_t* widths,
                             std::size_t first) {
  if (widths_ == nullptr) widths_ = &control_.Widths();
  platform::CellWidths& cell_widths = *widths_;
  const std::int32_t padding = mMeasures.CellPadding;
  const platform::CellWidths::Row measure = cell_widths.ForRow(padding);
  // This test comes before the subtraction on the following line, which is unsigned and would wrap
  // to a huge count if first lay beyond the columns.
  if (first >= static_cast<std::size_t>(mColumnCount)) return;
  n = std::min<std::size_t>(n, static_cast<std::size_t>(mColumnCount) - first);
  for (std::size_t i = 0; i < n; ++i) {
    ColumnInfo& column = mColumns[first + i];
    std::int32_t w = widths ? widths[i] : -1;
    // The cheaper answers are tried first: a width given by the caller, then PaddedWidth. Only if
    // both are negative is the text measured in full, and not even then if it cannot exceed the
    // column's widest. With a MaxWidth of 80 and a padding of 10, that limit is 70.
    if (w < 0) w = measure.PaddedWidth(texts[i]);
    if (w < 0 && !cell_widths.CannotWiden(texts[i], column.MaxWidth - padding))
      w = PlusMargin(cell_widths.Width(texts[i]), padding);
    if (column.MaxWidth < w) column.MaxWidth = w;
  }
}

std::int32_t ListModel::NextSerial() const {
  // Serials are not reused when a row is removed, so they can run out before the row count does.
  // They start again from 0 only once the list is empty. Testing the count here as well covers the
  // increment in NewRowNode.
  if (mLastRowSerial == kInt32Max || mItemCount == kInt32Max) throw RuntimeError(kErrOverflow);
  return mLastRowSerial + 1;
}

// A new row node with its serial and flags, counted in the list; kNone (and
// nothing changed) when no node can be had. The serial overflows before the
// node is kept.
NodeRef ListModel::NewRowNode(std::int32_t CheckVal, Node*& out) {
  const NodeRef node = store_->AllocNode(out);
  if (node == kNone) return kNone;
  std::int32_t serial;
  try {
    serial = NextSerial();
  } catch (...) {
    store_->FreeNode(node);
    throw;
  }
  mLastRowSerial = serial;
  ++mItemCount;
  out->Serial = serial;
  out->Flags = CheckVal;
  return node;
}

void ListModel::UpdateListHeight() {
  // Multiplied in 64 bits so that the range can be tested afterwards. 100000000 rows of height 22
  // give 2200000000, which is above the int32 maximum and throws.
  const std::int64_t h = std::int64_t(mItemCount) * mRowHeight;
  if (h > kInt32Max || h < std::numeric_limits<std::int32_t>::min()) throw RuntimeError(kErrOverflow);
  mListHeight = static_cast<std::int32_t>(h);
}

// Puts the row at the end and leaves the cursor on it. The change sink is not told here, so each
// caller does that itself. The result of CreateCols is not used: a row whose texts could not all
// be stored is still a row.
Bool16 ListModel::AppendRow(const CellTexts& Cols, std::int32_t CheckVal, const std::int32_t* widths) {
  Node* row;
  const NodeRef node = NewRowNode(CheckVal, row);
  if (node == kNone) return kFalse;
  row->Prev = mLastNode;
  if (mLastNode == kNone) {
    mFirstNode = node;
  } else {
    store_->At(mLastNode).Next = node;
  }
  mLastNode = node;
  CreateCols(node, Cols, widths);
  UpdateListHeight();
  mCursorNode = node;
  mVScrollMax = mItemCount - 1;
  mCursorIndex = mItemCount - 1;
  return kTrue;
}

Bool16 ListModel::InsertItem(const StringArray& Cols, std::int32_t RowID, Bool16 AutoRefresh, std::int32_t CheckVal) {
  if (!Editable()) return kFalse;
  Bool16 result;
  // An index outside the list, negative ones included, means append and is no error.
  if (mItemCount == 0 || RowID >= mItemCount || RowID < 0) {
    result = AppendRow(CellTexts{Cols.Items.data(), nullptr, Cols.Items.size(), Cols.LBound}, CheckVal);
  } else {
    const NodeRef target = FindRowNode(RowID);
    if (target == kNone) return kFalse;
    Node* nd;
    const NodeRef node = NewRowNode(CheckVal, nd);
    if (node == kNone) return kFalse;
    Node& t = store_->At(target);
    nd->Prev = t.Prev;
    nd->Next = target;
    if (t.Prev != kNone) {
      store_->At(t.Prev).Next = node;
    } else {
      mFirstNode = node;
    }
    t.Prev = node;
    WatchInserted(RowID);
    CreateCols(node, Cols);
    mCursorNode = node;
    UpdateListHeight();
    mVScrollMax = mItemCount - 1;
    mCursorIndex = RowID;
    // The selected row keeps its node and only its index moves: with 5 selected, an insert at 3
    // makes it 6. No selection (-1) stays as it is, because RowID is at least 0 here.
    if (mSelectedIndex >= RowID) ++mSelectedIndex;
    result = kTrue;
  }
  // The cursor index serves as the new row's index, since both ways of inserting leave the cursor
  // on the new row.
  if (result == kTrue && changes_) changes_->RowsInserted(mCursorIndex, 1);
  if (result == kTrue && AutoRefresh == kTrue) control_.Repaint();
  return result;
}

Bool16 ListModel::AppendItem(std::span<const std::u16string_view> Cols, std::int32_t CheckVal,
                             const std::int32_t* Widths) {
  const Bool16 result = AppendRow(CellTexts{nullptr, Cols.data(), Cols.size(), 0}, CheckVal, Widths);
  if (result == kTrue && changes_) changes_->RowsInserted(mItemCount - 1, 1);
  return result;
}

void ListModel::FreeChainFrom(NodeRef cell) {
  RowStore& st = *store_;
  while (cell != kNone) {
    // The cell is copied before it is freed, because its link to the next one is needed
    // afterwards.
    const Cell c = st.CellAt(cell);
    st.FreeText(c.Text);
    st.FreeCell(cell);
    cell = c.NextCell;
  }
}

void ListModel::FreeRow(NodeRef row) {
  RowStore& st = *store_;
  FreeChainFrom(st.At(row).NextCell);
  st.FreeText(st.At(row).Text);
  st.FreeNode(row);
}

Bool16 ListModel::RemoveItem(std::int32_t RowID, Bool16 AutoRefresh) {
  if (!Editable()) return kFalse;
  const NodeRef row = FindRowNode(RowID);
  if (row == kNone) return kFalse;
  // The cursor is on the row about to be freed, so it is dropped before anything else happens.
  mCursorNode = kNone;
  mCursorIndex = -1;
  if (RowID < mSelectedIndex) {
    --mSelectedIndex;
  } else if (RowID == mSelectedIndex || row == mSelectedNode) {
    mSelectedIndex = -1;
    mSelectedNode = kNone;
  }
  WatchRemoved(row, RowID);
  RowStore& st = *store_;
  const NodeRef prev = st.At(row).Prev;
  const NodeRef next = st.At(row).Next;
  if (prev != kNone && next != kNone) {
    st.At(prev).Next = next;
    st.At(next).Prev = prev;
    // The row that moves up into this index becomes the cursor, so removing several rows at the
    // same index costs no walk. A run is left out because the cursor must stand on a single row's
    // node.
    if (!IsRun(next)) {
      mCursorIndex = RowID;
      mCursorNode = next;
    }
  } else if (next != kNone) {
    st.At(next).Prev = kNone;
    mFirstNode = next;
  } else if (prev != kNone) {
    st.At(prev).Next = kNone;
    mLastNode = prev;
  } else {
    mFirstNode = kNone;
    mLastNode = kNone;
    mLastRowSerial = -1;
  }
  --mItemCount;
  FreeRow(row);
  // Removing a row does not narrow the columns' widest text, since that would need every row
  // measured. Only when the last row has gone is it known to be 0.
  if (mItemCount == 0) SetDefaultColsMaxWidth();
  UpdateListHeight();
  mVScrollMax = mItemCount - 1;
  mVScrollValue = CutToMax(mVScrollValue, mVScrollMax);
  if (changes_) changes_->RowsRemoved(RowID, 1);
  if (AutoRefresh == kTrue) control_.Repaint();
  return kTrue;
}

void ListModel::CLEAR(Bool16 AutoRefresh) {
  // The columns survive a clear with their headers and widths, and only their widest text goes
  // back to 0. The row count is saved below for the notice to the change sink, which goes out once
  // the model is already empty.
  DetachSource();
  // Every node and block belongs to some row, so freeing them all at once is
  // freeing each row's chain.
  const std::int32_t had = mItemCount;
  store_->Reset();
  backing_.reset();
  runs_.clear();
  free_runs_.clear();
  live_runs_ = 0;
  WatchCleared();
  mFirstNode = kNone;
  mLastNode = kNone;
  mLastRowSerial = -1;
  mItemCount = 0;
  mListHeight = 0;
  mCursorNode = kNone;
  mCursorIndex = -1;
  mSelectedIndex = -1;
  mSelectedNode = kNone;
  SetDefaultColsMaxWidth();
  mVScrollMax = mVScrollMin;
  mVScrollValue = mVScrollMin;
  if (changes_) changes_->RowsCleared(had);
  if (AutoRefresh == kTrue) control_.Repaint();
}

// ---------------------------------------------------------------------------
// Cell texts

void ListModel::WidenColumn(std::int32_t col, std::u16string_view text) {
  platform::CellWidths& cell_widths = control_.Widths();
  cell_widths.Refresh();
  const std::int32_t w = PlusMargin(cell_widths.Width(text), mMeasures.CellPadding);
  if (mColumns[col].MaxWidth < w) mColumns[col].MaxWidth = w;
}

void ListModel::StoreText(TextRef& field, std::u16string_view text, std::uint32_t lane) {
  // The old text is freed before the new one is made, so text must not be a view of the field's
  // own old text. The field is set to kNone in between so that it does not refer to a freed text
  // should MakeText throw.
  store_->FreeText(field);
  field = kNone;
  field = store_->MakeText(text, lane);
}

bool ListModel::CreateCols(NodeRef row, const StringArray& Cols) {
  return CreateCols(row, CellTexts{Cols.Items.data(), nullptr, Cols.Items.size(), Cols.LBound});
}

bool ListModel::CreateCols(NodeRef row, const CellTexts& Cols, const std::int32_t* widths) {
  if (row == kNone) return false;
  // Reading the upper bound of an array without elements fails, and so does
  // element 0 of an array based above 0: both end here with nothing stored.
  if (Cols.count == 0) return false;
  // Works out which elements are columns. An array based at -2 with 5 elements runs from -2 to 2,
  // so up to 3 columns are stored and base is 2, the position of element 0. The sum is done in 64
  // bits because bound and count together may exceed int32.
  const std::int64_t ubound = std::int64_t(Cols.LBound) + static_cast<std::int64_t>(Cols.count) - 1;
  const std::int64_t end = std::min<std::int64_t>(ubound + 1, mColumnCount);
  if (end > 0 && Cols.LBound > 0) return false;
  // An array wholly below element 0 stores nothing.
  if (end <= 0) return true;
  const std::size_t base = static_cast<std::size_t>(-static_cast<std::int64_t>(Cols.LBound));
  // A run-time error while storing (measuring included) ends the storing; what is stored stays.
  try {
    const auto n = static_cast<std::size_t>(end);
    if (widths != nullptr) {
      if (Cols.strings != nullptr) return StoreCols<true, true>(row, Cols.strings + base, n, widths);
      return StoreCols<true, true>(row, Cols.views + base, n, widths);
    }
    if (Cols.strings != nullptr) return StoreCols<false, true>(row, Cols.strings + base, n, nullptr);
    return StoreCols<false, true>(row, Cols.views + base, n, nullptr);
  } catch (const RuntimeError&) {
    return false;
  }
}

// Stores texts[0..end) as the row's columns 0..end-1, reusing the cells it
// has and making the rest, and widens each column to its text (by the
// width measured ahead in `widths`, padding included, where that is not -1;
// kMeasuredAhead: there is such a `widths`; kWiden false: the columns are
// left as they are, for a row read from a backing, which was counted in
// them when it was appended).
template <bool kMeasuredAhead, bool kWiden, class Text>
bool ListModel::StoreCols(NodeRef row, const Text* texts, std::size_t end, const std::int32_t* widths) {
  RowStore& st = *store_;
  ColumnInfo* const columns = mColumns.data();
  if (widths_ == nullptr) widths_ = &control_.Widths();
  // Nothing changes the surface's font while a row is stored.
  platform::CellWidths& cell_widths = *widths_;
  const std::int32_t padding = mMeasures.CellPadding;
  const platform::CellWidths::Row measure = cell_widths.ForRow(padding);
  // Widens the column by the text's width as one line (each line break a
  // space) and the padding, unless it was measured ahead.
  auto widen = [&](std::size_t i, std::u16string_view text) {
    if constexpr (!kWiden) return;
    std::int32_t w = kMeasuredAhead ? widths[i] : -1;
    if (w < 0) w = measure.PaddedWidth(text);
    if (w < 0 && !cell_widths.CannotWiden(text, columns[i].MaxWidth - padding))
      w = PlusMargin(cell_widths.Width(text), padding);
    if (columns[i].MaxWidth < w) columns[i].MaxWidth = w;
  };
  Node& r = st.At(row);
  TextRef* current = &r.Text;
  // Link is the place where the next cell's reference belongs: the row's own field at first, then
  // the field in the cell before. These pointers are kept while more cells are allocated, so the
  // store must not move nodes or cells when it grows.
  NodeRef* link = &r.NextCell;
  std::size_t i = 0;
  // The first text is read without a test, so end must be at least 1, which the callers check. A
  // row whose earlier texts are all gone also comes this way, with the same outcome.
  if (r.Text == kNone && r.NextCell == kNone) {
    // A row just made: its text, then a cell for each other column.
    const std::u16string_view text = texts[0];
    widen(0, text);
    r.Text = st.MakeText(text, 0);
    i = 1;
  } else {
    // First the columns the row has a node for (column 0's is the row's own)...
    for (;;) {
      const std::u16string_view text = texts[i];
      widen(i, text);
      StoreText(*current, text, static_cast<std::uint32_t>(i));
      if (++i == end) return true;
      if (*link == kNone) break;
      Cell& next = st.CellAt(*link);
      current = &next.Text;
      link = &next.NextCell;
    }
  }
  // ...then a cell for each of the others; a column whose node cannot be
  // had is tried four times in all.
  for (; i < end; ++i) {
    const std::u16string_view text = texts[i];
    widen(i, text);
    const auto lane = static_cast<std::uint32_t>(i);
    Cell* c;
    NodeRef cell = st.AllocCell(c, lane);
    for (int tries = 1; cell == kNone; ++tries) {
      if (tries == 4) return false;
      cell = st.AllocCell(c, lane);
    }
    c->Text = st.MakeText(text, lane);
    *link = cell;
    link = &c->NextCell;
  }
  return true;
}

Bool16 ListModel::EditItem(std::int32_t RowID, const StringArray& Cols, Bool16 AutoRefresh) {
  if (!Editable()) return kFalse;
  const NodeRef row = FindRowNode(RowID);
  if (row == kNone) return kFalse;
  // Columns beyond the end of Cols keep the texts they had. The notice gives column -1 because
  // more than one column may have changed.
  CreateCols(row, Cols);
  if (changes_) changes_->TextChanged(RowID, -1);
  if (AutoRefresh == kTrue) control_.Repaint();
  return kTrue;
}

Bool16 ListModel::EditItemCol(std::int32_t RowID, std::int32_t ColID, std::u16string_view Str_data, Bool16 AutoRefresh) {
  if (ColID < 0 || ColID >= mColumnCount || !Editable()) return kFalse;
  NodeRef node = FindRowNode(RowID);
  if (node == kNone) return kFalse;
  RowStore& st = *store_;
  // Walk to the column, creating the missing cells on the way (each tried once).
  TextRef* field = &st.At(node).Text;
  NodeRef* link = &st.At(node).NextCell;
  std::int32_t k = 0;
  // A row may have fewer cells than there are columns. Setting column 3 on a row with just its own
  // text makes cells for 1, 2 and 3, of which 1 and 2 stay without text. If a cell cannot be had,
  // the result is kFalse and the cells made so far remain.
  for (; k < ColID; ++k) {
    if (*link == kNone) {
      Cell* c;
      const NodeRef cell = st.AllocCell(c, static_cast<std::uint32_t>(k + 1));
      if (cell == kNone) break;
      *link = cell;
    }
    Cell& c = st.CellAt(*link);
    field = &c.Text;
    link = &c.NextCell;
  }
  Bool16 result = kFalse;
  if (k == ColID) {
    StoreText(*field, Str_data, static_cast<std::uint32_t>(ColID));
    result = kTrue;
    WidenColumn(ColID, Str_data);
  }
  if (result == kTrue && changes_) changes_->TextChanged(RowID, ColID);
  if (result == kTrue && AutoRefresh == kTrue) control_.Repaint();
  return result;
}

Bool16 ListModel::GetItemCol(std::int32_t RowID, std::int32_t ColID, std::u16string& OutStr) {
  if (ColID < 0 || ColID >= mColumnCount) return kFalse;
  NodeRef node = FindRowNode(RowID);
  if (node == kNone) return kFalse;
  const RowStore& st = *store_;
  const TextRef* field = st.TextField(node, ColID);
  // No cell for this column means the row was never given a text there. That reads as an empty
  // text and succeeds, whereas a bad row or column returns kFalse and leaves OutStr alone.
  if (field == nullptr) {
    OutStr.clear();
  } else {
    st.Text(*field).AssignTo(OutStr);
  }
  return kTrue;
}

Bool16 ListModel::GetItem(std::int32_t RowID, StringArray& Cols) {
  NodeRef node = FindRowNode(RowID);
  if (node == kNone) return kFalse;
  if (Cols.Fixed) throw RuntimeError(kErrArrayFixed);
  Cols.LBound = 0;
  Cols.Items.resize(static_cast<std::size_t>(mColumnCount));
  std::size_t k = 0;
  store_->ForEachText(node, mColumnCount, [&](TextSpan text) { text.AssignTo(Cols.Items[k++]); });
  // The array may have held texts from an earlier call, and resize leaves those in place. Columns
  // the row has no cell for must therefore be cleared.
  for (; k < Cols.Items.size(); ++k) Cols.Items[k].clear();
  return kTrue;
}

// ---------------------------------------------------------------------------
// Columns

void ListModel::ColumnCount(std::int32_t value) {
  if (value < 1) value = 1;
  if (value == mColumnCount) return;
  const std::int32_t old = mColumnCount;
  ResizeColumns(value, ColumnInfo{});
  // A source's rows read so far are read again with the columns there are now.
  if (source_ != nullptr) LayOutSourceRowsAgain();
  // Cells beyond the last column are cut off now. If they stayed on the chains, their old texts
  // would show up again once the columns were increased.
  if (value < old) TrimRowCells();
  if (changes_) changes_->ColumnsChanged();
  Refresh();
  control_.PropertyChanged(u"ColumnCount");
  control_.Repaint();
}

void ListModel::ResizeColumns(std::int32_t count, const ColumnInfo& added) {
  // The count is tested for being below 1 before the cast, which would turn a negative one into a
  // huge size. mColumnCount is set only after the resize has worked, so it always agrees with
  // mColumns here.
  if (count < 1 || static_cast<std::size_t>(count) > kMaxColumnBytes / sizeof(ColumnInfo))
    throw RuntimeError(count < 1 ? kErrSubscript : kErrOutOfMemory);
  // resize gives the strong guarantee here, so a failure leaves the columns whole.
  try {
    mColumns.resize(static_cast<std::size_t>(count), added);
  } catch (const std::bad_alloc&) {
    throw RuntimeError(kErrOutOfMemory);
  } catch (const std::length_error&) {
    throw RuntimeError(kErrOutOfMemory);
  }
  mColumnCount = count;
}

void ListModel::TrimRowCells() {
  ReadAllRows();
  RowStore& st = *store_;
  for (NodeRef row = mFirstNode; row != kNone; row = st.At(row).Next) {
    NodeRef* link = &st.At(row).NextCell;
    // Moves on to the link that would lead to the first surplus cell. With 3 columns it takes two
    // steps and ends at the NextCell of column 2's cell, and whatever hangs there is freed.
    for (std::int32_t k = 1; *link != kNone && k < mColumnCount; ++k) link = &st.CellAt(*link).NextCell;
    if (*link != kNone) {
      const NodeRef cut = *link;
      *link = kNone;
      FreeChainFrom(cut);
    }
  }
}

Bool16 ListModel::RemoveCol(std::int32_t ColID, Bool16 AutoRefresh) {
  if (source_ != nullptr) return kFalse;
  // Column 0 cannot be removed, because its text is part of the row node and not a cell on the
  // chain.
  if (ColID <= 0 || ColID >= mColumnCount) return kFalse;
  // The runs have to be read before the column goes. The backing still delivers its fields in the
  // old order, and a row read later would get the texts after ColID in the wrong columns.
  ReadAllRows();
  RowStore& st = *store_;
  for (NodeRef row = mFirstNode; row != kNone; row = st.At(row).Next) {
    NodeRef* link = &st.At(row).NextCell;
    // Ends at the link that leads to the column's cell: for ColID 2 that is one step, to the link
    // inside column 1's cell. Rows too short to have the cell are left as they are.
    for (std::int32_t k = 1; k < ColID && *link != kNone; ++k) link = &st.CellAt(*link).NextCell;
    if (*link == kNone) continue;
    const NodeRef cell = *link;
    const Cell c = st.CellAt(cell);
    *link = c.NextCell;
    st.FreeText(c.Text);
    st.FreeCell(cell);
  }
  --mColumnCount;
  mColumns.erase(mColumns.begin() + ColID);
  if (changes_) changes_->ColumnsChanged();
  if (AutoRefresh == kTrue) control_.Repaint();
  return kTrue;
}

void ListModel::AutoWidth(std::int32_t col) {
  if (source_ != nullptr) SourceWidths();
  ColumnInfo& info = mColumns[static_cast<std::size_t>(col)];
  const bool bold = control_.SurfaceFontBold();
  // The header is measured in bold, and the surface's own setting is put back afterwards so that
  // cell texts are measured as before.
  control_.SetSurfaceFontBold(true);
  const std::int32_t w = PlusMargin(control_.MeasureWidth(info.HeaderValue), mMeasures.CellPadding);
  control_.SetSurfaceFontBold(bold);
  if (info.MaxWidth < w) info.MaxWidth = w;
  // A sort arrow takes the end of the header's text box: the header asks
  // for that much more, which the cells' widest text (MaxWidth) does not keep.
  std::int32_t widest = info.MaxWidth;
  // With a widest cell of 60, a header of 50 and 12 for arrow and gap, the column becomes 62 wide
  // while MaxWidth stays 60. Taking the arrow off later can thus make it narrower again.
  if (info.SortOrder != kSortNone) widest = std::max(widest, PlusMargin(w, mMeasures.SortArrowWidth + mMeasures.SortArrowGap));
  if (col == 0 && mHasCheckBox == kTrue) {
    info.Width = widest + CheckBoxRoom(control_.MeasureHeight(kRowHeightSample), mMeasures);
  } else {
    info.Width = widest;
  }
  if (info.Width > mMeasures.MaxColumnWidth) info.Width = mMeasures.MaxColumnWidth;
}

Bool16 ListModel::SetColumnheaderValue(std::int32_t ColumnIndex, std::u16string_view ColumnValue, Bool16 AutoRefresh) {
  if (ColumnIndex < 0 || ColumnIndex >= mColumnCount) return kFalse;
  ColumnInfo& info = mColumns[static_cast<std::size_t>(ColumnIndex)];
  info.HeaderValue = SingleLineText(ColumnValue);
  // A width below 0 has never been set, so it is worked out from the new header. A width that is
  // already there is kept, even if the header no longer fits.
  if (info.Width < 0) AutoWidth(ColumnIndex);
  if (changes_) changes_->ColumnsChanged();
  if (AutoRefresh == kTrue) control_.Repaint();
  return kTrue;
}

std::u16string ListModel::GetColumnheaderValue(std::int32_t ColumnIndex) const {
  if (ColumnIndex < 0 || ColumnIndex >= mColumnCount) return {};
  return mColumns[static_cast<std::size_t>(ColumnIndex)].HeaderValue;
}

Bool16 ListModel::SetColumnheaderWidth(std::int32_t ColumnIndex, std::int32_t ColumnWidthPX, Bool16 AutoRefresh) {
  if (ColumnIndex < 0 || ColumnIndex >= mColumnCount) return kFalse;
  if (ColumnWidthPX < 0) {
    AutoWidth(ColumnIndex);
  } else {
    mColumns[static_cast<std::size_t>(ColumnIndex)].Width =
        ColumnWidthPX > mMeasures.MaxColumnWidth ? mMeasures.MaxColumnWidth : ColumnWidthPX;
  }
  if (changes_) changes_->ColumnsChanged();
  if (AutoRefresh == kTrue) control_.Repaint();
  return kTrue;
}

std::int32_t ListModel::GetColumnheaderWidth(std::int32_t ColumnIndex) const {
  if (ColumnIndex < 0 || ColumnIndex >= mColumnCount) return -1;
  return mColumns[static_cast<std::size_t>(ColumnIndex)].Width;
}

void ListModel::SetDefWidthAllCol(Bool16 AutoRefresh) {
  // Each column is set without a repaint, so that the surface is drawn once at the end.
  for (std::int32_t c = 0; c < mColumnCount; ++c) SetColumnheaderWidth(c, -1, kFalse);
  if (AutoRefresh == kTrue) control_.Repaint();
}

void ListModel::SetDefaultColsMaxWidth() {
  for (ColumnInfo& info : mColumns) info.MaxWidth = 0;
}

// Measures everything afresh, starting from the headers, so a column's widest text can shrink
// here, while storing texts only ever raises it. The columns' Width is not touched; that takes a
// call such as SetDefWidthAllCol.
void ListModel::RefreshColumnsMaxWidth() {
  if (mColumnCount < 1) return;
  if (source_ != nullptr) {
    for (ColumnInfo& info : mColumns) info.MaxWidth = PlusMargin(control_.MeasureWidth(info.HeaderValue), mMeasures.CellPadding);
    source_widths_ = true;
    SourceWidths();
    return;
  }
  ReadAllRows();
  for (ColumnInfo& info : mColumns) info.MaxWidth = PlusMargin(control_.MeasureWidth(info.HeaderValue), mMeasures.CellPadding);
  const RowStore& st = *store_;
  std::u16string scratch;
  for (NodeRef row = mFirstNode; row != kNone; row = st.At(row).Next) {
    std::size_t k = 0;
    st.ForEachText(row, mColumnCount, [&](TextSpan text) {
      // As stored: a text with line breaks counts with its widest line.
      const std::int32_t w = PlusMargin(control_.MeasureWidth(text.View(scratch)), mMeasures.CellPadding);
      if (mColumns[k].MaxWidth < w) mColumns[k].MaxWidth = w;
      ++k;
    });
  }
}

Bool16 ListModel::SetColumnPassword(std::int32_t ColumnIndex, Bool16 IsPassword, Bool16 AutoRefresh) {
  if (ColumnIndex < 0 || ColumnIndex >= mColumnCount) return kFalse;
  mColumns[static_cast<std::size_t>(ColumnIndex)].IsPassword = IsPassword;
  if (changes_) changes_->ColumnsChanged();
  if (AutoRefresh == kTrue) control_.Repaint();
  return kTrue;
}

Bool16 ListModel::GetColumnPassword(std::int32_t ColumnIndex) const {
  if (ColumnIndex < 0 || ColumnIndex >= mColumnCount) return kFalse;
  return mColumns[static_cast<std::size_t>(ColumnIndex)].IsPassword;
}

Bool16 ListModel::SetColumnEllipsis(std::int32_t ColumnIndex, std::int32_t Mode) {
  if (ColumnIndex < 0 || ColumnIndex >= mColumnCount) return kFalse;
  if (Mode != kEllipsisCut && Mode != kEllipsisEnd && Mode != kEllipsisMiddle) return kFalse;
  std::int32_t& mode = mColumns[static_cast<std::size_t>(ColumnIndex)].Ellipsis;
  if (mode != Mode) {
    mode = Mode;
    Refresh();
  }
  return kTrue;
}

Bool16 ListModel::SetSortIndicator(std::int32_t ColumnIndex, std::int32_t Order) {
  if (ColumnIndex < 0 || ColumnIndex >= mColumnCount) return kFalse;
  if (Order != kSortNone && Order != kSortRising && Order != kSortFalling) return kFalse;
  bool changed = false;
  // Giving one column an arrow takes it off the others. With column 1 rising, asking for column 2
  // falling leaves only column 2 marked. The surface is refreshed only if some column's order
  // really changed.
  for (std::int32_t i = 0; i < mColumnCount; ++i) {
    std::int32_t& order = mColumns[static_cast<std::size_t>(i)].SortOrder;
    // Order 0 takes this column's arrow off and leaves the others.
    const std::int32_t want = i == ColumnIndex ? Order : Order == kSortNone ? order : kSortNone;
    changed = changed || order != want;
    order = want;
  }
  if (changed) Refresh();
  return kTrue;
}

// ---------------------------------------------------------------------------
// Selection and check marks

Bool16 ListModel::GetItemSelected(std::int32_t RowID) {
  const NodeRef row = FindRowNode(RowID);
  if (row == kNone) return kFalse;
  // With multiple selection each row carries its own bit. With single selection the bits are not
  // used, and the one remembered node decides.
  if (MultiSelect()) return ToBool16(store_->At(row).Flags & RowFlagSelected);
  return ToBool16(row == mSelectedNode);
}

Bool16 ListModel::SetItemSelected(std::int32_t RowID, Bool16 IsCheck, Bool16 AutoRefresh) {
  const NodeRef row = FindRowNode(RowID);
  if (row == kNone) return kFalse;
  const bool on = IsCheck == kTrue;
  if (MultiSelect()) {
    std::int32_t& flags = store_->At(row).Flags;
    flags = on ? (flags | RowFlagSelected) : (flags & ~RowFlagSelected);
  }
  if (on) {
    mSelectedNode = row;
    mSelectedIndex = RowID;
  } else {
    // With multiple selection this forgets the remembered row even if others are still selected.
    // GetFirstSelectedItemID then finds one again by walking the list.
    mSelectedNode = kNone;
    mSelectedIndex = -1;
  }
  if (changes_) changes_->SelectionChanged(RowID);
  if (AutoRefresh == kTrue) control_.Repaint();
  return kTrue;
}

std::int32_t ListModel::GetFirstSelectedItemID() {
  if (!MultiSelect()) return mSelectedIndex;
  // A remembered index is returned without a walk. After SetItemSelected that is the row selected
  // last, which need not be the topmost one.
  if (mSelectedIndex >= 0) return mSelectedIndex;
  if (ScatteredRuns()) ReadAllRows();
  const RowStore& st = *store_;
  std::int32_t i = 0;
  for (NodeRef row = mFirstNode; row != kNone; row = st.At(row).Next, ++i) {
    if (IsRun(row)) {
      // The first selected row of a run, read from the backing's flags
      // unless all its rows have the same selection.
      const Run run = RunOf(row);
      std::int32_t k = -1;
      // Without the selected bit in keep, the whole run has the selection given by flip, and
      // nothing needs to be read: either its first row is selected or none is.
      if ((run.keep & RowFlagSelected) == 0) {
        if (run.flip & RowFlagSelected) k = 0;
      } else if (backing_) {
        std::int32_t at = 0;
        backing_->ReadRows(run.first, run.count, [&](const BackedRow& r) {
          if (((r.flags & run.keep) ^ run.flip) & RowFlagSelected) {
            k = at;
            return false;
          }
          ++at;
          return true;
        });
      }
      if (k < 0) {
        // The loop's own ++i counts the last row of the run. For a run of 10 rows this adds 9.
        i += run.count - 1;
        continue;
      }
      row = SplitRun(row, k);
      if (row == kNone) throw RuntimeError(kErrOutOfMemory);
      mSelectedIndex = i + k;
      mSelectedNode = row;
      return mSelectedIndex;
    }
    if (st.At(row).Flags & RowFlagSelected) {
      mSelectedIndex = i;
      mSelectedNode = row;
      return i;
    }
  }
  return -1;
}

Bool16 ListModel::GetItemCheckbox(std::int32_t RowID) {
  const NodeRef row = FindRowNode(RowID);
  if (row == kNone) return kFalse;
  return ToBool16(store_->At(row).Flags & RowFlagChecked);
}

Bool16 ListModel::SetItemCheckbox(std::int32_t RowID, Bool16 IsCheck, Bool16 AutoRefresh) {
  const NodeRef row = FindRowNode(RowID);
  if (row == kNone) return kFalse;
  const bool on = IsCheck == kTrue;
  std::int32_t& flags = store_->At(row).Flags;
  // Setting a mark to what it already is succeeds without a notice or a repaint.
  if (((flags & RowFlagChecked) != 0) == on) return kTrue;
  flags = on ? (flags | RowFlagChecked) : (flags & ~RowFlagChecked);
  if (changes_) changes_->CheckChanged(RowID);
  if (AutoRefresh == kTrue) control_.Repaint();
  return kTrue;
}

void ListModel::SetAllItemSelectCheckbox(std::int32_t SelectState, std::int32_t CheckState, Bool16 AutoRefresh) {
  // For both states, 0 leaves the rows alone, 1 sets the mark, 2 takes it off with a fixed mask
  // and 3 toggles it. Anything above 3 counts as 3.
  if (SelectState > 3) SelectState = 3;
  if (CheckState > 3) CheckState = 3;
  if (mMultiselect == kFalse) {
    if (SelectState > 1) {
      mSelectedIndex = -1;
      mSelectedNode = kNone;
    }
    SelectState = 0;  // single selection never touches the rows' bits
  }
  // The single selection may have been dropped above, before the early return.
  struct Tell {
    // The notice is sent from a destructor so that it goes out on each way out of the method. That
    // includes the out-of-memory throw in the loop, when some rows may have been changed already.
    ChangeSink* sink;
    bool select, check;
    ~Tell() {
      if (!sink) return;
      if (select) sink->SelectionChanged(-1);
      if (check) sink->CheckChanged(-1);
    }
  } tell{changes_, true, CheckState != 0};
  if (SelectState == 0 && CheckState == 0) return;
  mSelectedNode = kNone;
  mSelectedIndex = -1;
  RowStore& st = *store_;
  // The change as (flags & keep) ^ flip, for the rows of runs.
  std::int32_t keep = -1, flip = 0;
  // Folds one more step into the pair, so that a run can take both changes at once. Toggling the
  // selection gives keep -1 and flip Selected; setting the check mark after that removes Checked
  // from keep and adds it to flip.
  auto then = [&](std::int32_t a, std::int32_t x) {
    keep &= a;
    flip = (flip & a) ^ x;
  };
  if (SelectState == 1) then(~RowFlagSelected, RowFlagSelected);
  if (SelectState == 2) then(0x00FFFFFE, 0);
  if (SelectState == 3) then(-1, RowFlagSelected);
  if (CheckState == 1) then(~RowFlagChecked, RowFlagChecked);
  if (CheckState == 2) then(0x00FFFFFD, 0);
  if (CheckState == 3) then(-1, RowFlagChecked);
  std::int32_t i = 0;
  for (NodeRef row = mFirstNode; row != kNone; row = st.At(row).Next, ++i) {
    if (IsRun(row)) {
      // A run changes as a whole, unless its first row may be the first
      // selected one: that row is read into a row of its own first.
      Run& run = RunOf(row);
      // For a toggle, a run whose selected bit is fixed is settled by flip alone: if it was on, it
      // goes off, and the run cannot hold the first selected row. If the bit comes from the
      // backing, a row has to be read to find out.
      const bool may_select = mSelectedNode == kNone && (SelectState == 1 || SelectState == 3) &&
                              ((run.keep & RowFlagSelected) != 0 || ((run.flip ^ flip) & RowFlagSelected) != 0 ||
                               SelectState == 1);
      if (!may_select) {
        run.keep &= keep;
        run.flip = (run.flip & keep) ^ flip;
        i += run.count - 1;
        continue;
      }
      // The rest of the run comes next in the list and is judged again. When toggling, rows are
      // split off one at a time until one turns out selected, and what remains then changes as a
      // whole.
      row = SplitRun(row, 0);
      if (row == kNone) throw RuntimeError(kErrOutOfMemory);
    }
    std::int32_t flags = st.At(row).Flags;
    switch (SelectState) {
      case 1:
        if (mSelectedNode == kNone) mSelectedIndex = i, mSelectedNode = row;
        flags |= RowFlagSelected;
        break;
      case 2:
        flags &= 0x00FFFFFE;
        break;
      case 3:
        flags ^= RowFlagSelected;
        if (mSelectedNode == kNone && (flags & RowFlagSelected)) mSelectedIndex = i, mSelectedNode = row;
        break;
      default:
        break;
    }
    switch (CheckState) {
      case 1: flags |= RowFlagChecked; break;
      case 2: flags &= 0x00FFFFFD; break;
      case 3: flags ^= RowFlagChecked; break;
      default: break;
    }
    st.At(row).Flags = flags;
  }
  if (AutoRefresh == kTrue) control_.Repaint();
}

Bool16 ListModel::TrackVisible(std::int32_t RowID, Bool16 AutoRefresh) {
  if (RowID < 0 || RowID >= mItemCount) return kFalse;
  // The scroll value counts rows, with mItemCount - 1 as its maximum, so the index can be used
  // directly.
  mVScrollValue = RowID;
  if (AutoRefresh == kTrue) control_.Repaint();
  return kTrue;
}

// ---------------------------------------------------------------------------
// Keyboard focus

void ListModel::SetFocusedIndex(std::int32_t index) {
  const NodeRef row = FindRowNode(index);
  // The old index is taken before the watch is reset, so that the sink is told only when the focus
  // really moves. An index outside the list finds no row.
  const std::int32_t was = focus_.Index();
  focus_.Reset(row, index);
  if (changes_ && focus_.Index() != was) changes_->FocusChanged(focus_.Index(), mHeaderFocus);
}

std::int32_t ListModel::FindPrefix(std::int32_t FromRowID, std::int32_t ColID, std::u16string_view Prefix) {
  const std::int32_t n = mItemCount;
  if (n <= 0 || ColID < 0 || ColID >= mColumnCount) return -1;
  if (source_ != nullptr && !Prefix.empty()) {
    // The source's find of texts holding the prefix, the prefix deciding.
    const auto starts = std::make_shared<const platform::NoCaseMatcher>(Prefix);
    // The lambda shares ownership of the matcher, so the match stays usable even if the source
    // keeps a copy beyond this call.
    const RowSource::CellMatch match = [starts](std::u16string_view s) { return starts->StartsWith(s); };
    const std::int32_t from = FromRowID < 0 || FromRowID >= n ? 0 : FromRowID;
    std::int32_t found = -1;
    if (SourceFind(from, ColID, Prefix, false, true, match, found)) {
      // The search begins at from and goes round. If nothing was found and it started at 0, the
      // whole list has been covered; otherwise a second search from 0 takes in the rows before
      // from. Should SourceFind return false, the rows are searched here in the model instead.
      if (found >= 0 || from == 0) return found;
      if (SourceFind(0, ColID, Prefix, false, true, match, found)) return found;  // round past the end
    }
  }
  ReadAllRows();
  const platform::NoCaseMatcher matcher(Prefix);
  const std::int32_t from = FromRowID < 0 || FromRowID >= n ? 0 : FromRowID;
  const RowStore& st = *store_;
  NodeRef row = FindRowNode(from);
  std::u16string scratch;
  // k counts the rows tried and i is the index. With 100 rows and a start at 60, rows 60 to 99
  // come first and then 0 to 59, each of them once.
  for (std::int32_t k = 0, i = from; k < n; ++k) {
    const TextRef* field = st.TextField(row, ColID);
    if (matcher.StartsWith(field ? st.Text(*field).View(scratch) : std::u16string_view())) return i;
    row = st.At(row).Next;
    if (++i == n) i = 0, row = mFirstNode;
  }
  return -1;
}

void ListModel::SetAnchorIndex(std::int32_t index) { anchor_.Reset(FindRowNode(index), index); }

namespace {
// A cell as the surface shows it, for the clipboard: one line, a tab as a
// blank (tabs part the cells), a masked column as its mask.
void AppendShown(std::u16string& out, std::u16string_view text, bool masked) {
  // The mask is the same five characters for every cell, empty ones included, so the copy does not
  // show how long the text is.
  if (masked) {
    out += u"*****";
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    // A CR followed by LF gives one blank: the LF is skipped and c is still the CR. Each break on
    // its own gives one blank too.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    out.push_back(c == u'\r' || c == u'\n' || c == u'\t' ? u' ' : c);
  }
}
}  // namespace

std::u16string ListModel::CopySelection(Bool16 WithHeader) {
  std::u16string out, scratch;
  const std::int32_t columns = mColumnCount;
  auto append_row = [&](NodeRef row) {
    std::int32_t k = 0;
    store_->ForEachText(row, columns, [&](TextSpan text) {
      if (k > 0) out.push_back(u'\t');
      AppendShown(out, text.View(scratch), mColumns[static_cast<std::size_t>(k)].IsPassword == kTrue);
      ++k;
    });
    // A row with fewer cells than columns is filled up, so that every line has the same number of
    // tabs. Two texts in four columns give the texts, a tab between them, and two more tabs.
    for (; k < columns; ++k) {
      if (k > 0) out.push_back(u'\t');
      AppendShown(out, u"", mColumns[static_cast<std::size_t>(k)].IsPassword == kTrue);
    }
    out.push_back(u'\n');
  };
  // The selected rows from the top; where none is, the focused row.
  std::vector<NodeRef> rows;
  if (MultiSelect()) {
    ReadAllRows();
    for (NodeRef r = mFirstNode; r != kNone; r = store_->At(r).Next)
      if ((store_->At(r).Flags & RowFlagSelected) != 0) rows.push_back(r);
  } else if (mSelectedNode != kNone) {
    rows.push_back(mSelectedNode);
  }
  if (rows.empty() && focus_.Row() != kNone) rows.push_back(focus_.Row());
  // With neither a selected nor a focused row the result is empty, even if the header was asked
  // for.
  if (rows.empty()) return out;
  if (WithHeader == kTrue) {
    for (std::int32_t k = 0; k < columns; ++k) {
      if (k > 0) out.push_back(u'\t');
      AppendShown(out, mColumns[static_cast<std::size_t>(k)].HeaderValue, false);
    }
    out.push_back(u'\n');
  }
  for (NodeRef r : rows) append_row(r);
  return out;
}

void ListModel::SetHeaderFocus(std::int32_t column) {
  // Setting the same column again sends no notice. The notice carries the focused row's index as
  // well, because the sink gets both in one call.
  if (column == mHeaderFocus) return;
  mHeaderFocus = column;
  if (changes_) changes_->FocusChanged(focus_.Index(), mHeaderFocus);
}

}  // namespace gm::model
