// The Qt adapter's accessibility (private to the adapter): the widget's
// accessible object is a table read from the control's accessibility view;
// its cells are made when Qt asks for them, kept by row and column, and
// dropped when rows move.
#pragma once
#include <QAccessible>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "gridmantle/accessibility.h"
#include "gridmantle/qt.h"

namespace gm::qt {

class Widget::Accessibility : public accessibility::Listener {
 public:
  explicit Accessibility(Widget& widget);
  ~Accessibility() override;

  Widget& widget() { return w_; }
  accessibility::Table& table() { return *table_; }
  // The cell (row, column), or the header cell of the column for row -1;
  // made when first asked for, registered with Qt (which owns it).
  QAccessibleInterface* Cell(std::int32_t row, std::int32_t column);
  // The child index of a cell: the header cells first (when shown), then
  // the cells row after row; -1 when there is no such cell.
  int IndexOf(std::int32_t row, std::int32_t column) const;
  // The widget's keyboard focus changed: the reader hears the focused row.
  void FocusChanged(bool has_focus);
  // Tells Qt what the control changed since the last call (queued from the
  // view's listener, which must not call back into anything).
  void Flush();
  // An action of a reader worked the control: show what it repainted.
  void Acted() { w_.AfterInput(); }
  // The factory Qt asks for each object's accessible interface: the table
  // for a gm::qt::Widget that answers accessibility.
  static QAccessibleInterface* Factory(const QString& class_name, QObject* object);
  // Qt deleted the widget's table interface.
  void TableInterfaceGone() { iface_ = nullptr; }

 private:
  void TableChanged(const accessibility::Change& change) override;
  void DropCells();
  void DropCellsAway();  // cells of rows far from the visible ones, when many are kept
  void NotifyRow(std::int32_t row, QAccessible::Event type);
  void NotifyChecked(std::int32_t row);
  void NotifyFocus();

  Widget& w_;
  std::unique_ptr<accessibility::Table> table_;
  std::map<std::pair<std::int32_t, std::int32_t>, QAccessible::Id> cells_;
  std::vector<accessibility::Change> pending_;
  bool flush_queued_ = false;
  std::int32_t focus_row_ = -1;
  QAccessibleInterface* iface_ = nullptr;  // the table interface Qt holds, if it made one
};

}  // namespace gm::qt
