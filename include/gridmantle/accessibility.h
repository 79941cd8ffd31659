// The control as assistive technology sees it, free of any toolkit: a table
// with a header row, rows of cells with their texts, a check box per row,
// the selection, the rows now on the surface and where each visible cell
// lies; actions that go through the mouse's own paths, so the host gets the
// same events as from a click; and notifications of every change a reader
// of the table must know of.
//
// A bridge to a platform's accessibility interface (the SDL2 adapter's
// AT-SPI bridge, or a host's own for another toolkit) attaches one Table to
// the control, answers the platform's questions from it and turns its
// notifications into the platform's events.
//
// Cost: every query costs what is visible, not the list's length: a row
// near the visible ones is reached from them, cells are read in place and
// no object exists per row. Two questions of the whole list walk it: the
// number of selected rows in multiple selection (once after each change of
// the selection, then kept) and the n-th selected row.
//
// Rows and columns count from 0, as the control's members do. Coordinates
// are pixels of the control's surface (PicMain), 0,0 at its top left. All
// calls on the host's thread, as for the control itself.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gm {

class Gridmantle;

namespace accessibility {

class Table;
namespace internal {
std::int64_t StepsWalked(const Table& table);  // for the library's own tests
}

// What a masked (password) column's cells read as: what the surface shows.
inline constexpr std::u16string_view kMaskText = u"*****";

// A rectangle on the surface; width and height 0 when nothing of it shows.
struct Rect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// The rows drawn by the last repaint, the last one possibly cut by the edge.
struct RowRange {
  std::int32_t first = 0;
  std::int32_t count = 0;
  bool Contains(std::int32_t row) const { return row >= first && row - first < count; }
  friend bool operator==(const RowRange&, const RowRange&) = default;
};

enum class ChangeKind : std::uint8_t {
  RowsInserted,         // row: the first new one, count: how many
  RowsRemoved,          // row: where they were, count: how many
  RowsCleared,          // count: the rows there were
  RowsSorted,           // column: the sort key
  TextChanged,          // row, column (-1: every cell of the row)
  SelectionChanged,     // row: the row, -1 for several rows
  CheckChanged,         // row: the row, -1 for several rows
  ColumnsChanged,       // names, widths, masks, the number of columns or the header switch
  VisibleRangeChanged,  // scrolled, resized, or other rows under the same place
};

struct Change {
  ChangeKind kind;
  std::int32_t row = -1;
  std::int32_t count = 0;
  std::int32_t column = -1;
};

// Told after each change is complete. A listener may read the table but
// must not change the control from inside: a bridge queues what it hears
// and tells its platform from its own loop.
class Listener {
 public:
  virtual ~Listener() = default;
  virtual void TableChanged(const Change& change) = 0;
};

class Table {
 public:
  // The view of one control; one at a time: attaching another detaches
  // this one (it then answers as an empty table, as it does once the
  // control is gone).
  static std::unique_ptr<Table> Attach(const std::shared_ptr<Gridmantle>& control);
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // The listener told of changes (nullptr: none); not owned.
  void SetListener(Listener* listener);
  // The control still lives and this view is attached to it.
  bool Attached() const;

  // ---- the table ----
  std::int32_t RowCount() const;
  std::int32_t ColumnCount() const;
  bool HeaderShown() const;
  std::u16string ColumnName(std::int32_t column) const;  // the header text
  std::int32_t ColumnWidth(std::int32_t column) const;   // pixels; -1 for no such column
  bool ColumnMasked(std::int32_t column) const;          // a password column
  // The text as the cell shows it: line breaks as spaces, kMaskText in a
  // masked column; empty for no such cell.
  std::u16string CellText(std::int32_t row, std::int32_t column) const;

  // ---- check boxes and selection ----
  bool HasCheckBoxes() const;
  bool Checked(std::int32_t row) const;
  bool MultiSelect() const;
  bool Selected(std::int32_t row) const;
  std::int32_t SelectedCount() const;
  // The n-th selected row from the top (n from 0); -1 past the last.
  std::int32_t SelectedRow(std::int32_t n) const;
  // The row keyboard focus would be on: the selected row, the first
  // selected in multiple selection; -1 for none.
  std::int32_t FocusRow() const;

  // ---- on the surface ----
  RowRange VisibleRows() const;
  Rect Bounds() const;                                        // the whole surface
  Rect HeaderBounds(std::int32_t column) const;               // empty when the header is hidden
  Rect CellBounds(std::int32_t row, std::int32_t column) const;  // clipped to the list area
  Rect CheckBoxBounds(std::int32_t row) const;
  // The cell under a point; false for none (header, bars, empty space).
  bool CellAt(std::int32_t x, std::int32_t y, std::int32_t* row, std::int32_t* column) const;

  // ---- actions, each a press and release of the primary button where a
  // user would click; false when no such click can be made (no such row,
  // nothing of it can be shown, no check boxes, no header) ----
  // Scrolls the row into view when it is not fully shown (as TrackVisible).
  bool ShowRow(std::int32_t row);
  // Clicks the row beside its check box: ItemClick. In multiple selection a
  // click toggles, so nothing is clicked when the row already is as asked;
  // in single selection a row cannot be unselected by a click (false).
  bool SelectRow(std::int32_t row);
  bool DeselectRow(std::int32_t row);
  // Clicks the row's check box: ItemCheck (and in single selection, as the
  // mouse does, ItemClick: the row is selected too).
  bool ToggleCheck(std::int32_t row);
  // Clicks the header of the column, clear of its borders: ColumnClick.
  bool PressHeader(std::int32_t column);

  class Impl;

 private:
  friend std::int64_t internal::StepsWalked(const Table&);
  explicit Table(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace accessibility
}  // namespace gm
