/// @file
/// The control as assistive technology sees it, free of any toolkit: a
/// table with a header row, rows of cells with their texts, a check box per
/// row, the selection, the rows now on the surface and where each visible
/// cell lies; actions that go through the mouse's own paths, so the host
/// gets the same events as from a click; and notifications of every change
/// a reader of the table must know of.
///
/// A bridge to a platform's accessibility interface (the SDL2 adapter's
/// AT-SPI bridge, or a host's own for another toolkit) attaches one Table to
/// the control, answers the platform's questions from it and turns its
/// notifications into the platform's events.
///
/// Cost: every query costs what is visible, not the list's length: a row
/// near the visible ones is reached from them, cells are read in place and
/// no object exists per row. Two questions of the whole list walk it: the
/// number of selected rows in multiple selection (once after each change of
/// the selection, then kept) and the n-th selected row.
///
/// Rows and columns count from 0, as the control's members do. Coordinates
/// are pixels of the control's surface (PicMain), 0,0 at its top left. All
/// calls on the host's thread, as for the control itself.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gm {

class Gridmantle;

/// The accessibility view of a control.
namespace accessibility {

/// What a masked (password) column's cells read as: what the surface shows.
inline constexpr std::u16string_view kMaskText = u"*****";

/// A rectangle on the surface; width and height 0 when nothing of it shows.
struct Rect {
  std::int32_t x = 0;       ///< left edge
  std::int32_t y = 0;       ///< top edge
  std::int32_t width = 0;   ///< width in pixels
  std::int32_t height = 0;  ///< height in pixels
  /// Whether anything of it shows.
  /// @return true when nothing does
  bool Empty() const { return width <= 0 || height <= 0; }
  /// Same place and size.
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// The rows drawn by the last repaint, the last one possibly cut by the edge.
struct RowRange {
  std::int32_t first = 0;  ///< the top row
  std::int32_t count = 0;  ///< how many rows show
  /// Whether a row is one of them.
  /// @param row the row
  /// @return true when it is
  bool Contains(std::int32_t row) const { return row >= first && row - first < count; }
  /// The same rows.
  friend bool operator==(const RowRange&, const RowRange&) = default;
};

/// What changed.
enum class ChangeKind : std::uint8_t {
  RowsInserted,         ///< row: the first new one, count: how many
  RowsRemoved,          ///< row: where they were, count: how many
  RowsCleared,          ///< count: the rows there were
  RowsSorted,           ///< column: the sort key
  TextChanged,          ///< row, column (-1: every cell of the row)
  SelectionChanged,     ///< row: the row, -1 for several rows
  CheckChanged,         ///< row: the row, -1 for several rows
  ColumnsChanged,       ///< names, widths, masks, the number of columns or the header switch
  VisibleRangeChanged,  ///< scrolled, resized, or other rows under the same place
};

/// One change, as ChangeKind says which fields it uses.
struct Change {
  ChangeKind kind;          ///< what changed
  std::int32_t row = -1;    ///< the row, or -1
  std::int32_t count = 0;   ///< how many rows
  std::int32_t column = -1;  ///< the column, or -1
};

/// Told after each change is complete. A listener may read the table but
/// must not change the control from inside: a bridge queues what it hears
/// and tells its platform from its own loop.
class Listener {
 public:
  /// Nothing to release.
  virtual ~Listener() = default;
  /// One change, after it is complete.
  /// @param change what changed
  virtual void TableChanged(const Change& change) = 0;
  /// The keyboard focus moved (KeyboardSelection on: a key, a click or the
  /// host's FocusedItem), after the move is complete; the default does nothing.
  /// @param row the focused row (FocusRow()), -1 for none
  /// @param column the header column the keys are in (FocusColumn()), -1 while they work the rows
  virtual void FocusChanged(std::int32_t row, std::int32_t column) {
    (void)row;
    (void)column;
  }
};

/// The control read as a table, and worked as a user would.
class Table {
 public:
  /// The view of one control; one at a time: attaching another detaches
  /// this one (it then answers as an empty table, as it does once the
  /// control is gone).
  /// @param control the control; the view does not keep it alive
  /// @return the view, or null for a null control
  static std::unique_ptr<Table> Attach(const std::shared_ptr<Gridmantle>& control);
  /// Detaches from the control.
  ~Table();
  Table(const Table&) = delete;             ///< not copyable
  Table& operator=(const Table&) = delete;  ///< not copyable

  /// Sets the listener told of changes; not owned.
  /// @param listener the listener, or nullptr for none
  void SetListener(Listener* listener);
  /// Whether the view reads a control.
  /// @return true while the control lives and this view is attached to it
  bool Attached() const;

  // ---- the table ----

  /// The number of rows.
  /// @return the rows; 0 when detached
  std::int32_t RowCount() const;
  /// The number of columns.
  /// @return the columns; 0 when detached
  std::int32_t ColumnCount() const;
  /// Whether the header row is shown.
  /// @return true when it is
  bool HeaderShown() const;
  /// A column's name: its header text.
  /// @param column the column
  /// @return the name; empty for no such column
  std::u16string ColumnName(std::int32_t column) const;
  /// A column's width.
  /// @param column the column
  /// @return pixels; -1 for no such column
  std::int32_t ColumnWidth(std::int32_t column) const;
  /// Whether a column is masked (a password column).
  /// @param column the column
  /// @return true when it is
  bool ColumnMasked(std::int32_t column) const;
  /// The text as the cell shows it.
  /// @param row the row
  /// @param column the column
  /// @return the text with line breaks as spaces, kMaskText in a masked
  ///         column; empty for no such cell
  std::u16string CellText(std::int32_t row, std::int32_t column) const;

  // ---- check boxes and selection ----

  /// Whether the rows show check boxes.
  /// @return true when they do
  bool HasCheckBoxes() const;
  /// A row's check box.
  /// @param row the row
  /// @return true when it is checked
  bool Checked(std::int32_t row) const;
  /// Whether the list selects several rows.
  /// @return true in multiple selection
  bool MultiSelect() const;
  /// A row's selection.
  /// @param row the row
  /// @return true when it is selected
  bool Selected(std::int32_t row) const;
  /// The number of selected rows.
  /// @return the count
  std::int32_t SelectedCount() const;
  /// The n-th selected row from the top.
  /// @param n from 0
  /// @return the row; -1 past the last
  std::int32_t SelectedRow(std::int32_t n) const;
  /// The row keyboard focus is on.
  /// @return with KeyboardSelection on, the focused row (FocusedItem) when
  ///         there is one; otherwise the selected row (in multiple
  ///         selection the one last selected); -1 for none
  std::int32_t FocusRow() const;
  /// The header column the keys are in (Ctrl+Tab with KeyboardSelection on).
  /// @return the column, or -1 while the keys work the rows
  std::int32_t FocusColumn() const;
  /// Whether the keys move a focus row (the KeyboardSelection property).
  /// @return true when they do
  bool KeyboardSelection() const;
  /// Whether the control has the keyboard focus (as told by
  /// Gridmantle::UserControl_GotFocus and UserControl_LostFocus).
  /// @return true while it has
  bool HasFocus() const;

  // ---- on the surface ----

  /// The rows the last repaint drew.
  /// @return the first and how many
  RowRange VisibleRows() const;
  /// The whole surface.
  /// @return its rectangle
  Rect Bounds() const;
  /// A column's header cell.
  /// @param column the column
  /// @return its rectangle; empty when the header is hidden
  Rect HeaderBounds(std::int32_t column) const;
  /// A cell.
  /// @param row the row
  /// @param column the column
  /// @return its rectangle cut to the list's area; empty when it does not show
  Rect CellBounds(std::int32_t row, std::int32_t column) const;
  /// A row's check box.
  /// @param row the row
  /// @return its rectangle; empty when it does not show
  Rect CheckBoxBounds(std::int32_t row) const;
  /// The cell under a point.
  /// @param x surface x
  /// @param y surface y
  /// @param row receives the row
  /// @param column receives the column
  /// @return false for no cell there (header, bars, empty space)
  bool CellAt(std::int32_t x, std::int32_t y, std::int32_t* row, std::int32_t* column) const;

  // ---- actions: each a press and release of the primary button where a
  // user would click; false when no such click can be made (no such row,
  // nothing of it can be shown, no check boxes, no header) ----

  /// Scrolls the row into view when it is not fully shown, by the fewest rows.
  /// @param row the row
  /// @return true when it shows
  bool ShowRow(std::int32_t row);
  /// Clicks the row beside its check box: ItemClick. In multiple selection
  /// a click toggles, so nothing is clicked when the row already is selected.
  /// @param row the row, scrolled into view first
  /// @return true when the row was clicked or already selected
  bool SelectRow(std::int32_t row);
  /// Clicks a selected row in multiple selection to unselect it.
  /// @param row the row, scrolled into view first
  /// @return true when it was clicked or not selected; false in single
  ///         selection, where a click cannot unselect
  bool DeselectRow(std::int32_t row);
  /// Clicks the row's check box: ItemCheck (and in single selection, as the
  /// mouse does, ItemClick: the row is selected too).
  /// @param row the row, scrolled into view first (also horizontally)
  /// @return true when the box was clicked
  bool ToggleCheck(std::int32_t row);
  /// Clicks the header of the column, clear of its borders: ColumnClick.
  /// @param column the column, scrolled into view first
  /// @return true when the header was clicked
  bool PressHeader(std::int32_t column);

  class Impl;  ///< the view's insides

 private:
  explicit Table(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace accessibility
}  // namespace gm
