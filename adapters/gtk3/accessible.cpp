// The list widget's ATK object, as GTK's own tree view has one: the
// widget's accessible is a table (AtkTable, AtkSelection; it manages its
// descendants), whose cells (AtkText, AtkAction, AtkComponent) are made when
// a client asks and kept while their rows show; the header cells are the
// table's first children, then row by row. GTK's AT-SPI bridge puts it on
// the bus. Changes of the view are queued and told from an idle turn.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include <gtk/gtk-a11y.h>

#include "atk_cells.h"
#include "internal.h"

namespace gm::gtk3 {
namespace {

using accessibility::Change;
using accessibility::ChangeKind;
using accessibility::Rect;
using accessibility::Table;

// What the table accessible keeps: its cells, by (row, column), a reference each.
struct AccState {
  // The map owns one reference for each entry, taken in RefCell and given back in Drop or
  // TableFinalize. Row -1 keys the header cells, so they sort ahead of the rows.
  std::map<std::pair<gint, gint>, AtkObject*> cells;
  // Cells not yet finalized, kept or not, as plain pointers without a reference: NewCell adds a
  // cell and CellFinalize takes it out. TableFinalize uses the set to cut the back pointers of
  // cells that are left.
  std::set<AtkObject*> live;
  // Storage behind the plain char pointers that TableColumnDescription returns, one string per
  // column asked for.
  std::vector<std::string> column_names;
  // The table's active descendant, (row, column), row -1 for a header
  // cell; (-2, -1) for none. The focus cell, or with KeyboardSelection off
  // the first visible row after the view moved.
  std::pair<gint, gint> active{-2, -1};
  // Lets MakeActive tell a cell that was only announced from one that has the focus, so the same
  // cell can still be raised from the first to the second.
  bool active_focus = false;  // it is the focus cell, not a row the view brought
  bool active_dropped = false;  // it went defunct: the reader is told of the new one
  // ViewMoved compares against it so that a change which leaves the top row in place announces
  // nothing; -1 matches no row.
  gint announced_first = -1;    // the first visible row last told of
};

}  // namespace
}  // namespace gm::gtk3

extern "C" {
struct GmListAcc {
  GtkWidgetAccessible parent;
  // A pointer, because GObject allocates the instance as zeroed memory and runs no C++
  // constructors: the init function makes the state and TableFinalize deletes it.
  gm::gtk3::AccState* state;
};
struct GmListAccClass {
  GtkWidgetAccessibleClass parent_class;
};
struct GmListCell {
  // The parent instance must be the first member: GObject's casts treat a pointer to the cell as a
  // pointer to its parent.
  AtkObject parent;
  GmListAcc* table;  // null once the table is gone
  gint row;          // -1: the column's header
  gint column;
  // Set in Drop and never cleared. From then on CellTable gives null for the cell, so its name,
  // text, extents and actions all come out empty.
  gboolean defunct;   // the row it stood for moved or went
  // Filled by NewCell and compared in Flush, so that a selected event goes out only where the
  // row's state differs from the one recorded here.
  gboolean selected;  // its row's selection as last told
};
struct GmListCellClass {
  AtkObjectClass parent_class;
};
// The type macros below need these names declared first, while the bodies stand at the end of the
// file because they refer to functions defined in between.
static void gm_list_acc_class_init(GmListAccClass* klass);
static void gm_list_acc_init(GmListAcc* self) { self->state = new gm::gtk3::AccState; }
static void gm_list_acc_table_init(AtkTableIface* iface);
static void gm_list_acc_selection_init(AtkSelectionIface* iface);
static void gm_list_acc_component_init(AtkComponentIface* iface);
static void gm_list_cell_class_init(GmListCellClass* klass);
// Nothing to do: the instance starts zeroed, with no table and not defunct, and NewCell fills in
// the rest.
static void gm_list_cell_init(GmListCell*) {}
static void gm_list_cell_text_init(AtkTextIface* iface);
static void gm_list_cell_action_init(AtkActionIface* iface);
static void gm_list_cell_component_init(AtkComponentIface* iface);
static void gm_list_cell_table_cell_init(AtkTableCellIface* iface);
}

G_DEFINE_TYPE_WITH_CODE(GmListAcc, gm_list_acc, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE, gm_list_acc_table_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, gm_list_acc_selection_init)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, gm_list_acc_component_init))
G_DEFINE_TYPE_WITH_CODE(GmListCell, gm_list_cell, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, gm_list_cell_text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, gm_list_cell_action_init)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, gm_list_cell_component_init)
                                    G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE_CELL, gm_list_cell_table_cell_init))

namespace gm::gtk3 {
namespace {

GmListAcc* AccOf(gpointer p) { return G_TYPE_CHECK_INSTANCE_CAST(p, gm_list_acc_get_type(), GmListAcc); }
GmListCell* CellOf(gpointer p) { return G_TYPE_CHECK_INSTANCE_CAST(p, gm_list_cell_get_type(), GmListCell); }

// Looked up anew on each call instead of being stored, since a client can hold the accessible for
// longer than the widget lives.
List* ListOf(GmListAcc* acc) {
  return acc ? List::Of(gtk_accessible_get_widget(GTK_ACCESSIBLE(acc))) : nullptr;
}
// The view; null when the widget is gone.
Table* TableOf(GmListAcc* acc) {
  // Three things must hold: the widget is there, its view has been made, and the view is attached.
  // Callers take null as an empty table, so each of them tests the result before using it.
  List* l = ListOf(acc);
  return l && l->Insides().table && l->Insides().table->Attached() ? l->Insides().table.get() : nullptr;
}
bool Focused(GmListAcc* acc) {
  List* l = ListOf(acc);
  return l && l->Insides().focused;
}
// The cell the keys are on: the focus row's first cell (with
// KeyboardSelection off the selected row is where the focus is), or the
// header cell the keys are in; (-2, -1) for none.
std::pair<gint, gint> FocusCell(const Table& t) {
  // The header wins over the rows: with the keys in header cell 2 the result is (-1, 2) even if a
  // row has the focus too. With focus row 5 and no header cell it is (5, 0), since a row is
  // followed by its first cell.
  const gint column = t.FocusColumn();
  if (column >= 0) return {-1, column};
  const gint row = t.FocusRow();
  return {row >= 0 ? row : -2, row >= 0 ? 0 : -1};
}

std::string Utf8(const std::u16string& s) {
  std::u16string fixed = s;
  for (char16_t& c : fixed)  // a lone surrogate reads as U+FFFD rather than losing the whole text
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  return ToUtf8(fixed);
}

// Surface pixels to the screen or the window, as ATK asks.
void Extents(GmListAcc* acc, const Rect& r, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) {
  List* l = ListOf(acc);
  // Without a widget the outputs are left as the caller set them.
  if (!l) return;
  gint ox = 0, oy = 0;
  GtkWidget* widget = l->Widget();
  // A widget that has no window yet keeps the origin 0, 0, so the result is then relative to the
  // widget itself.
  if (GdkWindow* win = gtk_widget_get_window(widget)) {
    if (type == ATK_XY_SCREEN) {
      gdk_window_get_origin(win, &ox, &oy);
    } else {
      GtkWidget* top = gtk_widget_get_toplevel(widget);
      gtk_widget_translate_coordinates(widget, top, 0, 0, &ox, &oy);
    }
  }
  // The origin is already in widget pixels while the rectangle is in surface pixels, so only the
  // rectangle is converted. Each output may be null when the caller has no use for it.
  if (x) *x = ox + ToWidget(*l, r.x);
  if (y) *y = oy + ToWidget(*l, r.y);
  if (w) *w = ToWidget(*l, r.width);
  if (h) *h = ToWidget(*l, r.height);
}

// Makes a cell without checking the indexes or looking for a kept one; RefCell does both first.
// The one reference of the new object goes to the caller.
AtkObject* NewCell(GmListAcc* acc, Table& t, gint row, gint column) {
  GmListCell* cell = CellOf(g_object_new(gm_list_cell_get_type(), nullptr));
  cell->table = acc;
  cell->row = row;
  cell->column = column;
  // The selection at birth counts as already told, so a new cell causes no selected event until
  // its row changes.
  cell->selected = row >= 0 && t.Selected(row);
  AtkObject* obj = ATK_OBJECT(cell);
  acc->state->live.insert(obj);
  // A masked column's cells get the password role, which tells a reader that the content is not to
  // be spoken as plain text.
  obj->role = row < 0 ? ATK_ROLE_TABLE_COLUMN_HEADER
                      : (t.ColumnMasked(column) ? ATK_ROLE_PASSWORD_TEXT : ATK_ROLE_TABLE_CELL);
  atk_object_set_parent(obj, ATK_OBJECT(acc));
  return obj;
}
// A new reference to the cell, made when not kept; null for no such cell.
AtkObject* RefCell(GmListAcc* acc, gint row, gint column) {
  Table* t = TableOf(acc);
  // Row -1 is let through for the headers. Clients may ask with stale indexes after rows went, and
  // those end here with null.
  if (!t || column < 0 || column >= t->ColumnCount() || row < -1 || row >= t->RowCount()) return nullptr;
  auto& cells = acc->state->cells;
  auto it = cells.find({row, column});
  if (it != cells.end()) return ATK_OBJECT(g_object_ref(it->second));
  AtkObject* cell = NewCell(acc, *t, row, column);
  // Kept while it shows; a cell of a row out of view lives as long as the client holds it.
  if (row < 0 || t->VisibleRows().Contains(row)) cells[{row, column}] = ATK_OBJECT(g_object_ref(cell));
  return cell;
}
// Looks without making and without a new reference. The events about cells use it, since a cell
// that was never made or is no longer kept has no one to be told.
AtkObject* Kept(GmListAcc* acc, gint row, gint column) {
  auto it = acc->state->cells.find({row, column});
  return it == acc->state->cells.end() ? nullptr : it->second;
}
// Kept cells that `drop` names: defunct (or no longer showing), and forgotten.
template <class Pred>
void Drop(GmListAcc* acc, Pred drop, AtkStateType tell, gboolean value) {
  // Erasing inside the loop works because erase returns the next entry, and the key is tested
  // before its entry goes.
  auto& cells = acc->state->cells;
  for (auto it = cells.begin(); it != cells.end();) {
    if (!drop(it->first)) {
      ++it;
      continue;
    }
    if (tell == ATK_STATE_DEFUNCT) {
      // Marked before the notification, so that a listener asking the cell for its state from
      // within the signal already finds it defunct.
      CellOf(it->second)->defunct = TRUE;
      // The reader's focus was on it: it is told of the new one, or it would fall back to the window.
      if (it->first == acc->state->active) {
        acc->state->active = {-2, -1};
        acc->state->active_dropped = true;
      }
    }
    atk_object_notify_state_change(it->second, tell, value);
    // Given back only after the event, since this may be the last reference and the signal needs a
    // living object.
    g_object_unref(it->second);
    it = cells.erase(it);
  }
}
void DropRowCells(GmListAcc* acc) {
  // All row cells go, not just those at the changed rows: an insertion or removal shifts the row
  // numbers below it, and a cell's row number is fixed when it is made. Header cells stay.
  Drop(acc, [](const std::pair<gint, gint>& k) { return k.first >= 0; }, ATK_STATE_DEFUNCT, TRUE);
}

void TextReplaced(GmListAcc* acc, Table& t, AtkObject* obj) {
  GmListCell* cell = CellOf(obj);
  // The object's name doubles as the record of the last text read or told, which gives the old
  // text here; the view itself holds only the new one.
  const std::string old_text = obj->name ? obj->name : "";
  const std::string new_text = Utf8(t.CellText(cell->row, cell->column));
  if (old_text == new_text) return;
  // ATK counts text in characters, not bytes. Changing "12" to "345" sends text-remove (0, 2,
  // "12") and then text-insert (0, 3, "345"); an empty side sends no event.
  const gint old_len = static_cast<gint>(g_utf8_strlen(old_text.c_str(), -1));
  const gint new_len = static_cast<gint>(g_utf8_strlen(new_text.c_str(), -1));
  if (old_len > 0) g_signal_emit_by_name(obj, "text-remove", 0, old_len, old_text.c_str());
  g_free(obj->name);
  obj->name = g_strdup(new_text.c_str());
  if (new_len > 0) g_signal_emit_by_name(obj, "text-insert", 0, new_len, new_text.c_str());
  (void)acc;
}

// Makes a cell the active descendant: a reader follows it and reads it
// (the whole row, for a row's cell).
void MakeActive(GmListAcc* acc, Table& t, std::pair<gint, gint> key, bool focus) {
  AccState& st = *acc->state;
  // The same cell is told again only when it goes from announced to focused. A focused cell is not
  // lowered to a merely announced one.
  if (key == st.active && (st.active_focus || !focus)) return;
  // Only a kept cell can be told that it lost the focus; one whose row scrolled away has left the
  // map already.
  if (AtkObject* was = Kept(acc, st.active.first, st.active.second))
    atk_object_notify_state_change(was, ATK_STATE_FOCUSED, FALSE);
  st.active = key;
  st.active_focus = focus;
  // The new key is recorded even if no cell can be made for it, so that later comparisons run
  // against the current position.
  if (key.first < -1 || t.ColumnCount() == 0) return;
  AtkObject* cell = RefCell(acc, key.first, key.second);
  if (!cell) return;
  // The focused state is told only while the widget itself has the keyboard focus and the cell is
  // the focus cell; the active descendant is told either way.
  if (Focused(acc) && focus) atk_object_notify_state_change(cell, ATK_STATE_FOCUSED, TRUE);
  g_signal_emit_by_name(acc, "active-descendant-changed", cell);
  // Gives back RefCell's reference. A cell in view lives on through the map's own reference.
  g_object_unref(cell);
}
void AnnounceFirst(GmListAcc* acc, Table& t) {
  // Rows brought into view are announced only to someone who is on the list: without the widget's
  // focus, or with no rows showing, nothing is said.
  if (!Focused(acc) || t.VisibleRows().count == 0) return;
  MakeActive(acc, t, {t.VisibleRows().first, 0}, false);
}
// The focus moved (or the selection, where it is the focus): tell of the cell that has it.
void FocusMoved(GmListAcc* acc, Table& t) {
  // Recorded here as well, so that a scroll caused by the focus move itself is not announced a
  // second time by ViewMoved.
  acc->state->announced_first = t.VisibleRows().first;
  const std::pair<gint, gint> key = FocusCell(t);
  if (key.first >= -1) MakeActive(acc, t, key, true);
  else AnnounceFirst(acc, t);
}
// The view moved by itself: without a focus row, the first row now shown
// becomes the active descendant, so that a reader reads the rows the view brought.
void ViewMoved(GmListAcc* acc, Table& t) {
  const gint first = t.VisibleRows().first;
  if (first == acc->state->announced_first) return;
  acc->state->announced_first = first;
  // With KeyboardSelection on, a focus cell stays the active descendant while the view scrolls.
  // With it off the view's first row is announced even when a row is selected.
  if (t.KeyboardSelection() && FocusCell(t).first >= -1) return;
  AnnounceFirst(acc, t);
}

// Row changes are told in the order they were queued. Column, visibility and selection changes are
// only noted in the loop and told once after it, however many there were.
void Flush(GmListAcc* acc, Table& t, std::vector<Change> changes, bool focus_moved) {
  // A bare focus move, the case of walking through rows that are already in view, needs none of
  // the work below.
  if (focus_moved && changes.empty()) {
    FocusMoved(acc, t);
    return;
  }
  bool selection = false, visible = false, model = false;
  for (const Change& c : changes) {
    switch (c.kind) {
      case ChangeKind::RowsInserted:
        // The cells go before the signal, so that a client reacting to it by asking for a cell
        // gets a new one under the new row numbers.
        DropRowCells(acc);
        g_signal_emit_by_name(acc, "row-inserted", c.row, c.count);
        break;
      case ChangeKind::RowsRemoved:
        DropRowCells(acc);
        g_signal_emit_by_name(acc, "row-deleted", c.row, c.count);
        break;
      case ChangeKind::RowsCleared:
        DropRowCells(acc);
        // Clearing is told as the deletion of rows 0 to count - 1; an already empty list sends no
        // deletion.
        if (c.count > 0) g_signal_emit_by_name(acc, "row-deleted", 0, c.count);
        break;
      case ChangeKind::RowsSorted:
        DropRowCells(acc);
        g_signal_emit_by_name(acc, "row-reordered");
        break;
      case ChangeKind::ColumnsChanged: model = true; break;
      case ChangeKind::TextChanged:
        // A negative column in the change stands for the whole row. Only kept cells are compared
        // and told; others read the view afresh when asked.
        for (gint col = 0; col < t.ColumnCount(); ++col)
          if (c.column < 0 || col == c.column)
            if (AtkObject* cell = Kept(acc, c.row, col)) TextReplaced(acc, t, cell);
        visible = true;
        break;
      case ChangeKind::SelectionChanged: selection = true; break;
      case ChangeKind::CheckChanged:
        // Check boxes belong to column 0, so only the first cells are told. A negative row stands
        // for all rows.
        for (auto& [key, cell] : acc->state->cells)
          if (key.first >= 0 && key.second == 0 && (c.row < 0 || key.first == c.row))
            atk_object_notify_state_change(cell, ATK_STATE_CHECKED, t.Checked(key.first));
        break;
      case ChangeKind::VisibleRangeChanged: visible = true; break;
    }
  }
  if (model) {
    // Header cells go too, unlike with row changes, because their column numbers may no longer
    // fit.
    Drop(acc, [](const std::pair<gint, gint>&) { return true; }, ATK_STATE_DEFUNCT, TRUE);
    g_signal_emit_by_name(acc, "model-changed");
  }
  if (visible) {
    const accessibility::RowRange shown = t.VisibleRows();
    // Cells that scrolled away are told they no longer show, but are not made defunct: a client
    // that still holds one can go on reading its row.
    Drop(acc, [&](const std::pair<gint, gint>& k) { return k.first >= 0 && !shown.Contains(k.first); },
         ATK_STATE_SHOWING, FALSE);
    g_signal_emit_by_name(acc, "visible-data-changed");
  }
  // The focus first: a reader handles the events in order and reads the
  // new focus when it gets there.
  if (selection || focus_moved || acc->state->active_dropped) {
    acc->state->active_dropped = false;
    FocusMoved(acc, t);
  } else if (visible) {
    ViewMoved(acc, t);
  }
  // A cell made by the focus step just above was born with the current selection, so this loop
  // finds no difference for it and sends nothing.
  if (selection) {
    // Only the first cell of each row whose selection changed, the cell a reader follows.
    for (auto& [key, cell] : acc->state->cells) {
      if (key.first < 0 || key.second != 0) continue;
      GmListCell* c = CellOf(cell);
      const gboolean now = t.Selected(key.first);
      if (now == c->selected) continue;
      c->selected = now;
      atk_object_notify_state_change(cell, ATK_STATE_SELECTED, now);
    }
    g_signal_emit_by_name(acc, "selection-changed");
  }
}

GmListAcc* MadeAccessible(GtkWidget* widget) {
  // Only an accessible GTK has made already: none is made to tell it news.
  AtkObject* acc = widget ? gtk_widget_get_accessible(widget) : nullptr;
  return acc && G_TYPE_CHECK_INSTANCE_TYPE(acc, gm_list_acc_get_type()) ? AccOf(acc) : nullptr;
}

void AddStates(AtkStateSet* set, std::initializer_list<AtkStateType> states) {
  for (AtkStateType s : states) atk_state_set_add_state(set, s);
}

// ---- the table ----

void TableInitialize(AtkObject* obj, gpointer data) {
  ATK_OBJECT_CLASS(gm_list_acc_parent_class)->initialize(obj, data);
  obj->role = ATK_ROLE_TABLE;
}
const gchar* TableName(AtkObject* obj) {
  // A name set on the accessible from outside takes precedence over the one in the control's
  // options.
  const gchar* own = ATK_OBJECT_CLASS(gm_list_acc_parent_class)->get_name(obj);
  if (own && *own) return own;
  List* l = ListOf(AccOf(obj));
  return l ? l->Options().accessible_name.c_str() : "List";
}
gint TableChildren(AtkObject* obj) {
  Table* t = TableOf(AccOf(obj));
  if (!t) return 0;
  // The header counts as one more row, so 3 rows of 4 columns give 16 children. The product is
  // taken in 64 bits: a billion rows of 3 columns would be 3,000,000,003, which is cut to the
  // largest gint.
  const gint64 n = (gint64{t->RowCount()} + 1) * t->ColumnCount();
  return static_cast<gint>(std::min<gint64>(n, G_MAXINT));
}
AtkObject* TableChild(AtkObject* obj, gint i) {
  Table* t = TableOf(AccOf(obj));
  const gint cols = t ? t->ColumnCount() : 0;
  if (cols == 0 || i < 0) return nullptr;
  // Undoes the numbering of CellIndex: with 4 columns child 13 is row 13 / 4 - 1 = 2, column 1,
  // and child 2 is row -1, the header of column 2. The test above keeps a table without columns
  // from dividing by zero.
  return RefCell(AccOf(obj), i / cols - 1, i % cols);
}
AtkStateSet* TableStates(AtkObject* obj) {
  AtkStateSet* set = ATK_OBJECT_CLASS(gm_list_acc_parent_class)->ref_state_set(obj);
  Table* t = TableOf(AccOf(obj));
  if (!t) return set;
  atk_state_set_add_state(set, ATK_STATE_MANAGES_DESCENDANTS);
  if (t->MultiSelect()) atk_state_set_add_state(set, ATK_STATE_MULTISELECTABLE);
  return set;
}
void TableFinalize(GObject* obj) {
  GmListAcc* acc = AccOf(obj);
  // Giving back a reference can finalize the cell, and CellFinalize then erases it from the live
  // set. The state must therefore exist until this loop is done.
  for (auto& [key, cell] : acc->state->cells) g_object_unref(cell);
  acc->state->cells.clear();
  // Any cell left over loses its way back, so CellTable finds no table and CellFinalize leaves the
  // deleted state alone.
  for (AtkObject* cell : acc->state->live) CellOf(cell)->table = nullptr;
  delete acc->state;
  acc->state = nullptr;
  G_OBJECT_CLASS(gm_list_acc_parent_class)->finalize(obj);
}

// Row -1 is refused here although RefCell would accept it: in the AtkTable view the header is not
// a row and is reached through its own function.
AtkObject* TableRefAt(AtkTable* tb, gint row, gint column) { return row >= 0 ? RefCell(AccOf(tb), row, column) : nullptr; }
gint TableIndexAt(AtkTable* tb, gint row, gint column) {
  Table* t = TableOf(AccOf(tb));
  if (!t) return -1;
  const gint cols = t->ColumnCount();
  if (row < 0 || row >= t->RowCount() || column < 0 || column >= cols) return -1;
  return static_cast<gint>(std::min<gint64>((gint64{row} + 1) * cols + column, G_MAXINT));
}
gint TableColumnAtIndex(AtkTable* tb, gint i) {
  Table* t = TableOf(AccOf(tb));
  const gint cols = t ? t->ColumnCount() : 0;
  return cols > 0 && i >= 0 ? i % cols : -1;
}
gint TableRowAtIndex(AtkTable* tb, gint i) {
  Table* t = TableOf(AccOf(tb));
  const gint cols = t ? t->ColumnCount() : 0;
  // Indexes below the column count are header cells and have no row, so the answer is -1, while
  // the column function above still names their column.
  return cols > 0 && i >= cols ? i / cols - 1 : -1;
}
gint TableRows(AtkTable* tb) {
  Table* t = TableOf(AccOf(tb));
  return t ? t->RowCount() : 0;
}
gint TableColumns(AtkTable* tb) {
  Table* t = TableOf(AccOf(tb));
  return t ? t->ColumnCount() : 0;
}
const gchar* TableColumnDescription(AtkTable* tb, gint column) {
  GmListAcc* acc = AccOf(tb);
  Table* t = TableOf(acc);
  if (!t || column < 0 || column >= t->ColumnCount()) return nullptr;
  auto& names = acc->state->column_names;
  if (names.size() <= static_cast<std::size_t>(column)) names.resize(static_cast<std::size_t>(column) + 1);
  // Read again on each call, so a renamed column is seen. The pointer returned is good only until
  // a later call rewrites or enlarges the list, so the caller must copy the text.
  names[column] = Utf8(t->ColumnName(column));
  return names[column].c_str();
}
AtkObject* TableColumnHeader(AtkTable* tb, gint column) {
  // Header cells are kept, so the reference ATK does not take stays valid.
  AtkObject* cell = RefCell(AccOf(tb), -1, column);
  if (cell) g_object_unref(cell);
  return cell;
}
gint TableSelectedRows(AtkTable* tb, gint** selected) {
  Table* t = TableOf(AccOf(tb));
  const gint n = t ? t->SelectedCount() : 0;
  // With no place for the rows the call serves as a plain count. Otherwise the caller owns the
  // array and frees it with g_free.
  if (!selected) return n;
  *selected = n > 0 ? g_new(gint, n) : nullptr;
  gint k = 0;
  for (; k < n; ++k) {
    const gint row = t->SelectedRow(k);
    // Stops if the view runs out of selected rows early; the return value counts the entries
    // really written.
    if (row < 0) break;
    (*selected)[k] = row;
  }
  return k;
}
gboolean TableIsRowSelected(AtkTable* tb, gint row) {
  Table* t = TableOf(AccOf(tb));
  return t && t->Selected(row);
}
// Selection goes by whole rows, so the column makes no difference.
gboolean TableIsSelected(AtkTable* tb, gint row, gint) { return TableIsRowSelected(tb, row); }
gboolean TableAddRowSelection(AtkTable* tb, gint row) {
  Table* t = TableOf(AccOf(tb));
  return t && t->SelectRow(row);
}
gboolean TableRemoveRowSelection(AtkTable* tb, gint row) {
  Table* t = TableOf(AccOf(tb));
  return t && t->DeselectRow(row);
}

// The index here is that of a child, so any cell of a row selects it: with 4 columns, children 12
// to 15 all mean row 2.
gboolean SelAdd(AtkSelection* s, gint i) { return TableAddRowSelection(ATK_TABLE(s), TableRowAtIndex(ATK_TABLE(s), i)); }
gboolean SelRemove(AtkSelection* s, gint i) {
  Table* t = TableOf(AccOf(s));
  // Here, and in SelRef, ATK's index counts the selected items, not the children: 0 is the first
  // selected row, wherever it stands.
  return t && t->DeselectRow(t->SelectedRow(i));
}
gboolean SelClear(AtkSelection* s) {
  Table* t = TableOf(AccOf(s));
  if (!t || !t->MultiSelect()) return FALSE;
  // Takes the first selected row until none is left, as the list of selected rows shortens with
  // each one. A refusal ends the call, since the same row would otherwise come up forever.
  for (gint row; (row = t->SelectedRow(0)) >= 0;)
    if (!t->DeselectRow(row)) return FALSE;
  return TRUE;
}
AtkObject* SelRef(AtkSelection* s, gint i) {
  Table* t = TableOf(AccOf(s));
  const gint row = t ? t->SelectedRow(i) : -1;
  return row >= 0 ? RefCell(AccOf(s), row, 0) : nullptr;
}
gint SelCount(AtkSelection* s) {
  Table* t = TableOf(AccOf(s));
  return t ? t->SelectedCount() : 0;
}
gboolean SelIsSelected(AtkSelection* s, gint i) { return TableIsRowSelected(ATK_TABLE(s), TableRowAtIndex(ATK_TABLE(s), i)); }



AtkObject* TableAtPoint(AtkComponent* c, gint x, gint y, AtkCoordType type) {
  GmListAcc* acc = AccOf(c);
  List* l = ListOf(acc);
  Table* t = TableOf(acc);
  if (!l || !t) return nullptr;
  gint ox = 0, oy = 0;
  // An empty rectangle asks only for the widget's origin in the caller's coordinates.
  Extents(acc, Rect{}, &ox, &oy, nullptr, nullptr, type);
  const int s = l->ScaleFactor();
  std::int32_t row = -1, col = -1;
  // From widget pixels to surface pixels: with the origin at (100, 50) and a scale of 2, the point
  // (130, 70) becomes (60, 40).
  if (!t->CellAt((x - ox) * s, (y - oy) * s, &row, &col)) return nullptr;
  return RefCell(acc, row, col);
}

// ---- cells ----

Table* CellTable(GmListCell* cell) {
  // The gate for what a cell reads from the view: a null result means that the table is gone, the
  // cell is defunct, or its row or column is past the end. Header cells pass, as -1 is below any
  // row count.
  if (!cell->table || cell->defunct) return nullptr;
  Table* t = TableOf(cell->table);
  if (!t || cell->row >= t->RowCount() || cell->column >= t->ColumnCount()) return nullptr;
  return t;
}
std::string CellString(GmListCell* cell) {
  Table* t = CellTable(cell);
  if (!t) return {};
  return Utf8(cell->row < 0 ? t->ColumnName(cell->column) : t->CellText(cell->row, cell->column));
}
const gchar* CellName(AtkObject* obj) {
  GmListCell* cell = CellOf(obj);
  const std::string s = CellString(cell);
  // The name is renewed on each call and owned by the object, which keeps the returned pointer
  // valid until the next one. TextReplaced relies on it holding the full text, even where an empty
  // name is returned below.
  g_free(obj->name);
  obj->name = g_strdup(s.c_str());
  // A row's first cell with a check box is read as a check box: a name
  // would be read as its label and then again as its text.
  Table* t = CellTable(cell);
  if (t && cell->row >= 0 && cell->column == 0 && t->HasCheckBoxes()) return "";
  return obj->name;
}
AtkObject* CellParent(AtkObject* obj) {
  GmListCell* cell = CellOf(obj);
  return cell->table ? ATK_OBJECT(cell->table) : nullptr;
}
gint CellIndex(AtkObject* obj) {
  GmListCell* cell = CellOf(obj);
  Table* t = CellTable(cell);
  if (!t) return -1;
  // Header cells come first: with 4 columns the header of column 1 is child 1, and row 2, column 1
  // is (2 + 1) * 4 + 1 = 13.
  return static_cast<gint>(std::min<gint64>((gint64{cell->row} + 1) * t->ColumnCount() + cell->column, G_MAXINT));
}
Rect CellRect(GmListCell* cell) {
  Table* t = CellTable(cell);
  if (!t) return {};
  return cell->row < 0 ? t->HeaderBounds(cell->column) : t->CellBounds(cell->row, cell->column);
}
AtkStateSet* CellStates(AtkObject* obj) {
  AtkStateSet* set = ATK_OBJECT_CLASS(gm_list_cell_parent_class)->ref_state_set(obj);
  GmListCell* cell = CellOf(obj);
  Table* t = CellTable(cell);
  // A cell without a table behind it reports defunct and none of the states that would need the
  // view.
  if (!t) return AddStates(set, {ATK_STATE_DEFUNCT}), set;
  AddStates(set, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_TRANSIENT});
  // Showing is judged by the rectangle, which is empty for a cell out of view, and focused needs
  // both the widget's focus and this very cell.
  atk_cells::AddStates(set, *t, cell->row, cell->column, !CellRect(cell).Empty(),
                       Focused(cell->table) && FocusCell(*t) == std::pair<gint, gint>{cell->row, cell->column});
  return set;
}
void CellFinalize(GObject* obj) {
  GmListCell* cell = CellOf(obj);
  // The set holds plain pointers, so a cell must leave it before its memory goes.
  if (cell->table && cell->table->state) cell->table->state->live.erase(ATK_OBJECT(cell));
  G_OBJECT_CLASS(gm_list_cell_parent_class)->finalize(obj);
}

gchar* CellText(AtkText* tx, gint start, gint end) { return atk_cells::Slice(CellString(CellOf(tx)), start, end); }
gint CellCharacterCount(AtkText* tx) { return atk_cells::CharacterCount(CellString(CellOf(tx))); }
gunichar CellCharacterAt(AtkText* tx, gint offset) { return atk_cells::CharacterAt(CellString(CellOf(tx)), offset); }
gint CellCaret(AtkText*) { return -1; }
// A cell is one line; its words and characters as the granularity asks.
gchar* CellStringAt(AtkText* tx, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  const std::string s = CellString(CellOf(tx));
  const gint n = atk_cells::CharacterCount(s);
  gint a = 0, z = n;
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
    // An offset outside the text is brought to its nearest end; at the end itself the range is
    // empty.
    a = std::clamp<gint>(offset, 0, n);
    z = std::min<gint>(a + 1, n);
  } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
    std::vector<gunichar> cs;
    for (const gchar* p = s.c_str(); *p; p = g_utf8_next_char(p)) cs.push_back(g_utf8_get_char(p));
    // Walks back to the start of the word, then forward to its end. In "red green" offset 5 gives
    // 4 to 9, "green", and offset 3, the space, gives 0 to 3, "red".
    a = std::clamp<gint>(offset, 0, n);
    while (a > 0 && !g_unichar_isspace(cs[a - 1])) --a;
    z = a;
    while (z < n && !g_unichar_isspace(cs[z])) ++z;
  }
  if (start) *start = a;
  if (end) *end = z;
  return atk_cells::Slice(s, a, z);
}
gchar* CellTextAt(AtkText* tx, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  // Serves ATK's older boundary calls through the newer one. Both word boundaries give the bare
  // word without the space around it, and sentences and lines give the whole text.
  const AtkTextGranularity g = boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
                               : (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END)
                                   ? ATK_TEXT_GRANULARITY_WORD
                                   : ATK_TEXT_GRANULARITY_LINE;
  return CellStringAt(tx, offset, g, start, end);
}
void CellCharacterExtents(AtkText* tx, gint, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) {
  GmListCell* cell = CellOf(tx);
  // Characters are not measured one by one: whatever the offset, the answer is the rectangle of
  // the whole cell.
  if (cell->table) Extents(cell->table, CellRect(cell), x, y, w, h, type);
}

// "click" selects the row (or presses the header), "toggle" its check box.
gint CellActions(AtkAction* a) {
  GmListCell* cell = CellOf(a);
  Table* t = CellTable(cell);
  // Zero actions for a cell that is gone makes the three functions below refuse each index,
  // without a test of their own.
  if (!t) return 0;
  return cell->row >= 0 && cell->column == 0 && t->HasCheckBoxes() ? 2 : 1;
}
const gchar* CellActionName(AtkAction* a, gint i) {
  if (i < 0 || i >= CellActions(a)) return nullptr;
  return i == 0 ? "click" : "toggle";
}
const gchar* CellActionDescription(AtkAction* a, gint i) {
  if (i < 0 || i >= CellActions(a)) return nullptr;
  if (CellOf(a)->row < 0) return "Presses the column's header";
  return i == 0 ? "Selects the row" : "Checks or unchecks the row";
}
gboolean CellDoAction(AtkAction* a, gint i) {
  GmListCell* cell = CellOf(a);
  if (i < 0 || i >= CellActions(a)) return FALSE;
  // The pointer cannot be null here: CellActions returned more than zero, which it does only when
  // CellTable finds the view.
  Table& t = *CellTable(cell);
  if (cell->row < 0) return t.PressHeader(cell->column);
  return i == 0 ? t.SelectRow(cell->row) : t.ToggleCheck(cell->row);
}
void CellExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) {
  GmListCell* cell = CellOf(c);
  if (cell->table) Extents(cell->table, CellRect(cell), x, y, w, h, type);
}
gboolean CellGrabFocus(AtkComponent* c) {
  GmListCell* cell = CellOf(c);
  Table* t = CellTable(cell);
  // Focus goes to a row by selecting it; a header cell declines.
  return t && cell->row >= 0 && t->SelectRow(cell->row);
}

// AtkTableCell: where a row's cell is, in one question, and its header.
gboolean CellPosition(AtkTableCell* c, gint* row, gint* column) {
  GmListCell* cell = CellOf(c);
  if (!CellTable(cell) || cell->row < 0) return FALSE;
  if (row) *row = cell->row;
  if (column) *column = cell->column;
  return TRUE;
}
gboolean CellRowColumnSpan(AtkTableCell* c, gint* row, gint* column, gint* row_span, gint* column_span) {
  const gboolean ok = CellPosition(c, row, column);
  if (!ok) {
    // ATK's combined question wants -1 for an unknown position, while CellPosition alone leaves
    // the outputs untouched when it fails.
    if (row) *row = -1;
    if (column) *column = -1;
  }
  if (row_span) *row_span = 1;
  if (column_span) *column_span = 1;
  return ok;
}
gint CellSpan(AtkTableCell*) { return 1; }
GPtrArray* CellColumnHeaders(AtkTableCell* c) {
  GmListCell* cell = CellOf(c);
  GPtrArray* headers = g_ptr_array_new_with_free_func(g_object_unref);
  Table* t = CellTable(cell);
  if (t && cell->row >= 0 && t->HeaderShown())
    if (AtkObject* header = RefCell(cell->table, -1, cell->column)) g_ptr_array_add(headers, header);
  return headers;
}
GPtrArray* CellRowHeaders(AtkTableCell*) { return g_ptr_array_new_with_free_func(g_object_unref); }
AtkObject* CellOwner(AtkTableCell* c) {
  GmListCell* cell = CellOf(c);
  // The caller gets a reference of its own here, whereas CellParent hands out a borrowed pointer,
  // as ATK asks of each.
  return cell->table ? ATK_OBJECT(g_object_ref(cell->table)) : nullptr;
}

}  // namespace

GType ListAccessibleType() { return gm_list_acc_get_type(); }

void FlushAccessible(GtkWidget* widget) {
  List* l = List::Of(widget);
  if (!l) return;
  std::vector<Change> changes;
  // Takes the queue whole before any signal goes out, so that changes made by a listener wait for
  // the next flush. It is emptied even if there is no view to tell, or it would grow without end.
  changes.swap(l->Insides().pending);
  const bool focus_moved = l->Insides().focus_moved;
  l->Insides().focus_moved = false;
  GmListAcc* acc = MadeAccessible(widget);
  Table* t = acc ? TableOf(acc) : nullptr;
  if (t && (!changes.empty() || focus_moved)) Flush(acc, *t, std::move(changes), focus_moved);
}

void AccessibleFocus(GtkWidget* widget, bool focused) {
  List* l = List::Of(widget);
  if (!l) return;
  // Must come before FocusMoved, which reads this flag to decide whether the focused state is
  // told.
  l->Insides().focused = focused;
  GmListAcc* acc = MadeAccessible(widget);
  Table* t = acc ? TableOf(acc) : nullptr;
  if (!t) return;
  // Forgets the last active cell, so that coming back to the list announces the focus cell again
  // even if it is the same one.
  acc->state->active = {-2, -1};
  if (focused) FocusMoved(acc, *t);
}

}  // namespace gm::gtk3

extern "C" {
static void gm_list_acc_class_init(GmListAccClass* klass) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  k->initialize = gm::gtk3::TableInitialize;
  k->get_name = gm::gtk3::TableName;
  k->get_n_children = gm::gtk3::TableChildren;
  k->ref_child = gm::gtk3::TableChild;
  k->ref_state_set = gm::gtk3::TableStates;
  G_OBJECT_CLASS(klass)->finalize = gm::gtk3::TableFinalize;
}
// The slots for selecting columns, the caption and the summary are left alone: rows are the only
// thing that can be selected.
static void gm_list_acc_table_init(AtkTableIface* iface) {
  using namespace gm::gtk3;
  iface->ref_at = TableRefAt;
  iface->get_index_at = TableIndexAt;
  iface->get_column_at_index = TableColumnAtIndex;
  iface->get_row_at_index = TableRowAtIndex;
  iface->get_n_rows = TableRows;
  iface->get_n_columns = TableColumns;
  iface->get_column_description = TableColumnDescription;
  iface->get_column_header = TableColumnHeader;
  iface->get_selected_rows = TableSelectedRows;
  iface->is_row_selected = TableIsRowSelected;
  iface->is_selected = TableIsSelected;
  iface->add_row_selection = TableAddRowSelection;
  iface->remove_row_selection = TableRemoveRowSelection;
}
// The slot for selecting everything stays empty, and ATK then answers such a request with FALSE.
static void gm_list_acc_selection_init(AtkSelectionIface* iface) {
  using namespace gm::gtk3;
  iface->add_selection = SelAdd;
  iface->remove_selection = SelRemove;
  iface->clear_selection = SelClear;
  iface->ref_selection = SelRef;
  iface->get_selection_count = SelCount;
  iface->is_child_selected = SelIsSelected;
}
// The widget's own extents stay GtkWidgetAccessible's (copied into this vtable).
static void gm_list_acc_component_init(AtkComponentIface* iface) {
  iface->ref_accessible_at_point = gm::gtk3::TableAtPoint;
}
static void gm_list_cell_class_init(GmListCellClass* klass) {
  using namespace gm::gtk3;
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  k->get_name = CellName;
  k->get_parent = CellParent;
  k->get_index_in_parent = CellIndex;
  k->ref_state_set = CellStates;
  G_OBJECT_CLASS(klass)->finalize = CellFinalize;
}
// The slots for text selections and for moving the caret stay empty, so clients can read a cell's
// text but not select in it.
static void gm_list_cell_text_init(AtkTextIface* iface) {
  using namespace gm::gtk3;
  iface->get_text = CellText;
  iface->get_character_count = CellCharacterCount;
  iface->get_character_at_offset = CellCharacterAt;
  iface->get_caret_offset = CellCaret;
  iface->get_text_at_offset = CellTextAt;
  iface->get_string_at_offset = CellStringAt;
  iface->get_character_extents = CellCharacterExtents;
}
static void gm_list_cell_action_init(AtkActionIface* iface) {
  using namespace gm::gtk3;
  iface->get_n_actions = CellActions;
  iface->get_name = CellActionName;
  iface->get_description = CellActionDescription;
  iface->do_action = CellDoAction;
}
static void gm_list_cell_component_init(AtkComponentIface* iface) {
  iface->get_extents = gm::gtk3::CellExtents;
  iface->grab_focus = gm::gtk3::CellGrabFocus;
}
static void gm_list_cell_table_cell_init(AtkTableCellIface* iface) {
  using namespace gm::gtk3;
  iface->get_position = CellPosition;
  iface->get_row_column_span = CellRowColumnSpan;
  iface->get_column_span = CellSpan;
  iface->get_row_span = CellSpan;
  iface->get_column_header_cells = CellColumnHeaders;
  iface->get_row_header_cells = CellRowHeaders;
  iface->get_table = CellOwner;
}
}
