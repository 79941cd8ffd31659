// What the widget code and the accessible code of the GTK 3 adapter share.
#pragma once
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "gridmantle/accessibility.h"
#include "gridmantle/gtk3.h"

namespace gm::gtk3 {

// The list's ATK object: the widget's accessible (a GtkWidgetAccessible
// that is a table), made by GTK when a client first asks.
GType ListAccessibleType();
// Tells the widget's accessible, if one was made, of the changes queued.
void FlushAccessible(GtkWidget* widget);
// The widget gained or lost the focus.
void AccessibleFocus(GtkWidget* widget, bool focused);

struct List::Impl final : accessibility::Listener {
  std::unique_ptr<accessibility::Table> table;
  std::vector<accessibility::Change> pending;
  bool focus_moved = false;  // the view told of a move of the focus
  guint flush_source = 0;
  bool focused = false;
  GtkWidget* widget = nullptr;
  // Changes are told from an idle turn of the loop, never from inside one.
  void TableChanged(const accessibility::Change& c) override;
  void FocusChanged(std::int32_t row, std::int32_t column) override;
  void ScheduleFlush();
};

// Surface pixels to the widget's (GTK's) pixels.
int ToWidget(const List& list, int v);

}  // namespace gm::gtk3
