// The Qt adapter's accessible table: the widget as Qt's accessibility sees
// it (QAccessibleTableInterface), its cells (QAccessibleTableCellInterface
// with their text and actions), and the control's changes as Qt's
// accessibility events. Qt's own AT-SPI bridge carries all of it to the bus.
//
// Cells are made only for the rows a reader asks about and kept by row and
// column; they are dropped when rows are inserted, removed, cleared or
// sorted (their indexes have moved) and, once many are kept, those of rows
// far from the screen.
#include "qt_accessible.h"

#include <QAccessibleWidget>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace gm::qt {

namespace ax = gm::accessibility;

namespace {

// A threshold, not a hard cap: Cell keeps adding past it, and DropCellsAway does nothing until it
// is exceeded. Even then header cells and the rows near the screen stay, so the count may remain
// above it.
constexpr std::size_t kCellsKept = 2048;  // beyond this, cells far from the screen go

// The length goes to Qt as an int, so a longer string is cut at INT_MAX instead of wrapping to a
// negative length.
QString ToQString(const std::u16string& s) {
  return QString::fromUtf16(s.data(), static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX)));
}

// Action names double as identifiers: actionNames hands them out and doAction compares what comes
// back with the same strings, so both sides must use these constants. localizedActionName returns
// them untranslated.
const QString kClick = QStringLiteral("click");
const QString kToggle = QStringLiteral("toggle");

class TableInterface;

// One cell, or a column's header cell (row -1).
class CellInterface : public QAccessibleInterface,
                      public QAccessibleTableCellInterface,
                      public QAccessibleTextInterface,
                      public QAccessibleActionInterface {
 public:
  // The owner is a plain back pointer. It is cleared by Forget before the owner drops the cell or
  // goes away, which is why the methods that use it test it for null first. Row and column are
  // fixed for the cell's life; a cell is never moved to another row, it is dropped and made anew.
  CellInterface(Widget::Accessibility* owner, std::int32_t row, std::int32_t column)
      : owner_(owner), row_(row), column_(column) {}

  bool Header() const { return row_ < 0; }
  std::int32_t Row() const { return row_; }
  std::int32_t Column() const { return column_; }
  Widget::Accessibility* Owner() const { return owner_; }

  // ---- QAccessibleInterface ----
  bool isValid() const override {
    // Checked against the table as it is now, so a cell whose row or column has gone past the end
    // answers false even before it is dropped. A header cell is valid only while the header is
    // shown.
    if (!owner_) return false;
    const ax::Table& t = owner_->table();
    return t.Attached() && column_ < t.ColumnCount() && (Header() ? t.HeaderShown() : row_ < t.RowCount());
  }
  QObject* object() const override { return nullptr; }
  // windowHandle is null until the top-level widget has a native window, so null is possible here
  // with a live owner too.
  QWindow* window() const override { return owner_ ? owner_->widget().window()->windowHandle() : nullptr; }
  // Asks Qt for the widget's interface rather than holding a pointer to it: Qt returns the one it
  // has cached or makes it through Factory.
  QAccessibleInterface* parent() const override {
    return owner_ ? QAccessible::queryAccessibleInterface(&owner_->widget()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  // Name and value are both the drawn text; the other kinds, such as description and help, come
  // back empty.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name && t != QAccessible::Value) return QString();
    return Text();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!owner_) return QRect();
    const ax::Rect r = Header() ? owner_->table().HeaderBounds(column_) : owner_->table().CellBounds(row_, column_);
    // An empty rectangle means the cell is not on screen. It must be returned before the scaling
    // below, which would turn it into a 1 by 1 rectangle; state() relies on emptiness to report
    // the cell as invisible.
    if (r.Empty()) return QRect();
    // Surface pixels to the widget's, then to the screen's.
    Widget& w = owner_->widget();
    // With a scale of 1.5, a cell at x 300 and 150 wide becomes x 200 and 100 wide. The size is
    // held to at least 1, because a one-pixel cell would otherwise truncate to 0 and look empty.
    const double s = w.SurfaceScale();
    const QRect local(QPoint(static_cast<int>(r.x / s), static_cast<int>(r.y / s)),
                      QSize(std::max(1, static_cast<int>(r.width / s)), std::max(1, static_cast<int>(r.height / s))));
    return QRect(w.mapToGlobal(local.topLeft()), local.size());
  }
  QAccessible::Role role() const override {
    if (Header()) return QAccessible::ColumnHeader;
    // A masked column's cells are password text, as a password field is.
    if (owner_ && owner_->table().ColumnMasked(column_)) return QAccessible::EditableText;
    return QAccessible::Cell;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!owner_) {
      s.invalid = true;
      return s;
    }
    const ax::Table& t = owner_->table();
    Widget& w = owner_->widget();
    s.readOnly = true;
    if (rect().isEmpty()) {
      s.invisible = true;
      s.offscreen = true;
    }
    // What follows concerns rows: selection, focus and check boxes. A header cell has row -1 and
    // must not reach those lookups.
    if (Header()) return s;
    s.selectable = true;
    s.focusable = true;
    s.multiSelectable = t.MultiSelect();
    s.selected = t.Selected(row_);
    // Focus belongs to a row, and column 0 stands for it. focusChild and NotifyFocus use the same
    // cell, so the state, the query and the event agree; changing one means changing all three.
    s.focused = column_ == 0 && w.hasFocus() && t.FocusRow() == row_;
    s.passwordEdit = t.ColumnMasked(column_);
    if (column_ == 0 && t.HasCheckBoxes()) {
      s.checkable = true;
      s.checked = t.Checked(row_);
    }
    return s;
  }
  // The cast to the exact base has to come before the conversion to void*: with several bases each
  // one sits at its own address, and Qt casts the void* straight back to the interface it asked
  // for.
  void* interface_cast(QAccessible::InterfaceType type) override {
    switch (type) {
      case QAccessible::TableCellInterface: return static_cast<QAccessibleTableCellInterface*>(this);
      case QAccessible::TextInterface: return static_cast<QAccessibleTextInterface*>(this);
      case QAccessible::ActionInterface: return static_cast<QAccessibleActionInterface*>(this);
      default: return nullptr;
    }
  }

  // ---- QAccessibleTableCellInterface ----
  bool isSelected() const override { return owner_ && !Header() && owner_->table().Selected(row_); }
  // The header cell comes from the same store as the others, so all the cells of a column name one
  // and the same header object while it is kept.
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    QList<QAccessibleInterface*> out;
    if (owner_ && !Header() && owner_->table().HeaderShown()) out.append(owner_->Cell(-1, column_));
    return out;
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  // ---- QAccessibleTextInterface: the text as drawn, read only ----
  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  // A negative end means up to the end of the text. For "hello", (1, -1) gives "ello"; (9, 12)
  // clamps both to 5 and gives an empty string, and (3, 1) raises end to 3 and is empty as well.
  QString text(int start, int end) const override {
    const QString all = Text();
    start = std::clamp(start, 0, static_cast<int>(all.size()));
    end = std::clamp(end < 0 ? static_cast<int>(all.size()) : end, start, static_cast<int>(all.size()));
    return all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Text().size()); }
  QRect characterRect(int) const override { return QRect(); }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  // The offsets are ignored and the whole row is brought into view. A header cell has no row to
  // show.
  void scrollToSubstring(int, int) override {
    if (owner_ && !Header()) owner_->table().ShowRow(row_);
    if (owner_) owner_->Acted();
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return QString();
  }

  // ---- QAccessibleActionInterface: clicks where a user would click ----
  QStringList actionNames() const override {
    if (Header()) return {kClick};
    if (column_ == 0 && owner_ && owner_->table().HasCheckBoxes()) return {kClick, kToggle};
    return {kClick};
  }
  QString localizedActionName(const QString& name) const override { return name; }
  QString localizedActionDescription(const QString& name) const override {
    if (name == kToggle) return QStringLiteral("Checks or unchecks the row");
    if (name == kClick) return Header() ? QStringLiteral("Presses the column's header") : QStringLiteral("Selects the row");
    return QString();
  }
  // A change this causes in the table reaches TableChanged, which only queues it, so this cell is
  // not dropped in the middle of its own action and owner_ can still be used for Acted. An unknown
  // name changes nothing in the table.
  void doAction(const QString& name) override {
    if (!owner_) return;
    ax::Table& t = owner_->table();
    if (name == kClick) {
      if (Header()) t.PressHeader(column_);
      else t.SelectRow(row_);
    } else if (name == kToggle && !Header()) {
      t.ToggleCheck(row_);
    }
    owner_->Acted();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

  // After this the cell is invalid and answers with empty values, and its actions do nothing.
  void Forget() { owner_ = nullptr; }

 private:
  QString Text() const {
    if (!owner_) return QString();
    return ToQString(Header() ? owner_->table().ColumnName(column_) : owner_->table().CellText(row_, column_));
  }

  Widget::Accessibility* owner_;
  std::int32_t row_, column_;
};

// The widget itself: a table whose children are the header cells, then the
// cells row after row.
class TableInterface : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  TableInterface(Widget* w, Widget::Accessibility* owner) : QAccessibleWidget(w, QAccessible::Table), owner_(owner) {}
  // Qt owns this object and may delete it before the widget goes, so the owner is told, as its
  // destructor calls Forget through iface_. If the owner goes first, Forget has cleared owner_ and
  // nothing is called here.
  ~TableInterface() override {
    if (owner_) owner_->TableInterfaceGone();
  }

  bool isValid() const override { return QAccessibleWidget::isValid() && owner_; }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (owner_ && owner_->table().MultiSelect()) {
      s.multiSelectable = true;
      s.extSelectable = true;
    }
    return s;
  }
  int childCount() const override {
    if (!owner_) return 0;
    const ax::Table& t = owner_->table();
    // The header counts as one more row: 10 rows of 4 columns give 44 children with it and 40
    // without. The product is taken in 64 bits and capped, since Qt wants an int.
    const std::int64_t n = (static_cast<std::int64_t>(t.RowCount()) + (t.HeaderShown() ? 1 : 0)) * t.ColumnCount();
    return static_cast<int>(std::min<std::int64_t>(n, INT_MAX));
  }
  QAccessibleInterface* child(int index) const override {
    if (!owner_ || index < 0) return nullptr;
    const ax::Table& t = owner_->table();
    const std::int32_t columns = t.ColumnCount();
    if (columns <= 0 || index >= childCount()) return nullptr;
    // The inverse of IndexOf. With 4 columns and the header shown, index 13 gives 13 / 4 - 1 = row
    // 2 and 13 % 4 = column 1; indexes 0 to 3 give row -1, the header. The test above keeps the
    // division from meeting zero columns.
    const std::int32_t row = index / columns - (t.HeaderShown() ? 1 : 0);
    return owner_->Cell(row, index % columns);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Only this table's own cells have an index here; a foreign interface, or a cell already
    // forgotten, gives -1.
    const auto* cell = dynamic_cast<const CellInterface*>(child);
    if (!owner_ || !cell || cell->Owner() != owner_) return -1;
    return owner_->IndexOf(cell->Row(), cell->Column());
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    if (!owner_) return nullptr;
    Widget& w = owner_->widget();
    // The reverse of the path in CellInterface::rect: from the screen to the widget, then
    // multiplied by the scale to reach surface pixels, the unit the table uses for its bounds.
    const QPoint local = w.mapFromGlobal(QPoint(x, y));
    const double s = w.SurfaceScale();
    const auto sx = static_cast<std::int32_t>(local.x() * s), sy = static_cast<std::int32_t>(local.y() * s);
    std::int32_t row = -1, column = -1;
    const ax::Table& t = owner_->table();
    if (t.CellAt(sx, sy, &row, &column)) return owner_->Cell(row, column);
    // The point is in no cell, so the headers are tried. The right and bottom edges are excluded,
    // so a point on the border of two adjoining headers belongs to the second one.
    for (std::int32_t c = 0; c < t.ColumnCount(); ++c) {
      const ax::Rect h = t.HeaderBounds(c);
      if (!h.Empty() && sx >= h.x && sx < h.x + h.width && sy >= h.y && sy < h.y + h.height) return owner_->Cell(-1, c);
    }
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    if (!owner_ || !widget()->hasFocus()) return nullptr;
    const std::int32_t row = owner_->table().FocusRow();
    return row >= 0 ? owner_->Cell(row, 0) : nullptr;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // ---- QAccessibleTableInterface ----
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override {
    if (!owner_) return nullptr;
    const ax::Table& t = owner_->table();
    if (row < 0 || column < 0 || row >= t.RowCount() || column >= t.ColumnCount()) return nullptr;
    return owner_->Cell(row, column);
  }
  int columnCount() const override { return owner_ ? owner_->table().ColumnCount() : 0; }
  int rowCount() const override { return owner_ ? owner_->table().RowCount() : 0; }
  int selectedCellCount() const override {
    if (!owner_) return 0;
    // Selection goes by whole rows, so each selected row counts all its columns: 3 rows of 5
    // columns make 15 cells. For the same reason the column queries report nothing selected.
    const std::int64_t n = static_cast<std::int64_t>(selectedRowCount()) * columnCount();
    return static_cast<int>(std::min<std::int64_t>(n, INT_MAX));
  }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return owner_ ? owner_->table().SelectedCount() : 0; }
  QString columnDescription(int column) const override {
    return owner_ ? ToQString(owner_->table().ColumnName(column)) : QString();
  }
  QString rowDescription(int) const override { return QString(); }
  QList<QAccessibleInterface*> selectedCells() const override {
    QList<QAccessibleInterface*> out;
    // With no owner selectedRows is empty, so the loop body never reaches owner_. Each selected
    // cell is made if it is not kept yet, which makes this costly for a large selection.
    for (int row : selectedRows())
      for (int c = 0; c < columnCount(); ++c) out.append(owner_->Cell(row, c));
    return out;
  }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override {
    QList<int> out;
    if (!owner_) return out;
    const ax::Table& t = owner_->table();
    // SelectedRow takes the position within the selection, not a row number, and a negative answer
    // ends the walk.
    for (std::int32_t n = 0, row; (row = t.SelectedRow(n)) >= 0; ++n) out.append(row);
    return out;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override { return owner_ && owner_->table().Selected(row); }
  bool selectRow(int row) override { return Act([&] { return owner_->table().SelectRow(row); }); }
  bool selectColumn(int) override { return false; }
  bool unselectRow(int row) override { return Act([&] { return owner_->table().DeselectRow(row); }); }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent*) override {}

  void Forget() { owner_ = nullptr; }

 private:
  // Runs one selection change and then reports it through Acted, whether or not it succeeded; the
  // caller gets the change's own result.
  template <typename F>
  bool Act(F&& f) {
    if (!owner_) return false;
    const bool done = f();
    owner_->Acted();
    return done;
  }
  Widget::Accessibility* owner_;
};

}  // namespace

// ---- the widget's side ----------------------------------------------------------

Widget::Accessibility::Accessibility(Widget& widget) : w_(widget), table_(ax::Table::Attach(widget.SharedControl())) {
  // The factory is installed once for the process, when the first object of this class is made;
  // later ones find the static already set. One factory serves every widget, since it finds the
  // right owner from the object it is given.
  static const bool installed = (QAccessible::installFactory(&Widget::Accessibility::Factory), true);
  (void)installed;
  table_->SetListener(this);
}

Widget::Accessibility::~Accessibility() {
  // The listener goes first so that no change can arrive while the cells are being taken down.
  // Then the table interface, which Qt owns and may keep longer, is cut off from this object.
  table_->SetListener(nullptr);
  if (iface_) static_cast<TableInterface*>(iface_)->Forget();
  for (const auto& [key, id] : cells_) {
    if (auto* cell = dynamic_cast<CellInterface*>(QAccessible::accessibleInterface(id))) cell->Forget();
    QAccessible::deleteAccessibleInterface(id);
  }
}

QAccessibleInterface* Widget::Accessibility::Factory(const QString&, QObject* object) {
  auto* w = dynamic_cast<Widget*>(object);
  // Null tells Qt that this factory does not handle the object, so it can look further. The class
  // name is ignored; the cast decides.
  if (!w || !w->accessibility_) return nullptr;
  Accessibility& a = *w->accessibility_;
  auto* iface = new TableInterface(w, &a);
  a.iface_ = iface;
  return iface;
}

// Must stay in step with child(): header cells first, then the rows. With 4 columns and the header
// shown, row 2, column 1 gives (2 + 1) * 4 + 1 = 13. An index beyond an int becomes -1, as
// childCount is capped there as well.
int Widget::Accessibility::IndexOf(std::int32_t row, std::int32_t column) const {
  const std::int32_t columns = table_->ColumnCount();
  if (column < 0 || column >= columns) return -1;
  const bool header = table_->HeaderShown();
  if (row < 0) return header ? column : -1;
  const std::int64_t index = (static_cast<std::int64_t>(row) + (header ? 1 : 0)) * columns + column;
  return index <= INT_MAX ? static_cast<int>(index) : -1;
}

QAccessibleInterface* Widget::Accessibility::Cell(std::int32_t row, std::int32_t column) {
  if (column < 0 || column >= table_->ColumnCount() || row >= table_->RowCount()) return nullptr;
  if (row < 0 && !table_->HeaderShown()) return nullptr;
  // Any negative row means the header; folding them all into -1 keeps one object per header cell.
  row = std::max(row, -1);
  const auto key = std::make_pair(row, column);
  if (auto it = cells_.find(key); it != cells_.end()) {
    // The id is stored rather than trusted as a pointer: Qt may have deleted the interface, and
    // then the lookup gives null, the stale entry is erased and a new cell is made.
    if (QAccessibleInterface* cell = QAccessible::accessibleInterface(it->second)) return cell;
    cells_.erase(it);
  }
  auto* cell = new CellInterface(this, row, column);
  // Registering hands the cell to Qt, which owns it from here on. It must be removed through
  // deleteAccessibleInterface with this id, not with delete.
  cells_[key] = QAccessible::registerAccessibleInterface(cell);
  return cell;
}

// Every kept cell goes, headers included. A reader that asks again gets new objects with the
// current indexes.
void Widget::Accessibility::DropCells() {
  for (const auto& [key, id] : cells_) {
    if (auto* cell = dynamic_cast<CellInterface*>(QAccessible::accessibleInterface(id))) cell->Forget();
    QAccessible::deleteAccessibleInterface(id);
  }
  cells_.clear();
}

void Widget::Accessibility::DropCellsAway() {
  if (cells_.size() <= kCellsKept) return;
  const ax::RowRange shown = table_->VisibleRows();
  // Keeps the rows in view and one screenful on either side. With 30 rows shown from row 100, rows
  // 70 to 159 stay. The sums are in 64 bits, so they cannot overflow near the largest row number.
  const std::int64_t from = static_cast<std::int64_t>(shown.first) - shown.count;
  const std::int64_t to = static_cast<std::int64_t>(shown.first) + 2 * static_cast<std::int64_t>(shown.count);
  for (auto it = cells_.begin(); it != cells_.end();) {
    const std::int32_t row = it->first.first;
    // Header cells have row -1 and are spared however far down the table is scrolled.
    if (row >= 0 && (row < from || row >= to)) {
      if (auto* cell = dynamic_cast<CellInterface*>(QAccessible::accessibleInterface(it->second))) cell->Forget();
      QAccessible::deleteAccessibleInterface(it->second);
      it = cells_.erase(it);
    } else {
      ++it;
    }
  }
}

void Widget::Accessibility::TableChanged(const ax::Change& change) {
  // Changes are kept in order and only the first of a burst queues a Flush; a hundred changes in a
  // row cost one call. It runs later from the event loop, so Qt's events are not sent from within
  // the table's own callback.
  pending_.push_back(change);
  if (flush_queued_) return;
  flush_queued_ = true;
  QMetaObject::invokeMethod(&w_, [this] { Flush(); }, Qt::QueuedConnection);
}

// The events of the cells of a row that Qt already knows (column 0's always).
void Widget::Accessibility::NotifyRow(std::int32_t row, QAccessible::Event type) {
  // The cells are gathered before any event is sent, because a listener may ask for more cells and
  // so add to cells_ during the walk.
  std::vector<QAccessibleInterface*> cells;
  if (row >= 0 && row < table_->RowCount()) {
    if (QAccessibleInterface* first = Cell(row, 0)) cells.push_back(first);
  }
  for (const auto& [key, id] : cells_) {
    // A negative row means every kept cell outside the header. For a single row, column 0 is
    // skipped here since it was already added above, and would otherwise be notified twice.
    if (key.first < 0 || (row >= 0 && key.first != row) || (row >= 0 && key.second == 0)) continue;
    if (QAccessibleInterface* cell = QAccessible::accessibleInterface(id)) cells.push_back(cell);
  }
  for (QAccessibleInterface* cell : cells) {
    QAccessible::Event t = type;
    // Add or remove is read from the table as it is now, not from the change. A row selected and
    // deselected again before the flush is reported as removed.
    if (type == QAccessible::Selection) t = cell->state().selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove;
    QAccessibleEvent e(cell, t);
    QAccessible::updateAccessibility(&e);
  }
}

void Widget::Accessibility::NotifyChecked(std::int32_t row) {
  std::vector<QAccessibleInterface*> cells;
  // One row gets its column 0 cell made if needed; a negative row reaches only the kept cells of
  // column 0, where the check box is.
  if (row >= 0) {
    if (QAccessibleInterface* cell = Cell(row, 0)) cells.push_back(cell);
  } else {
    for (const auto& [key, id] : cells_)
      if (key.first >= 0 && key.second == 0)
        if (QAccessibleInterface* cell = QAccessible::accessibleInterface(id)) cells.push_back(cell);
  }
  // In this event the flag marks which state changed, not its new value, so it is set for
  // unchecking too; the value is read from the cell's state().
  QAccessible::State checked;
  checked.checked = true;
  for (QAccessibleInterface* cell : cells) {
    QAccessibleStateChangeEvent e(cell, checked);
    QAccessible::updateAccessibility(&e);
  }
}

// The focused row, as the reader hears it move: focus on its first cell
// while the widget has the keyboard focus.
void Widget::Accessibility::NotifyFocus() {
  const std::int32_t row = w_.hasFocus() ? table_->FocusRow() : -1;
  // The same row is not announced twice. Without keyboard focus the row counts as -1, which is
  // stored but sends no event.
  if (row == focus_row_) return;
  focus_row_ = row;
  if (row < 0) return;
  if (QAccessibleInterface* cell = Cell(row, 0)) {
    QAccessibleEvent e(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&e);
  }
}

void Widget::Accessibility::FocusChanged(bool has_focus) {
  if (!has_focus) {
    // Forgetting the row makes the next focus announce it again, even if it is the same row as
    // before.
    focus_row_ = -1;
    return;
  }
  NotifyFocus();
}

void Widget::Accessibility::Flush() {
  // Cleared, and the list swapped out, before any event is sent: a change that arrives during the
  // loop then queues a new Flush instead of altering the list being walked.
  flush_queued_ = false;
  std::vector<ax::Change> changes;
  changes.swap(pending_);
  if (!QAccessible::isActive()) {
    // Nobody listens; only the cells must follow the rows.
    for (const ax::Change& c : changes)
      if (c.kind != ax::ChangeKind::TextChanged && c.kind != ax::ChangeKind::SelectionChanged &&
          c.kind != ax::ChangeKind::CheckChanged && c.kind != ax::ChangeKind::VisibleRangeChanged)
        DropCells();
    DropCellsAway();
    return;
  }
  for (const ax::Change& c : changes) {
    using K = ax::ChangeKind;
    using M = QAccessibleTableModelChangeEvent;
    switch (c.kind) {
      case K::RowsInserted:
      case K::RowsRemoved:
      case K::RowsCleared:
      case K::RowsSorted:
      case K::ColumnsChanged: {
        // The old cells go before the event, so a listener that reacts to it by asking for cells
        // gets ones with the new indexes.
        DropCells();
        const M::ModelChangeType type = c.kind == K::RowsInserted  ? M::RowsInserted
                                        : c.kind == K::RowsRemoved ? M::RowsRemoved
                                                                   : M::ModelReset;
        M e(&w_, type);
        if (type != M::ModelReset) {
          e.setFirstRow(c.row);
          // The last row is inclusive: 3 rows from row 5 give 5 to 7. Clearing, sorting and column
          // changes carry no range, since they are sent as a reset.
          e.setLastRow(c.row + std::max(0, c.count - 1));
          e.setFirstColumn(0);
          e.setLastColumn(std::max(0, table_->ColumnCount() - 1));
        }
        QAccessible::updateAccessibility(&e);
        break;
      }
      case K::TextChanged:
        for (const auto& [key, id] : cells_) {
          // A negative column means the whole row. Only kept cells are told; none is made just to
          // announce its text.
          if (key.first != c.row || (c.column >= 0 && key.second != c.column)) continue;
          if (QAccessibleInterface* cell = QAccessible::accessibleInterface(id)) {
            QAccessibleEvent e(cell, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&e);
          }
        }
        break;
      case K::SelectionChanged:
        NotifyRow(c.row, QAccessible::Selection);
        break;
      case K::CheckChanged:
        NotifyChecked(c.row);
        break;
      case K::VisibleRangeChanged: {
        QAccessibleEvent e(&w_, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&e);
        DropCellsAway();
        break;
      }
    }
  }
  // Focus has no change kind of its own here, so the focused row is compared once after each
  // batch, when the cells already match the table.
  NotifyFocus();
}

}  // namespace gm::qt
