// The AT-SPI bridge over ATK, with no toolkit: our own AtkObject classes
// answer ATK's questions from the accessibility view, and ATK's AT-SPI
// bridge (atk-bridge-2.0) puts them on the bus.
//
//   root      AtkUtil's get_root and toolkit name hooks, as toolkit-less
//             programs set them, then atk_bridge_adaptor_init
//   objects   application -> frame (the window; AtkWindow, AtkComponent)
//             -> table (AtkTable, AtkSelection, AtkComponent; manages its
//             descendants) -> cells (AtkText, AtkAction, AtkComponent),
//             made on request and kept while their rows show; the header
//             cells are the table's first children, as in the big
//             toolkits' tree views, then row by row
//   keys      AtkUtil's key-event listener hooks, as a toolkit keeps them:
//             the AT-SPI bridge's listener asks the reader, which may take
//             the key (Key); the host hands every key over first
//   changes   the view's listener queues them; Pump sends the events after
//             serving the bus, so no event is sent from inside a change
//   the loop  Pump runs GLib's default context without blocking; a watch
//             thread polls the context's descriptors while the UI waits
//             and calls `wake` when one is ready
#include "gridmantle/atspi_bridge.h"

#include <gridmantle/accessibility.h>

#ifndef GM_HAVE_ATSPI

namespace gm::sdl2 {
struct AtspiBridge::Impl {};
bool AtspiBridge::Available() { return false; }
std::unique_ptr<AtspiBridge> AtspiBridge::Start(accessibility::Table&, const AtspiOptions&, std::string* error) {
  if (error)
    *error = "this build has no AT-SPI bridge (install libatk1.0-dev and libatk-bridge2.0-dev, then build again)";
  return nullptr;
}
AtspiBridge::AtspiBridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AtspiBridge::~AtspiBridge() = default;
void AtspiBridge::Pump() {}
int AtspiBridge::WaitLimit() const { return -1; }
void AtspiBridge::SetFocused(bool) {}
bool AtspiBridge::Key(const AtspiKey&) { return false; }
void AtspiBridge::SetWindowTitle(const std::string&) {}
}  // namespace gm::sdl2

#else

#include <atk-bridge.h>
#include <atk/atk.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "atk_cells.h"

namespace gm::sdl2 {

using accessibility::Change;
using accessibility::ChangeKind;
using accessibility::Rect;
using accessibility::Table;

namespace {

std::string Utf8(const std::u16string& s) {
  if (s.empty()) return {};
  gchar* u = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(s.data()), static_cast<glong>(s.size()), nullptr,
                             nullptr, nullptr);
  if (!u) {
    // A lone surrogate: read it as U+FFFD rather than lose the whole text.
    std::u16string fixed = s;
    for (char16_t& c : fixed)
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    u = g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(fixed.data()), static_cast<glong>(fixed.size()), nullptr,
                        nullptr, nullptr);
  }
  std::string out = u ? u : "";
  g_free(u);
  return out;
}

}  // namespace


// ---- the GObject classes -----------------------------------------------------------

extern "C" {

struct GmAccApp {
  AtkObject parent;
  AtspiBridge::Impl* bridge;
};
struct GmAccAppClass {
  AtkObjectClass parent_class;
};
struct GmAccFrame {
  AtkObject parent;
  AtspiBridge::Impl* bridge;
};
struct GmAccFrameClass {
  AtkObjectClass parent_class;
};
struct GmAccTable {
  AtkObject parent;
  AtspiBridge::Impl* bridge;
};
struct GmAccTableClass {
  AtkObjectClass parent_class;
};
struct GmAccCell {
  AtkObject parent;
  AtspiBridge::Impl* bridge;  // null once the bridge is gone
  gint row;                   // -1: the column's header
  gint column;
  gboolean defunct;           // the row it stood for moved or went
  gboolean selected;          // its row's selection as last told
  gboolean showing;           // whether it shows, as last told
};
struct GmAccCellClass {
  AtkObjectClass parent_class;
};

}  // extern "C"

GType gm_acc_app_get_type();
GType gm_acc_frame_get_type();
GType gm_acc_table_get_type();
GType gm_acc_cell_get_type();

struct AtspiBridge::Impl final : accessibility::Listener {
  Table& table;
  AtspiOptions options;
  bool focused = false;
  GmAccApp* app = nullptr;
  GmAccFrame* frame = nullptr;
  GmAccTable* tbl = nullptr;
  // Cells made for clients, by (row, column); a reference each. Only rows
  // that show (and the header) are kept past a change of the visible rows.
  std::map<std::pair<gint, gint>, GmAccCell*> cells;
  std::set<GmAccCell*> live;  // every cell not yet finalised, kept or not
  std::vector<std::string> column_names;  // storage for get_column_description
  std::vector<Change> pending;
  // The table's active descendant, (row, column), row -1 for a header
  // cell; (-2, -1) for none. The focus cell, or with KeyboardSelection off
  // the first visible row after the view moved.
  std::pair<gint, gint> active{-2, -1};
  bool active_focus = false;  // it is the focus cell, not a row the view brought
  bool focus_moved = false;    // the view told of a move of the focus
  gint announced_first = -1;   // the first visible row last told of

  // The watch thread.
  std::thread watcher;
  std::mutex mu;
  std::condition_variable cv;
  std::vector<GPollFD> watch_fds;
  gint watch_timeout = -1;
  bool armed = false, stopping = false;
  int cancel_pipe[2] = {-1, -1};

  Impl(Table& t, AtspiOptions o) : table(t), options(std::move(o)) {}

  // Queued for Pump; runs of inserts or removals (a file loaded) become one.
  void TableChanged(const Change& c) override {
    if (!pending.empty()) {
      Change& last = pending.back();
      if (c.kind == ChangeKind::RowsInserted && last.kind == c.kind && c.row == last.row + last.count) {
        last.count += c.count;
        return;
      }
      if (c.kind == ChangeKind::RowsRemoved && last.kind == c.kind && c.row == last.row) {
        last.count += c.count;
        return;
      }
      if ((c.kind == ChangeKind::VisibleRangeChanged || c.kind == ChangeKind::SelectionChanged ||
           c.kind == ChangeKind::ColumnsChanged) && last.kind == c.kind) {
        last = c;
        return;
      }
    }
    pending.push_back(c);
  }
  void FocusChanged(std::int32_t, std::int32_t) override { focus_moved = true; }

  // ---- geometry ----
  void WindowGeometry(int* x, int* y, int* w, int* h) const {
    *x = *y = 0;
    const Rect b = table.Bounds();
    *w = b.width;
    *h = b.height;
    if (options.window_geometry) options.window_geometry(x, y, w, h);
  }
  void Extents(const Rect& r, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) const {
    int wx = 0, wy = 0, ww = 0, wh = 0;
    if (type == ATK_XY_SCREEN) WindowGeometry(&wx, &wy, &ww, &wh);
    if (x) *x = r.x + wx;
    if (y) *y = r.y + wy;
    if (w) *w = r.width;
    if (h) *h = r.height;
  }

  // ---- cells ----
  GmAccCell* NewCell(gint row, gint column) {
    GmAccCell* cell = static_cast<GmAccCell*>(g_object_new(gm_acc_cell_get_type(), nullptr));
    cell->bridge = this;
    cell->row = row;
    cell->column = column;
    cell->selected = row >= 0 && table.Selected(row);
    cell->showing = Shows(row, column);
    live.insert(cell);
    AtkObject* obj = ATK_OBJECT(cell);
    obj->role = row < 0 ? ATK_ROLE_TABLE_COLUMN_HEADER
                        : (table.ColumnMasked(column) ? ATK_ROLE_PASSWORD_TEXT : ATK_ROLE_TABLE_CELL);
    atk_object_set_parent(obj, ATK_OBJECT(tbl));
    return cell;
  }
  // A new reference to the cell, made when not kept; null for no such cell.
  AtkObject* RefCell(gint row, gint column) {
    if (column < 0 || column >= table.ColumnCount() || row < -1 || row >= table.RowCount()) return nullptr;
    auto it = cells.find({row, column});
    GmAccCell* cell;
    if (it != cells.end()) {
      cell = it->second;
    } else {
      cell = NewCell(row, column);
      // Kept while it shows; a cell of a row out of view lives as long as the client holds it.
      if (row < 0 || table.VisibleRows().Contains(row)) cells[{row, column}] = static_cast<GmAccCell*>(g_object_ref(cell));
      return ATK_OBJECT(cell);
    }
    return ATK_OBJECT(g_object_ref(cell));
  }
  GmAccCell* Kept(gint row, gint column) {
    auto it = cells.find({row, column});
    return it == cells.end() ? nullptr : it->second;
  }
  // The reader's focus was on a cell now defunct (the rows were sorted,
  // the columns changed): it is told of the new one, or it would fall back
  // to the window.
  void ActiveDropped() {
    active = {-2, -1};
    focus_moved = true;
  }
  // Every kept row cell stood for a row that moved: defunct, and forgotten.
  void DropRowCells() {
    for (auto it = cells.begin(); it != cells.end();) {
      if (it->first.first < 0) {
        ++it;
        continue;
      }
      GmAccCell* cell = it->second;
      if (it->first == active) ActiveDropped();
      cell->defunct = TRUE;
      atk_object_notify_state_change(ATK_OBJECT(cell), ATK_STATE_DEFUNCT, TRUE);
      g_object_unref(cell);
      it = cells.erase(it);
    }
  }
  void DropHeaderCells() {
    for (auto it = cells.begin(); it != cells.end();) {
      if (it->first.first >= 0) {
        ++it;
        continue;
      }
      if (it->first == active) ActiveDropped();
      it->second->defunct = TRUE;
      atk_object_notify_state_change(ATK_OBJECT(it->second), ATK_STATE_DEFUNCT, TRUE);
      g_object_unref(it->second);
      it = cells.erase(it);
    }
  }
  bool Shows(gint row, gint column) const {
    return !(row < 0 ? table.HeaderBounds(column) : table.CellBounds(row, column)).Empty();
  }
  // Rows that scrolled away: their cells are no longer kept. Kept cells
  // that came into view or went out of it sideways say so.
  void ForgetHiddenCells() {
    const accessibility::RowRange visible = table.VisibleRows();
    for (auto it = cells.begin(); it != cells.end();) {
      if (it->first.first >= 0 && !visible.Contains(it->first.first)) {
        atk_object_notify_state_change(ATK_OBJECT(it->second), ATK_STATE_SHOWING, FALSE);
        g_object_unref(it->second);
        it = cells.erase(it);
        continue;
      }
      GmAccCell* cell = it->second;
      const gboolean now = Shows(it->first.first, it->first.second);
      if (now != cell->showing) {
        cell->showing = now;
        atk_object_notify_state_change(ATK_OBJECT(cell), ATK_STATE_VISIBLE, now);
        atk_object_notify_state_change(ATK_OBJECT(cell), ATK_STATE_SHOWING, now);
      }
      ++it;
    }
  }

  // ---- events ----
  void Flush() {
    if (focus_moved && pending.empty()) {
      focus_moved = false;
      FocusMoved();
    }
    if (pending.empty()) return;
    std::vector<Change> changes;
    changes.swap(pending);
    bool selection = false, visible = false, model = false;
    for (const Change& c : changes) {
      switch (c.kind) {
        case ChangeKind::RowsInserted:
          DropRowCells();
          g_signal_emit_by_name(tbl, "row-inserted", c.row, c.count);
          break;
        case ChangeKind::RowsRemoved:
          DropRowCells();
          g_signal_emit_by_name(tbl, "row-deleted", c.row, c.count);
          break;
        case ChangeKind::RowsCleared:
          DropRowCells();
          if (c.count > 0) g_signal_emit_by_name(tbl, "row-deleted", 0, c.count);
          break;
        case ChangeKind::RowsSorted:
          DropRowCells();
          g_signal_emit_by_name(tbl, "row-reordered");
          break;
        case ChangeKind::ColumnsChanged:
          model = true;
          break;
        case ChangeKind::TextChanged:
          for (gint col = 0; col < table.ColumnCount(); ++col) {
            if (c.column >= 0 && col != c.column) continue;
            if (GmAccCell* cell = Kept(c.row, col)) TextReplaced(cell);
          }
          visible = true;
          break;
        case ChangeKind::SelectionChanged:
          selection = true;
          break;
        case ChangeKind::CheckChanged:
          for (auto& [key, cell] : cells) {
            if (key.first < 0 || key.second != 0 || (c.row >= 0 && key.first != c.row)) continue;
            atk_object_notify_state_change(ATK_OBJECT(cell), ATK_STATE_CHECKED, table.Checked(key.first));
          }
          break;
        case ChangeKind::VisibleRangeChanged:
          visible = true;
          break;
      }
    }
    if (model) {
      DropRowCells();
      DropHeaderCells();
      g_signal_emit_by_name(tbl, "model-changed");
    }
    if (visible) {
      ForgetHiddenCells();
      g_signal_emit_by_name(tbl, "visible-data-changed");
    }
    // The focus first: a reader handles the events in order and reads the
    // new focus when it gets there (the states it reads are current by then).
    if (selection || focus_moved) {
      focus_moved = false;
      FocusMoved();
    } else if (visible) {
      ViewMoved();
    }
    if (selection) {
      // Only the cells whose row's selection changed: a reader handles
      // every event, one after another, and each costs it a millisecond
      // or more. Clients keep cells' states, kept true by these events.
      for (auto& [key, cell] : cells) {
        if (key.first < 0) continue;
        const gboolean now = table.Selected(key.first);
        if (now == cell->selected) continue;
        cell->selected = now;
        atk_object_notify_state_change(ATK_OBJECT(cell), ATK_STATE_SELECTED, now);
      }
      g_signal_emit_by_name(tbl, "selection-changed");
    }
  }
  // A kept cell's text was replaced: the text a client last read (its name)
  // removed, the new one inserted.
  void TextReplaced(GmAccCell* cell) {
    AtkObject* obj = ATK_OBJECT(cell);
    const std::string old_text = obj->name ? obj->name : "";
    const std::string new_text = Utf8(table.CellText(cell->row, cell->column));
    if (old_text == new_text) return;
    const gint old_len = static_cast<gint>(g_utf8_strlen(old_text.c_str(), -1));
    const gint new_len = static_cast<gint>(g_utf8_strlen(new_text.c_str(), -1));
    if (old_len > 0) g_signal_emit_by_name(cell, "text-remove", 0, old_len, old_text.c_str());
    g_free(obj->name);
    obj->name = g_strdup(new_text.c_str());
    if (new_len > 0) g_signal_emit_by_name(cell, "text-insert", 0, new_len, new_text.c_str());
    g_object_notify(G_OBJECT(cell), "accessible-name");
  }
  // The cell the keys are on: the focus row's first cell (with
  // KeyboardSelection off the selected row is where the focus is), or the
  // header cell the keys are in.
  std::pair<gint, gint> FocusCell() const {
    const gint column = table.FocusColumn();
    if (column >= 0) return {-1, column};
    const gint row = table.FocusRow();
    return {row >= 0 ? row : -2, row >= 0 ? 0 : -1};
  }
  // Makes a cell the active descendant: a reader follows it and reads it
  // (the whole row, for a row's cell). The focus reaching the row last told
  // of by the view's move is told again: it is news to the reader now. A
  // cell's focused state is told when it truly changes (a row the view
  // brought never has it).
  void MakeActive(std::pair<gint, gint> key, bool focus) {
    if (key == active && (active_focus || !focus)) return;
    const std::pair<gint, gint> old = active;
    GmAccCell* was = active_focus && focused && FocusCell() != old ? Kept(old.first, old.second) : nullptr;
    if (was) g_object_ref(was);
    active = key;
    active_focus = focus;
    AtkObject* cell = key.first >= -1 && table.ColumnCount() > 0 ? RefCell(key.first, key.second) : nullptr;
    // The active descendant before the focused states: a reader follows
    // the former at once, while for a focus change it first works out the
    // window it is in (Orca spends some 10 ms there).
    if (cell) g_signal_emit_by_name(tbl, "active-descendant-changed", cell);
    if (was) {
      atk_object_notify_state_change(ATK_OBJECT(was), ATK_STATE_FOCUSED, FALSE);
      g_object_unref(was);
    }
    if (cell && focused && focus) atk_object_notify_state_change(cell, ATK_STATE_FOCUSED, TRUE);
    if (cell) g_object_unref(cell);
  }
  // The focus moved (or the selection, where it is the focus): tell of the
  // cell that has it.
  void FocusMoved() {
    announced_first = table.VisibleRows().first;
    const std::pair<gint, gint> key = FocusCell();
    if (key.first >= -1) MakeActive(key, true);
    else AnnounceFirst();
  }
  // The view moved by itself (scrolled, or other rows under it). With a
  // focus row the move of the focus has told all; without one (always with
  // KeyboardSelection off, where the keys scroll), the first row now shown
  // becomes the active descendant, so that a reader reads the rows the view
  // brought, as it does in the big toolkits' lists.
  void ViewMoved() {
    const gint first = table.VisibleRows().first;
    if (first == announced_first) return;
    announced_first = first;
    if (table.KeyboardSelection() && FocusCell().first >= -1) return;
    AnnounceFirst();
  }
  void AnnounceFirst() {
    if (!focused || table.VisibleRows().count == 0) return;
    MakeActive({table.VisibleRows().first, 0}, false);
  }

  // ---- the loop ----
  void Watch() {
    std::unique_lock<std::mutex> lock(mu);
    while (true) {
      cv.wait(lock, [&] { return armed || stopping; });
      if (stopping) return;
      std::vector<pollfd> fds;
      for (const GPollFD& f : watch_fds) fds.push_back({f.fd, static_cast<short>(f.events), 0});
      fds.push_back({cancel_pipe[0], POLLIN, 0});
      const int timeout = watch_timeout;
      lock.unlock();
      const int n = poll(fds.data(), fds.size(), timeout);
      lock.lock();
      if (stopping) return;
      if (fds.back().revents != 0) {
        char buf[16];
        while (read(cancel_pipe[0], buf, sizeof buf) > 0) {
        }
        continue;  // re-armed with other descriptors
      }
      (void)n;
      armed = false;
      if (options.wake) options.wake();
    }
  }
  // One round of the context that may wait up to `ms` for a descriptor;
  // true when something was ready.
  bool WaitForBus(int ms) {
    GMainContext* ctx = g_main_context_default();
    if (!g_main_context_acquire(ctx)) return false;
    gint priority = 0;
    g_main_context_prepare(ctx, &priority);
    std::vector<GPollFD> fds(8);
    gint timeout = -1;
    gint n = g_main_context_query(ctx, priority, &timeout, fds.data(), static_cast<gint>(fds.size()));
    if (n > static_cast<gint>(fds.size())) {
      fds.resize(static_cast<std::size_t>(n));
      n = g_main_context_query(ctx, priority, &timeout, fds.data(), n);
    }
    if (timeout < 0 || timeout > ms) timeout = ms;
    g_poll(fds.data(), static_cast<guint>(n), timeout);
    const bool ready = g_main_context_check(ctx, priority, fds.data(), n);
    if (ready) g_main_context_dispatch(ctx);
    g_main_context_release(ctx);
    return ready;
  }
  // Hands the context's descriptors to the watch thread for the loop's next wait.
  void Arm() {
    if (!options.wake) return;
    GMainContext* ctx = g_main_context_default();
    if (!g_main_context_acquire(ctx)) return;
    gint priority = 0;
    g_main_context_prepare(ctx, &priority);
    std::vector<GPollFD> fds(8);
    gint timeout = -1;
    gint n = g_main_context_query(ctx, priority, &timeout, fds.data(), static_cast<gint>(fds.size()));
    if (n > static_cast<gint>(fds.size())) {
      fds.resize(static_cast<std::size_t>(n));
      n = g_main_context_query(ctx, priority, &timeout, fds.data(), n);
    }
    fds.resize(static_cast<std::size_t>(n));
    if (g_main_context_check(ctx, priority, fds.data(), n)) g_main_context_dispatch(ctx);
    g_main_context_release(ctx);
    {
      std::lock_guard<std::mutex> lock(mu);
      watch_fds = fds;
      watch_timeout = timeout;
      armed = true;
    }
    const char c = 1;
    (void)!write(cancel_pipe[1], &c, 1);  // a running poll starts again with these
    cv.notify_one();
  }
};

static AtspiBridge::Impl* g_bridge = nullptr;  // the one bridge of the process; ATK's root

// ATK's key-event listeners (the AT-SPI bridge's own, which asks the
// reader), as a toolkit keeps them: by the id ATK hands back.
struct KeyListener {
  AtkKeySnoopFunc func;
  gpointer data;
};
static std::map<guint, KeyListener> g_key_listeners;
static guint g_next_key_listener = 1;

extern "C" {

static void gm_acc_app_class_init(GmAccAppClass* klass);
static void gm_acc_app_init(GmAccApp*) {}
static void gm_acc_frame_class_init(GmAccFrameClass* klass);
static void gm_acc_frame_init(GmAccFrame*) {}
static void gm_acc_table_class_init(GmAccTableClass* klass);
static void gm_acc_table_init(GmAccTable*) {}
static void gm_acc_cell_class_init(GmAccCellClass* klass);
static void gm_acc_cell_init(GmAccCell*) {}

static void gm_acc_frame_component_init(AtkComponentIface* iface);
static void gm_acc_frame_window_init(AtkWindowIface*) {}
static void gm_acc_table_table_init(AtkTableIface* iface);
static void gm_acc_table_selection_init(AtkSelectionIface* iface);
static void gm_acc_table_component_init(AtkComponentIface* iface);
static void gm_acc_cell_text_init(AtkTextIface* iface);
static void gm_acc_cell_action_init(AtkActionIface* iface);
static void gm_acc_cell_component_init(AtkComponentIface* iface);
static void gm_acc_cell_table_cell_init(AtkTableCellIface* iface);

}  // extern "C"

G_DEFINE_TYPE(GmAccApp, gm_acc_app, ATK_TYPE_OBJECT)
G_DEFINE_TYPE_WITH_CODE(GmAccFrame, gm_acc_frame, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, gm_acc_frame_component_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, gm_acc_frame_window_init))
G_DEFINE_TYPE_WITH_CODE(GmAccTable, gm_acc_table, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE, gm_acc_table_table_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, gm_acc_table_selection_init)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, gm_acc_table_component_init))
G_DEFINE_TYPE_WITH_CODE(GmAccCell, gm_acc_cell, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, gm_acc_cell_text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, gm_acc_cell_action_init)
                                G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, gm_acc_cell_component_init)
                                    G_IMPLEMENT_INTERFACE(ATK_TYPE_TABLE_CELL, gm_acc_cell_table_cell_init))

namespace {

AtspiBridge::Impl* BridgeOf(gpointer obj) {
  if (G_TYPE_CHECK_INSTANCE_TYPE(obj, gm_acc_cell_get_type())) return reinterpret_cast<GmAccCell*>(obj)->bridge;
  if (G_TYPE_CHECK_INSTANCE_TYPE(obj, gm_acc_table_get_type())) return reinterpret_cast<GmAccTable*>(obj)->bridge;
  if (G_TYPE_CHECK_INSTANCE_TYPE(obj, gm_acc_frame_get_type())) return reinterpret_cast<GmAccFrame*>(obj)->bridge;
  if (G_TYPE_CHECK_INSTANCE_TYPE(obj, gm_acc_app_get_type())) return reinterpret_cast<GmAccApp*>(obj)->bridge;
  return nullptr;
}
GmAccCell* CellOf(gpointer obj) { return reinterpret_cast<GmAccCell*>(obj); }

void AddStates(AtkStateSet* set, std::initializer_list<AtkStateType> states) {
  for (AtkStateType s : states) atk_state_set_add_state(set, s);
}

// ---- application ----

gint AppChildren(AtkObject* obj) { return BridgeOf(obj) ? 1 : 0; }
AtkObject* AppChild(AtkObject* obj, gint i) {
  AtspiBridge::Impl* b = BridgeOf(obj);
  if (!b || i != 0) return nullptr;
  return ATK_OBJECT(g_object_ref(b->frame));
}

// ---- frame ----

const gchar* FrameName(AtkObject* obj) {
  AtspiBridge::Impl* b = BridgeOf(obj);
  return b ? b->options.window_title.c_str() : "";
}
gint FrameChildren(AtkObject* obj) { return BridgeOf(obj) ? 1 : 0; }
AtkObject* FrameChild(AtkObject* obj, gint i) {
  AtspiBridge::Impl* b = BridgeOf(obj);
  if (!b || i != 0) return nullptr;
  return ATK_OBJECT(g_object_ref(b->tbl));
}
gint FrameIndex(AtkObject*) { return 0; }
AtkStateSet* FrameStates(AtkObject* obj) {
  AtkStateSet* set = ATK_OBJECT_CLASS(gm_acc_frame_parent_class)->ref_state_set(obj);
  AtspiBridge::Impl* b = BridgeOf(obj);
  if (!b) return AddStates(set, {ATK_STATE_DEFUNCT}), set;
  AddStates(set, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_RESIZABLE});
  if (b->focused) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
  return set;
}
void FrameExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) {
  AtspiBridge::Impl* b = BridgeOf(c);
  if (!b) return;
  int wx = 0, wy = 0, ww = 0, wh = 0;
  b->WindowGeometry(&wx, &wy, &ww, &wh);
  if (x) *x = type == ATK_XY_SCREEN ? wx : 0;
  if (y) *y = type == ATK_XY_SCREEN ? wy : 0;
  if (w) *w = ww;
  if (h) *h = wh;
}

// ---- table ----

const gchar* TableName(AtkObject*) { return "List"; }
gint TableChildren(AtkObject* obj) {
  AtspiBridge::Impl* b = BridgeOf(obj);
  if (!b) return 0;
  const gint64 n = (gint64{b->table.RowCount()} + 1) * b->table.ColumnCount();
  return static_cast<gint>(std::min<gint64>(n, G_MAXINT));
}
AtkObject* TableChild(AtkObject* obj, gint i) {
  AtspiBridge::Impl* b = BridgeOf(obj);
  const gint cols = b ? b->table.ColumnCount() : 0;
  if (!b || cols == 0 || i < 0) return nullptr;
  return b->RefCell(i / cols - 1, i % cols);
}
gint TableIndex(AtkObject*) { return 0; }
AtkStateSet* TableStates(AtkObject* obj) {
  AtkStateSet* set = ATK_OBJECT_CLASS(gm_acc_table_parent_class)->ref_state_set(obj);
  AtspiBridge::Impl* b = BridgeOf(obj);
  if (!b || !b->table.Attached()) return AddStates(set, {ATK_STATE_DEFUNCT}), set;
  AddStates(set, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING,
                  ATK_STATE_FOCUSABLE, ATK_STATE_MANAGES_DESCENDANTS});
  if (b->focused) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
  if (b->table.MultiSelect()) atk_state_set_add_state(set, ATK_STATE_MULTISELECTABLE);
  return set;
}
AtkAttributeSet* TableAttributes(AtkObject*) { return nullptr; }

AtkObject* TableRefAt(AtkTable* t, gint row, gint column) {
  AtspiBridge::Impl* b = BridgeOf(t);
  return b && row >= 0 ? b->RefCell(row, column) : nullptr;
}
gint TableIndexAt(AtkTable* t, gint row, gint column) {
  AtspiBridge::Impl* b = BridgeOf(t);
  if (!b) return -1;
  const gint cols = b->table.ColumnCount();
  if (row < 0 || row >= b->table.RowCount() || column < 0 || column >= cols) return -1;
  return static_cast<gint>(std::min<gint64>((gint64{row} + 1) * cols + column, G_MAXINT));
}
gint TableColumnAtIndex(AtkTable* t, gint i) {
  AtspiBridge::Impl* b = BridgeOf(t);
  const gint cols = b ? b->table.ColumnCount() : 0;
  return cols > 0 && i >= 0 ? i % cols : -1;
}
gint TableRowAtIndex(AtkTable* t, gint i) {
  AtspiBridge::Impl* b = BridgeOf(t);
  const gint cols = b ? b->table.ColumnCount() : 0;
  return cols > 0 && i >= cols ? i / cols - 1 : -1;
}
gint TableRows(AtkTable* t) {
  AtspiBridge::Impl* b = BridgeOf(t);
  return b ? b->table.RowCount() : 0;
}
gint TableColumns(AtkTable* t) {
  AtspiBridge::Impl* b = BridgeOf(t);
  return b ? b->table.ColumnCount() : 0;
}
const gchar* TableColumnDescription(AtkTable* t, gint column) {
  AtspiBridge::Impl* b = BridgeOf(t);
  if (!b || column < 0 || column >= b->table.ColumnCount()) return nullptr;
  if (b->column_names.size() <= static_cast<std::size_t>(column)) b->column_names.resize(column + 1);
  b->column_names[column] = Utf8(b->table.ColumnName(column));
  return b->column_names[column].c_str();
}
AtkObject* TableColumnHeader(AtkTable* t, gint column) {
  AtspiBridge::Impl* b = BridgeOf(t);
  if (!b) return nullptr;
  // The table keeps header cells, so the reference ATK does not take stays valid.
  AtkObject* cell = b->RefCell(-1, column);
  if (cell) g_object_unref(cell);
  return cell;
}
gint TableSelectedRows(AtkTable* t, gint** selected) {
  AtspiBridge::Impl* b = BridgeOf(t);
  const gint n = b ? b->table.SelectedCount() : 0;
  if (selected) {
    *selected = n > 0 ? g_new(gint, n) : nullptr;
    gint k = 0;
    for (; k < n; ++k) {
      const gint row = b->table.SelectedRow(k);
      if (row < 0) break;
      (*selected)[k] = row;
    }
    return k;
  }
  return n;
}
gboolean TableIsRowSelected(AtkTable* t, gint row) {
  AtspiBridge::Impl* b = BridgeOf(t);
  return b && b->table.Selected(row);
}
gboolean TableIsSelected(AtkTable* t, gint row, gint) { return TableIsRowSelected(t, row); }
gboolean TableAddRowSelection(AtkTable* t, gint row) {
  AtspiBridge::Impl* b = BridgeOf(t);
  return b && b->table.SelectRow(row);
}
gboolean TableRemoveRowSelection(AtkTable* t, gint row) {
  AtspiBridge::Impl* b = BridgeOf(t);
  return b && b->table.DeselectRow(row);
}

// AtkSelection: its children are the table's; a selected row is selected by its cells.
gboolean SelAdd(AtkSelection* s, gint i) { return TableAddRowSelection(ATK_TABLE(s), TableRowAtIndex(ATK_TABLE(s), i)); }
gboolean SelRemove(AtkSelection* s, gint i) {
  AtspiBridge::Impl* b = BridgeOf(s);
  return b && b->table.DeselectRow(b->table.SelectedRow(i));
}
gboolean SelClear(AtkSelection* s) {
  AtspiBridge::Impl* b = BridgeOf(s);
  if (!b || !b->table.MultiSelect()) return FALSE;
  for (gint row; (row = b->table.SelectedRow(0)) >= 0;)
    if (!b->table.DeselectRow(row)) return FALSE;
  return TRUE;
}
AtkObject* SelRef(AtkSelection* s, gint i) {
  AtspiBridge::Impl* b = BridgeOf(s);
  if (!b) return nullptr;
  const gint row = b->table.SelectedRow(i);
  return row >= 0 ? b->RefCell(row, 0) : nullptr;
}
gint SelCount(AtkSelection* s) {
  AtspiBridge::Impl* b = BridgeOf(s);
  return b ? b->table.SelectedCount() : 0;
}
gboolean SelIsSelected(AtkSelection* s, gint i) {
  return TableIsRowSelected(ATK_TABLE(s), TableRowAtIndex(ATK_TABLE(s), i));
}

void TableExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) {
  AtspiBridge::Impl* b = BridgeOf(c);
  if (b) b->Extents(b->table.Bounds(), x, y, w, h, type);
}
AtkObject* TableAtPoint(AtkComponent* c, gint x, gint y, AtkCoordType type) {
  AtspiBridge::Impl* b = BridgeOf(c);
  if (!b) return nullptr;
  if (type == ATK_XY_SCREEN) {
    int wx = 0, wy = 0, ww = 0, wh = 0;
    b->WindowGeometry(&wx, &wy, &ww, &wh);
    x -= wx;
    y -= wy;
  }
  std::int32_t row = -1, col = -1;
  if (!b->table.CellAt(x, y, &row, &col)) return nullptr;
  return b->RefCell(row, col);
}

// ---- cells ----

bool CellGone(GmAccCell* cell) {
  return !cell->bridge || cell->defunct || !cell->bridge->table.Attached() ||
         cell->row >= cell->bridge->table.RowCount() || cell->column >= cell->bridge->table.ColumnCount();
}
std::string CellString(GmAccCell* cell) {
  if (CellGone(cell)) return {};
  const Table& t = cell->bridge->table;
  return Utf8(cell->row < 0 ? t.ColumnName(cell->column) : t.CellText(cell->row, cell->column));
}
const gchar* CellName(AtkObject* obj) {
  // ATK keeps no copy: the text lives in the object until asked again.
  GmAccCell* cell = CellOf(obj);
  const std::string s = CellString(cell);
  g_free(obj->name);
  obj->name = g_strdup(s.c_str());
  // A row's first cell with a check box is read as a check box: a name
  // would be read as its label and then again as the cell's text; the text
  // (AtkText) alone is read once, after the box's state, as a toolkit's
  // check box column beside a text column reads.
  if (!CellGone(cell) && cell->row >= 0 && cell->column == 0 && cell->bridge->table.HasCheckBoxes()) return "";
  return obj->name;
}
AtkObject* CellParent(AtkObject* obj) {
  GmAccCell* cell = CellOf(obj);
  return cell->bridge ? ATK_OBJECT(cell->bridge->tbl) : nullptr;
}
gint CellIndex(AtkObject* obj) {
  GmAccCell* cell = CellOf(obj);
  if (CellGone(cell)) return -1;
  const gint64 cols = cell->bridge->table.ColumnCount();
  return static_cast<gint>(std::min<gint64>((gint64{cell->row} + 1) * cols + cell->column, G_MAXINT));
}
Rect CellRect(GmAccCell* cell) {
  if (CellGone(cell)) return {};
  const Table& t = cell->bridge->table;
  return cell->row < 0 ? t.HeaderBounds(cell->column) : t.CellBounds(cell->row, cell->column);
}
AtkStateSet* CellStates(AtkObject* obj) {
  AtkStateSet* set = ATK_OBJECT_CLASS(gm_acc_cell_parent_class)->ref_state_set(obj);
  GmAccCell* cell = CellOf(obj);
  if (CellGone(cell)) return AddStates(set, {ATK_STATE_DEFUNCT}), set;
  const AtspiBridge::Impl& b = *cell->bridge;
  // Not transient: clients keep what they read of a cell (its role, name,
  // states), which the events keep true, and a reader asks a cell a dozen
  // questions less; a transient cell is asked everything afresh each time.
  AddStates(set, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE});
  atk_cells::AddStates(set, b.table, cell->row, cell->column, !CellRect(cell).Empty(),
                       b.focused && b.FocusCell() == std::pair<gint, gint>{cell->row, cell->column});
  return set;
}
void CellFinalize(GObject* obj) {
  GmAccCell* cell = CellOf(obj);
  if (cell->bridge) cell->bridge->live.erase(cell);
  G_OBJECT_CLASS(gm_acc_cell_parent_class)->finalize(obj);
}

// AtkText, in characters of the UTF-8 text.
gchar* CellText(AtkText* t, gint start, gint end) { return atk_cells::Slice(CellString(CellOf(t)), start, end); }
gint CellCharacterCount(AtkText* t) { return atk_cells::CharacterCount(CellString(CellOf(t))); }
gunichar CellCharacterAt(AtkText* t, gint offset) { return atk_cells::CharacterAt(CellString(CellOf(t)), offset); }
gint CellCaret(AtkText*) { return -1; }
// A cell is one line; its words and characters as the boundary asks.
gchar* CellTextAt(AtkText* t, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
  const std::string s = CellString(CellOf(t));
  const gint n = atk_cells::CharacterCount(s);
  gint a = 0, z = n;
  if (boundary == ATK_TEXT_BOUNDARY_CHAR) {
    a = std::clamp<gint>(offset, 0, n);
    z = std::min<gint>(a + 1, n);
  } else if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END) {
    std::vector<gunichar> cs;
    for (const gchar* p = s.c_str(); *p; p = g_utf8_next_char(p)) cs.push_back(g_utf8_get_char(p));
    a = std::clamp<gint>(offset, 0, n);
    while (a > 0 && !g_unichar_isspace(cs[a - 1])) --a;
    z = a;
    while (z < n && !g_unichar_isspace(cs[z])) ++z;
    if (boundary == ATK_TEXT_BOUNDARY_WORD_START)
      while (z < n && g_unichar_isspace(cs[z])) ++z;
  }
  if (start) *start = a;
  if (end) *end = z;
  return atk_cells::Slice(s, a, z);
}
gchar* CellStringAt(AtkText* t, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
  AtkTextBoundary b = ATK_TEXT_BOUNDARY_LINE_START;
  if (granularity == ATK_TEXT_GRANULARITY_CHAR) b = ATK_TEXT_BOUNDARY_CHAR;
  else if (granularity == ATK_TEXT_GRANULARITY_WORD) b = ATK_TEXT_BOUNDARY_WORD_START;
  return CellTextAt(t, offset, b, start, end);
}
void CellCharacterExtents(AtkText* t, gint, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) {
  GmAccCell* cell = CellOf(t);
  if (cell->bridge) cell->bridge->Extents(CellRect(cell), x, y, w, h, type);
}

// AtkAction: "click" selects the row (or presses the header), "toggle" its check box.
gint CellActions(AtkAction* a) {
  GmAccCell* cell = CellOf(a);
  if (CellGone(cell)) return 0;
  return cell->row >= 0 && cell->column == 0 && cell->bridge->table.HasCheckBoxes() ? 2 : 1;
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
  GmAccCell* cell = CellOf(a);
  if (i < 0 || i >= CellActions(a)) return FALSE;
  Table& t = cell->bridge->table;
  if (cell->row < 0) return t.PressHeader(cell->column);
  return i == 0 ? t.SelectRow(cell->row) : t.ToggleCheck(cell->row);
}

void CellExtents(AtkComponent* c, gint* x, gint* y, gint* w, gint* h, AtkCoordType type) {
  GmAccCell* cell = CellOf(c);
  if (cell->bridge) cell->bridge->Extents(CellRect(cell), x, y, w, h, type);
}
gboolean CellGrabFocus(AtkComponent* c) {
  GmAccCell* cell = CellOf(c);
  return !CellGone(cell) && cell->row >= 0 && cell->bridge->table.SelectRow(cell->row);
}

// AtkTableCell: where a row's cell is, in one question (a reader asks it
// of every cell it reads), and its header. A header cell answers no position.
gboolean CellPosition(AtkTableCell* c, gint* row, gint* column) {
  GmAccCell* cell = CellOf(c);
  if (CellGone(cell) || cell->row < 0) return FALSE;
  if (row) *row = cell->row;
  if (column) *column = cell->column;
  return TRUE;
}
gboolean CellRowColumnSpan(AtkTableCell* c, gint* row, gint* column, gint* row_span, gint* column_span) {
  const gboolean ok = CellPosition(c, row, column);
  if (!ok) {
    if (row) *row = -1;
    if (column) *column = -1;
  }
  if (row_span) *row_span = 1;
  if (column_span) *column_span = 1;
  return ok;
}
gint CellSpan(AtkTableCell*) { return 1; }
GPtrArray* CellColumnHeaders(AtkTableCell* c) {
  GmAccCell* cell = CellOf(c);
  GPtrArray* headers = g_ptr_array_new_with_free_func(g_object_unref);
  if (!CellGone(cell) && cell->row >= 0 && cell->bridge->table.HeaderShown())
    if (AtkObject* header = cell->bridge->RefCell(-1, cell->column)) g_ptr_array_add(headers, header);
  return headers;
}
GPtrArray* CellRowHeaders(AtkTableCell*) { return g_ptr_array_new_with_free_func(g_object_unref); }
AtkObject* CellTable(AtkTableCell* c) {
  GmAccCell* cell = CellOf(c);
  return cell->bridge ? ATK_OBJECT(g_object_ref(cell->bridge->tbl)) : nullptr;
}

// ---- ATK's root ----

AtkObject* Root() { return g_bridge ? ATK_OBJECT(g_bridge->app) : nullptr; }
guint AddKeyListener(AtkKeySnoopFunc func, gpointer data) {
  if (!func) return 0;
  const guint id = g_next_key_listener++;
  g_key_listeners[id] = {func, data};
  return id;
}
void RemoveKeyListener(guint id) { g_key_listeners.erase(id); }
const gchar* ToolkitName() { return "Gridmantle"; }
const gchar* ToolkitVersion() { return "1"; }

}  // namespace

extern "C" {

static void gm_acc_app_class_init(GmAccAppClass* klass) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  k->get_n_children = AppChildren;
  k->ref_child = AppChild;
}
static void gm_acc_frame_class_init(GmAccFrameClass* klass) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  k->get_name = FrameName;
  k->get_n_children = FrameChildren;
  k->ref_child = FrameChild;
  k->get_index_in_parent = FrameIndex;
  k->ref_state_set = FrameStates;
}
static void gm_acc_frame_component_init(AtkComponentIface* iface) { iface->get_extents = FrameExtents; }
static void gm_acc_table_class_init(GmAccTableClass* klass) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  k->get_name = TableName;
  k->get_n_children = TableChildren;
  k->ref_child = TableChild;
  k->get_index_in_parent = TableIndex;
  k->ref_state_set = TableStates;
  k->get_attributes = TableAttributes;
}
static void gm_acc_table_table_init(AtkTableIface* iface) {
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
static void gm_acc_table_selection_init(AtkSelectionIface* iface) {
  iface->add_selection = SelAdd;
  iface->remove_selection = SelRemove;
  iface->clear_selection = SelClear;
  iface->ref_selection = SelRef;
  iface->get_selection_count = SelCount;
  iface->is_child_selected = SelIsSelected;
}
static void gm_acc_table_component_init(AtkComponentIface* iface) {
  iface->get_extents = TableExtents;
  iface->ref_accessible_at_point = TableAtPoint;
}
static void gm_acc_cell_class_init(GmAccCellClass* klass) {
  AtkObjectClass* k = ATK_OBJECT_CLASS(klass);
  k->get_name = CellName;
  k->get_parent = CellParent;
  k->get_index_in_parent = CellIndex;
  k->ref_state_set = CellStates;
  G_OBJECT_CLASS(klass)->finalize = CellFinalize;
}
static void gm_acc_cell_text_init(AtkTextIface* iface) {
  iface->get_text = CellText;
  iface->get_character_count = CellCharacterCount;
  iface->get_character_at_offset = CellCharacterAt;
  iface->get_caret_offset = CellCaret;
  iface->get_text_at_offset = CellTextAt;
  iface->get_string_at_offset = CellStringAt;
  iface->get_character_extents = CellCharacterExtents;
}
static void gm_acc_cell_action_init(AtkActionIface* iface) {
  iface->get_n_actions = CellActions;
  iface->get_name = CellActionName;
  iface->get_description = CellActionDescription;
  iface->do_action = CellDoAction;
}
static void gm_acc_cell_component_init(AtkComponentIface* iface) {
  iface->get_extents = CellExtents;
  iface->grab_focus = CellGrabFocus;
}
static void gm_acc_cell_table_cell_init(AtkTableCellIface* iface) {
  iface->get_position = CellPosition;
  iface->get_row_column_span = CellRowColumnSpan;
  iface->get_column_span = CellSpan;
  iface->get_row_span = CellSpan;
  iface->get_column_header_cells = CellColumnHeaders;
  iface->get_row_header_cells = CellRowHeaders;
  iface->get_table = CellTable;
}

}  // extern "C"

// ---- AtspiBridge -----------------------------------------------------------------

bool AtspiBridge::Available() { return true; }

namespace {
// The toolkit whose accessibility already answers for this process, or
// empty: GTK names itself to ATK when it starts, Qt speaks to the bus
// itself once its application object exists. A second root would hide
// the toolkit's windows, or ours would never be asked for.
std::string ToolkitAccessibility() {
  const gchar* name = atk_get_toolkit_name();
  if (name && *name && std::string_view(name) != ToolkitName()) return name;
  auto* qt_app = reinterpret_cast<void* const*>(dlsym(RTLD_DEFAULT, "_ZN16QCoreApplication4selfE"));
  if (qt_app && *qt_app) return "Qt";
  return {};
}
}  // namespace

std::unique_ptr<AtspiBridge> AtspiBridge::Start(Table& table, const AtspiOptions& options, std::string* error) {
  auto fail = [&](const char* why) -> std::unique_ptr<AtspiBridge> {
    if (error) *error = why;
    return nullptr;
  };
  if (g_bridge) return fail("an AT-SPI bridge is running already");
  if (const std::string toolkit = ToolkitAccessibility(); !toolkit.empty()) {
    if (error)
      *error = "this process has " + toolkit +
               "'s accessibility already: expose the list through the toolkit's adapter "
               "(gridmantle/gtk3.h, gridmantle/qt.h), not this bridge";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>(table, options);
  Impl& b = *impl;
  b.app = static_cast<GmAccApp*>(g_object_new(gm_acc_app_get_type(), nullptr));
  b.app->bridge = &b;
  ATK_OBJECT(b.app)->role = ATK_ROLE_APPLICATION;
  atk_object_set_name(ATK_OBJECT(b.app), options.application_name.c_str());
  b.frame = static_cast<GmAccFrame*>(g_object_new(gm_acc_frame_get_type(), nullptr));
  b.frame->bridge = &b;
  ATK_OBJECT(b.frame)->role = ATK_ROLE_FRAME;
  atk_object_set_parent(ATK_OBJECT(b.frame), ATK_OBJECT(b.app));
  b.tbl = static_cast<GmAccTable*>(g_object_new(gm_acc_table_get_type(), nullptr));
  b.tbl->bridge = &b;
  ATK_OBJECT(b.tbl)->role = ATK_ROLE_TABLE;
  atk_object_set_parent(ATK_OBJECT(b.tbl), ATK_OBJECT(b.frame));

  // The root and the toolkit's name, as a program without a toolkit sets them.
  AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
  util->get_root = Root;
  util->get_toolkit_name = ToolkitName;
  util->get_toolkit_version = ToolkitVersion;
  util->add_key_event_listener = AddKeyListener;
  util->remove_key_event_listener = RemoveKeyListener;
  g_type_class_unref(util);
  g_bridge = &b;
  // The bridge is told no arguments: it reads none we want it to.
  if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
    g_bridge = nullptr;
    b.app->bridge = nullptr;
    b.frame->bridge = nullptr;
    b.tbl->bridge = nullptr;
    g_object_unref(b.tbl);
    g_object_unref(b.frame);
    g_object_unref(b.app);
    return fail("the accessibility bus cannot be reached");
  }
  if (pipe(b.cancel_pipe) != 0) b.cancel_pipe[0] = b.cancel_pipe[1] = -1;
  if (b.cancel_pipe[0] >= 0 && options.wake) {
    for (int fd : b.cancel_pipe) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    b.watcher = std::thread([&b] { b.Watch(); });
  } else {
    b.options.wake = nullptr;  // no watch: the loop turns on its own
  }
  table.SetListener(&b);
  std::unique_ptr<AtspiBridge> bridge(new AtspiBridge(std::move(impl)));
  bridge->Pump();
  return bridge;
}

AtspiBridge::AtspiBridge(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

AtspiBridge::~AtspiBridge() {
  Impl& b = *impl_;
  b.table.SetListener(nullptr);
  if (b.watcher.joinable()) {
    {
      std::lock_guard<std::mutex> lock(b.mu);
      b.stopping = true;
    }
    const char c = 1;
    (void)!write(b.cancel_pipe[1], &c, 1);
    b.cv.notify_one();
    b.watcher.join();
  }
  for (int fd : b.cancel_pipe)
    if (fd >= 0) close(fd);
  atk_bridge_adaptor_cleanup();
  for (auto& [key, cell] : b.cells) g_object_unref(cell);
  b.cells.clear();
  for (GmAccCell* cell : b.live) cell->bridge = nullptr;  // cells clients still hold read as defunct
  b.live.clear();
  b.app->bridge = nullptr;
  b.frame->bridge = nullptr;
  b.tbl->bridge = nullptr;
  g_object_unref(b.tbl);
  g_object_unref(b.frame);
  g_object_unref(b.app);
  g_bridge = nullptr;
}

void AtspiBridge::Pump() {
  Impl& b = *impl_;
  // What came from the bus, a bounded number of rounds so a flood cannot
  // hold the window; then the events of what changed, including by it, and
  // their sending.
  auto serve = [&b] {
    bool any = false;
    for (int k = 0; k < 64 && g_main_context_iteration(nullptr, FALSE); ++k) any = true;
    b.Flush();
    for (int k = 0; k < 8 && g_main_context_iteration(nullptr, FALSE); ++k) any = true;
    return any;
  };
  // A reader asks one question after another, each after the last answer
  // and a little thought (a screen reader reading a row asks some sixty):
  // while they come, the next is waited for here, up to 3 ms each and a
  // frame's time (16 ms) a turn, rather than by a round through the loop,
  // which costs more than the answer.
  constexpr int kNextQuestionMs = 3;
  constexpr gint64 kTurnUs = 16000;
  const gint64 until = g_get_monotonic_time() + kTurnUs;
  for (bool any = serve(); any && g_get_monotonic_time() < until;) any = b.WaitForBus(kNextQuestionMs) && serve();
  b.Arm();
}

int AtspiBridge::WaitLimit() const {
  if (!impl_->pending.empty() || impl_->focus_moved) return 0;
  return impl_->options.wake ? -1 : 10;
}

void AtspiBridge::SetFocused(bool focused) {
  Impl& b = *impl_;
  if (b.focused == focused) return;
  b.focused = focused;
  g_signal_emit_by_name(b.frame, focused ? "activate" : "deactivate");
  atk_object_notify_state_change(ATK_OBJECT(b.frame), ATK_STATE_ACTIVE, focused);
  atk_object_notify_state_change(ATK_OBJECT(b.tbl), ATK_STATE_FOCUSED, focused);
  // The focus cell's focused state goes with the window's.
  if (!focused && b.active_focus)
    if (GmAccCell* was = b.Kept(b.active.first, b.active.second))
      atk_object_notify_state_change(ATK_OBJECT(was), ATK_STATE_FOCUSED, FALSE);
  b.active = {-2, -1};
  if (focused) b.FocusMoved();
}

bool AtspiBridge::Key(const AtspiKey& key) {
  AtkKeyEventStruct event{};
  event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
  event.state = key.modifiers;
  event.keyval = key.keysym;
  event.length = static_cast<gint>(key.text.size());
  event.string = const_cast<gchar*>(key.text.c_str());
  event.keycode = static_cast<guint16>(key.keycode);
  event.timestamp = key.time;
  // Every listener hears it, as in the toolkits; any of them may take it.
  // A copy: a listener may come or go while the reader is asked.
  const std::map<guint, KeyListener> listeners = g_key_listeners;
  bool taken = false;
  for (const auto& [id, l] : listeners)
    if (l.func(&event, l.data)) taken = true;
  return taken;
}

void AtspiBridge::SetWindowTitle(const std::string& title) {
  Impl& b = *impl_;
  if (b.options.window_title == title) return;
  b.options.window_title = title;
  g_object_notify(G_OBJECT(b.frame), "accessible-name");
}

}  // namespace gm::sdl2

#endif
