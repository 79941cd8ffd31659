// The list model: rows and their texts, columns, selection and check marks,
// find and sort, over the control state. What it needs from outside
// (measuring in the drawing surface's font, the surface font's Bold switch,
// the full repaint and the host's PropertyChanged) it asks of the control
// through the ModelServices it is made with.
#pragma once
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gridmantle/row_source.h"
#include "gridmantle/types.h"
#include "model/changes.h"
#include "model/services.h"
#include "model/errors.h"
#include "model/row_backing.h"
#include "model/rowstore.h"
#include "model/state.h"
#include "text/cell_widths.h"

namespace gm::platform {
class RealFont;
class LineSnapshot;
}

namespace gm::model {

using gm::StringArray;

// The texts of one row as the row operations read them: a host's array of
// strings, or views (the CSV reader's fields), with the array's lower bound.
struct CellTexts {
  const std::u16string* strings = nullptr;
  const std::u16string_view* views = nullptr;
  std::size_t count = 0;
  std::int32_t LBound = 0;
  std::u16string_view operator[](std::size_t i) const { return strings ? std::u16string_view(strings[i]) : views[i]; }
};

class ListModel;

// A row held across host handlers, such as the pressed row between ItemClick
// and ItemCheck: the list operations keep its index current and forget the
// row when it is removed (or the list cleared), so a handler that changes the
// list never makes it name another row. Watches nest; most live on the stack
// of the code that holds the row, and the model keeps two of its own: the
// keyboard focus and the anchor of a Shift range.
class RowWatch {
 public:
  RowWatch(ListModel& m, NodeRef row, std::int32_t index);
  ~RowWatch();
  RowWatch(const RowWatch&) = delete;
  RowWatch& operator=(const RowWatch&) = delete;
  // The row's index now; -1 once the row is gone.
  std::int32_t Index();
  NodeRef Row() const { return row_; }
  // Watches another row (kNone: none).
  void Reset(NodeRef row, std::int32_t index) {
    row_ = row;
    index_ = row == kNone ? -1 : index;
  }

 private:
  friend class ListModel;
  static constexpr std::int32_t kUnknown = -2;  // the rows were reordered: found again by a walk
  ListModel& m_;
  NodeRef row_;
  std::int32_t index_;
  RowWatch* next_;
};

class ListModel : public ControlState {
 public:
  explicit ListModel(ModelServices& control);
  ~ListModel();
  ListModel(const ListModel&) = delete;
  ListModel& operator=(const ListModel&) = delete;

  // Row list
  Bool16 InsertItem(const StringArray& Cols, std::int32_t RowID = -1, Bool16 AutoRefresh = kFalse,
                    std::int32_t CheckVal = 0);
  Bool16 RemoveItem(std::int32_t RowID, Bool16 AutoRefresh = kFalse);
  void CLEAR(Bool16 AutoRefresh = kFalse);
  // InsertItem(Cols, -1, False, CheckVal) with the texts given as views.
  // Widths, where given, holds per text the width PremeasuredWidth found
  // for it (-1: measured here).
  Bool16 AppendItem(std::span<const std::u16string_view> Cols, std::int32_t CheckVal = 0,
                    const std::int32_t* Widths = nullptr);
  // For measuring cells on other threads ahead of AppendItem: the widths of
  // stored cells, whose snapshot other threads measure with.
  platform::CellWidths& Widths() { return control_.Widths(); }
  // The width a stored text widens its column to (padding included), as
  // measured through the snapshot; -1 where the snapshot cannot tell or the
  // text takes the long way.
  static std::int32_t PremeasuredWidth(const platform::LineSnapshot& snapshot, std::u16string_view text,
                                       std::int32_t padding = kCellPadding) {
    const std::int32_t w = platform::CellWidths::Width(snapshot, text);
    return w < 0 || w > std::numeric_limits<std::int32_t>::max() - padding ? -1 : w + padding;
  }
  std::int32_t ItemCount() const { return mItemCount; }

  // Cell texts
  Bool16 EditItem(std::int32_t RowID, const StringArray& Cols, Bool16 AutoRefresh = kFalse);
  Bool16 EditItemCol(std::int32_t RowID, std::int32_t ColID, std::u16string_view Str_data,
                     Bool16 AutoRefresh = kFalse);
  Bool16 GetItem(std::int32_t RowID, StringArray& Cols);
  Bool16 GetItemCol(std::int32_t RowID, std::int32_t ColID, std::u16string& OutStr);

  // Columns
  std::int32_t ColumnCount() const { return mColumnCount; }
  void ColumnCount(std::int32_t value);
  // Re-dimensions mColumns to `count` entries (1 or more), keeping those that
  // exist; entries added are copies of `added`. Error 7 when the count is more
  // than the columns may take; nothing changes then. Cells and the screen are
  // left alone.
  void ResizeColumns(std::int32_t count, const ColumnInfo& added);
  // Frees every row's cells of the columns at or above mColumnCount.
  void TrimRowCells();
  Bool16 RemoveCol(std::int32_t ColID, Bool16 AutoRefresh = kFalse);
  Bool16 SetColumnheaderValue(std::int32_t ColumnIndex, std::u16string_view ColumnValue,
                              Bool16 AutoRefresh = kFalse);
  std::u16string GetColumnheaderValue(std::int32_t ColumnIndex) const;
  Bool16 SetColumnheaderWidth(std::int32_t ColumnIndex, std::int32_t ColumnWidthPX = -1,
                              Bool16 AutoRefresh = kFalse);
  std::int32_t GetColumnheaderWidth(std::int32_t ColumnIndex) const;
  void SetDefWidthAllCol(Bool16 AutoRefresh = kFalse);
  void SetDefaultColsMaxWidth();
  void RefreshColumnsMaxWidth();
  Bool16 SetColumnPassword(std::int32_t ColumnIndex, Bool16 IsPassword = kFalse, Bool16 AutoRefresh = kFalse);
  Bool16 GetColumnPassword(std::int32_t ColumnIndex) const;
  // kFalse, changing nothing, for a column outside the list or a mode or
  // order not named by TextEllipsis / SortOrder; a change repaints.
  Bool16 SetColumnEllipsis(std::int32_t ColumnIndex, std::int32_t Mode);
  // One column at a time: an arrow on this column takes it off any other;
  // Order 0 takes this column's off.
  Bool16 SetSortIndicator(std::int32_t ColumnIndex, std::int32_t Order);
  void Refresh() { control_.Repaint(); }

  // Selection and check marks
  Bool16 GetItemSelected(std::int32_t RowID);
  Bool16 SetItemSelected(std::int32_t RowID, Bool16 IsCheck, Bool16 AutoRefresh = kFalse);
  std::int32_t GetFirstSelectedItemID();
  Bool16 GetItemCheckbox(std::int32_t RowID);
  Bool16 SetItemCheckbox(std::int32_t RowID, Bool16 IsCheck, Bool16 AutoRefresh = kFalse);
  void SetAllItemSelectCheckbox(std::int32_t SelectState = 3, std::int32_t CheckState = 3,
                                Bool16 AutoRefresh = kFalse);
  Bool16 TrackVisible(std::int32_t RowID, Bool16 AutoRefresh = kFalse);

  // Keyboard focus: the focused row (-1 none), which follows its row through
  // inserts, removals (a removed row leaves no focus) and sorts; the anchor
  // of Shift ranges follows its row the same way. SetFocusedIndex takes -1
  // or an existing row and tells the change sink when the focus moved.
  std::int32_t FocusedIndex() const { return focus_.Index(); }
  NodeRef FocusedNode() const { return focus_.Row(); }
  void SetFocusedIndex(std::int32_t index);
  std::int32_t AnchorIndex() const { return anchor_.Index(); }
  void SetAnchorIndex(std::int32_t index);
  // The header column the keys work on (-1: the rows); tells the change sink.
  void SetHeaderFocus(std::int32_t column);
  // The selected rows from the top (or, with none selected, the focused
  // row; nothing without either) as the surface shows their cells: parted
  // by tabs, each row ended by a line feed; a masked column as its mask.
  // WithHeader True puts the column names first.
  std::u16string CopySelection(Bool16 WithHeader = kFalse);

  // Find and sort
  std::int32_t FindString(std::int32_t FromRowID, std::int32_t ColID, std::u16string_view FindStr,
                          Bool16 FullCompact = kTrue, std::int32_t CompMeth = 0);
  void SortByCol(std::int32_t ColID, Bool16 IsIncrement = kTrue, Bool16 AutoRefresh = kFalse);
  // Type-ahead's search: the first row from FromRowID on, round past the
  // end to the top, whose text in ColID starts with Prefix under text
  // comparison (as FindString's CompMeth 1); -1 for none.
  std::int32_t FindPrefix(std::int32_t FromRowID, std::int32_t ColID, std::u16string_view Prefix);

  // Rows that stay where they lie (see row_backing.h). AttachBacking takes
  // the backing the runs appended next read from (the list should be empty;
  // CLEAR drops it). AppendBackedRows appends its rows [first, first+count)
  // at the end as one run, as that many AppendItem calls would (serials,
  // scroll range, RowsInserted), without reading them; False when no node
  // can be had or the count would overflow. WidenColumns widens the columns
  // as storing those texts would (widths: per text its PremeasuredWidth, or
  // nullptr), for the backing's rows as they are counted.
  void AttachBacking(std::shared_ptr<RowBacking> backing);
  Bool16 AppendBackedRows(std::int64_t first, std::int32_t count);
  // (From column `first` on.)
  void WidenColumns(const std::u16string_view* texts, std::size_t n, const std::int32_t* widths,
                    std::size_t first = 0);
  // Reads every row still in a run into a row of its own (for walks that
  // need every row's texts and flags in memory).
  void ReadAllRows();
  // Widens column `col` to a text as storing it would.
  void WidenColumn(std::int32_t col, std::u16string_view text);
  bool HasRuns() const { return live_runs_ > 0; }
  // Runs beyond this many lie in no useful order of the backing (after a
  // sort): walks over every row read them all first, in the backing's order.
  static constexpr std::size_t kScatteredRuns = 4096;
  bool ScatteredRuns() const { return live_runs_ > kScatteredRuns; }
  // The rows of run `node` read in order from the backing, each given to
  // `take` with the flags the list has for it, until it returns false;
  // nothing is stored (for walks that write every row once).
  void ReadRunRows(NodeRef node, const std::function<bool(const BackedRow&, std::int32_t)>& take) const;
  RowBacking* Backing() const { return backing_.get(); }
  // Whether a node stands for a run of rows not read yet.
  bool IsRun(NodeRef node) const { return node != kNone && store_->At(node).Serial < 0; }
  // The row after `row` (kNone at the end), read from its run if it is the
  // first row of one: for walks over a few rows, as the repaint's.
  NodeRef NextRowNode(NodeRef row);
  // FindRowNode's row, leaving the cursor where it was (for readers such as
  // the accessibility view, which must not change what the lookups do).
  NodeRef PeekRowNode(std::int32_t index);

  // The row list and column steps of the creation sequence.
  void InitRowsAndColumns();

  // A host's own rows (source_rows.cpp): the list is replaced by the
  // source's rows as runs of rows not read yet (SourceBacking), in the
  // source's order, with its flags; a row is read when the list first
  // touches it, as any backed row. The list is read-only meanwhile
  // (InsertItem, RemoveItem, EditItem, EditItemCol, RemoveCol give kFalse);
  // CLEAR, LoadCSV and OpenCSV take the source off. nullptr takes it off and
  // leaves the list empty.
  void SetRowSource(RowSource* source);
  RowSource* Source() const { return source_; }

  // For the repaint, the writer and the tests.
  NodeRef FindRowNode(std::int32_t index);
  RowStore& Store() { return *store_; }
  const RowStore& Store() const { return *store_; }
  // The stored text of a block as a view (valid until the block is freed) or as a string.
  // A block's units: in place when stored as UTF-16, widened into `scratch` when stored a byte each.
  std::u16string_view TextView(TextRef block, std::u16string& scratch) const { return store_->Text(block).View(scratch); }
  std::u16string ReadTextBlock(TextRef block) const { return store_->Text(block).Str(); }
  // CR LF, then CR, then LF each replaced by one space.
  static std::u16string SingleLineText(std::u16string_view s) { return platform::OneLineText(s); }
  static bool HasLineBreak(std::u16string_view s) { return platform::HasLineBreak(s); }
  // Where the last FindRowNode walk started (for tests of the lookup rule).
  enum class WalkFrom : std::uint8_t { kNone, kCursor, kFirst, kLast };
  WalkFrom LastWalkFrom() const { return last_walk_from_; }
  // FindString searches a list in parts at once from twice this many rows
  // on (tests lower it to reach that path with a few rows).
  void SetFindRowsPerPart(std::int32_t rows) { find_rows_per_part_ = rows < 1 ? 1 : rows; }
  // The observer of changes (at most one); nullptr for none.
  void SetChangeSink(ChangeSink* sink) { changes_ = sink; }
  ChangeSink* Changes() const { return changes_; }

 private:
  Bool16 AppendRow(const CellTexts& Cols, std::int32_t CheckVal, const std::int32_t* widths = nullptr);
  bool CreateCols(NodeRef row, const StringArray& Cols);
  bool CreateCols(NodeRef row, const CellTexts& Cols, const std::int32_t* widths = nullptr);
  template <bool kMeasuredAhead, bool kWiden, class Text>
  bool StoreCols(NodeRef row, const Text* texts, std::size_t end, const std::int32_t* widths);
  // A run: backing rows [first, first + count), serials from `serial`, and
  // the flags every one of them has had applied since: (flags & keep) ^ flip.
  struct Run {
    std::int64_t first = 0;
    std::int32_t count = 0;
    std::int32_t serial = 0;
    std::int32_t keep = -1;
    std::int32_t flip = 0;
  };
  Run& RunOf(NodeRef node) { return runs_[static_cast<std::size_t>(-1 - store_->At(node).Serial)]; }
  std::int32_t RowsIn(NodeRef node) const {
    const Node& n = store_->At(node);
    return n.Serial >= 0 ? 1 : runs_[static_cast<std::size_t>(-1 - n.Serial)].count;
  }
  NodeRef NewRun(const Run& run);  // an unlinked run node; kNone when none can be had
  void FreeRun(NodeRef node);
  // The row node of backing row run.first + k, unlinked; kNone when no node can be had.
  NodeRef ReadBackedRow(const Run& run, std::int32_t k);
  NodeRef MakeBackedRow(const Run& run, std::int32_t k, const BackedRow& read);
  // Row node `node`'s texts replaced by those read (its flags stay).
  void RestoreRow(NodeRef node, const BackedRow& read);
  // Splits the run `node` around its k-th row, which becomes a row node (returned).
  NodeRef SplitRun(NodeRef node, std::int32_t k);
  // FindString's walk from `row` (index i) over a list with runs: their
  // rows' texts are read from the backing, only a match is made a row.
  template <class Match>
  std::int32_t FindInRuns(NodeRef row, std::int32_t i, std::int32_t col, const Match& match);
  bool Editable() const { return backing_ == nullptr || backing_->Editable(); }
  void StoreText(TextRef& field, std::u16string_view text, std::uint32_t lane = 0);
  void FreeChainFrom(NodeRef cell);  // a cell and the cells after it
  void FreeRow(NodeRef row);
  void AutoWidth(std::int32_t col);
  void UpdateListHeight();
  std::int32_t NextSerial() const;
  NodeRef NewRowNode(std::int32_t CheckVal, Node*& out);
  bool MultiSelect() const { return mMultiselect == kTrue; }
  // The watched rows follow every change of the row list.
  void WatchInserted(std::int32_t at);
  void WatchRemoved(NodeRef row, std::int32_t at);
  void WatchCleared();
  void WatchReordered();
  void SortFallback(std::int32_t col, Bool16 IsIncrement);
  bool KeySort(std::int32_t col, bool descending);
  bool KeySortWithRuns(std::int32_t col, bool descending);
  // KeySortWithRuns's steps: the runs in list order, their rows' keys read
  // from the backing, the sort's entries, the new order laid as nodes.
  struct RunSegment;
  struct RunKeyPart;
  bool ListRunSegments(std::vector<RunSegment>& segments, std::size_t& unread);
  bool ReadRunKeys(std::int32_t col, const std::vector<RunSegment>& segments, std::size_t unread,
                   std::vector<RunKeyPart>& part_keys, std::vector<TextSpan>& keys);
  static void ReadPartKeys(RowBacking* reader, const std::vector<RunSegment>& segments,
                           const std::vector<std::uint32_t>& ord, const std::vector<std::size_t>& before,
                           std::size_t v0, std::size_t v1, std::size_t cols, RunKeyPart& out);
  template <class Entry>
  void GatherRunEntries(Entry* gathered, std::int32_t col, bool descending, const std::vector<RunSegment>& segments,
                        const std::vector<TextSpan>& keys);
  template <class Entry>
  bool LayRunsInOrder(const Entry* sorted, const std::vector<RunSegment>& segments, std::size_t unread,
                      std::vector<NodeRef>& laid);
  void LinkInOrder(const std::vector<NodeRef>& laid);
  // A source's rows: laid out as runs (in an order of source rows, with
  // the flags each has in the list), its sort and find, its columns'
  // widths, its notifications.
  class SourceListener;
  class SourceBacking;
  void DetachSource();
  void LayOutSourceRows(std::vector<std::int32_t> order, std::vector<std::int32_t> flags, bool new_rows);
  std::vector<std::int32_t> SourceFlags();
  std::int32_t SourceRowOf(NodeRef row) const;
  bool SourceSort(std::int32_t col, bool ascending);
  bool SourceFind(std::int32_t from, std::int32_t col, std::u16string_view text, bool whole, bool text_compare,
                  const RowSource::CellMatch& match, std::int32_t& found);
  void SourceWidths();
  void SourceSerialsAsRows();
  void LayOutSourceRowsAgain();
  bool CutRun(NodeRef node, std::int32_t k);
  bool SourceRowsInserted(std::int32_t at, std::int32_t count);
  bool SourceRowsRemoved(std::int32_t at, std::int32_t count);
  // Their steps: the rows renumbered (the new rows' neighbours or the gone
  // rows found), the new run linked in, a gone node taken out.
  void RenumberForInserted(std::int32_t at, std::int32_t count, NodeRef& before, std::int32_t& before_place,
                           NodeRef& after, std::int32_t& after_place);
  void LinkInsertedRun(NodeRef node, NodeRef before, NodeRef after);
  void WidenForSourceRows(std::int32_t at, std::int32_t count);
  struct GoneNode {
    NodeRef node;
    std::int32_t index;
  };
  void RenumberForRemoved(std::int32_t at, std::int32_t count, std::vector<GoneNode>& gone);
  void TakeOutGoneNode(NodeRef node, std::int32_t index);
  void SourceRowsChanged(std::int32_t at, std::int32_t count);

  ModelServices& control_;
  RowStore* store_;  // owned
  RowWatch* watches_ = nullptr;  // innermost first
  friend class RowWatch;
  // Mutable: reading an index after a sort finds the row again.
  mutable RowWatch focus_{*this, kNone, -1};
  mutable RowWatch anchor_{*this, kNone, -1};
  WalkFrom last_walk_from_ = WalkFrom::kNone;
  std::int32_t find_rows_per_part_ = 65536;
  ChangeSink* changes_ = nullptr;
  platform::CellWidths* widths_ = nullptr;  // control_.Widths(), asked for at the first row stored
  std::shared_ptr<RowBacking> backing_;
  std::vector<Run> runs_;
  std::vector<std::uint32_t> free_runs_;
  std::size_t live_runs_ = 0;
  BackedRow read_;  // the row being read
  // A host's RowSource, read through backing_ (its SourceBacking).
  RowSource* source_ = nullptr;
  std::unique_ptr<SourceListener> source_listener_;
  std::shared_ptr<SourceBacking> source_backing_;
  std::vector<std::int32_t> source_rows_;  // per serial, its source row, once laid out in an order (empty: the same)
  bool source_order_ = true;     // the rows are in the source's order, so the source's find applies
  bool source_laid_out_ = true;  // the rows are as last laid out (row k's serial is k): no sort of the list's own since
  bool source_widths_ = false;   // the columns' MaxWidth are yet to be measured over the source's rows
};

// Tells the list of a source's changes.
class ListModel::SourceListener final : public RowSource::Listener {
 public:
  explicit SourceListener(ListModel& m) : m_(m) {}
  void RowsInserted(std::int32_t at, std::int32_t count) override;
  void RowsRemoved(std::int32_t at, std::int32_t count) override;
  void RowsChanged(std::int32_t at, std::int32_t count) override;
  void RowsReset() override;

 private:
  ListModel& m_;
};

}  // namespace gm::model
