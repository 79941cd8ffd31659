/// @file
/// The GTK 3 adapter: the control as a GTK widget, with everything a GTK
/// host would otherwise write itself. The widget's size is the control's
/// (in device pixels: the widget's size times gtk_widget_get_scale_factor);
/// GDK's pointer, scroll (smooth and discrete), key and focus events reach
/// the control as the surface's Fire calls take them (typed text through GTK's input
/// method); its timer runs on GLib's main
/// loop; its pixels are drawn through cairo as they are (XRGB8888, no
/// copy); it repaints when the control asks; the pointer shape and the
/// tooltip follow the control; and the list is the widget's own ATK object
/// (a table with cells, selection, actions and events), so screen readers
/// read it as they read a tree view.
///
///     GtkWidget* widget = gm::gtk3::List::New();
///     gm::gtk3::List* list = gm::gtk3::List::Of(widget);
///     gm::Gridmantle& ctl = list->Control();      // fill it, set its events
///     gtk_container_add(GTK_CONTAINER(window), widget);
///
/// Everything runs on GTK's thread (the control's thread rule).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "gridmantle/gridmantle.h"

// GTK's widget, as <gtk/gtk.h> declares it: this header needs nothing more
// of GTK, so it can come before or after GTK's headers (or without them).
extern "C" {
/// GTK's widget (the struct <gtk/gtk.h> defines).
typedef struct _GtkWidget GtkWidget;
}

namespace gm::gtk3 {

/// Options of a list widget.
struct ListOptions {
  int width = 640;           ///< the size the widget asks for, in GTK's (logical) pixels
  int height = 400;          ///< the size the widget asks for, in GTK's (logical) pixels
  bool wheel_large = false;  ///< one wheel notch scrolls a page
  /// The ToolTipText extender property offered to the control (shown by
  /// GTK's tooltip when the mouse rests over the list); empty for none.
  std::u16string tooltip;
  std::string accessible_name = "List";  ///< the table's accessible name, UTF-8
};

/// The adapter's side of one list widget: the control, which it creates and
/// owns, and whose host it is. It lives as long as its widget.
class List {
 public:
  /// Makes a new list widget (floating, as GTK widgets are).
  /// @param options its size, wheel step, tooltip and accessible name
  /// @return the widget; List::Of gives its List
  /// @throws Error when the control cannot be made
  static GtkWidget* New(const ListOptions& options = {});
  /// @param widget a widget
  /// @return its List; null when it is not a list widget
  static List* Of(GtkWidget* widget);

  /// @return the control, which lives as long as the widget
  Gridmantle& Control() { return *control_; }
  /// @return the widget
  GtkWidget* Widget() const { return widget_; }
  /// The host's event sink: every event of the control, in order, before
  /// the typed callbacks of Control().events.
  std::function<void(EventId id, std::span<const Variant> args)> OnControlEvent;
  /// Changes the ToolTipText extender property the control gets.
  /// @param text the text; empty for no tooltip
  void SetToolTipText(std::u16string text) { tooltip_text_ = std::move(text); }
  /// @return the device pixels per GTK pixel the control is drawn at now
  int ScaleFactor() const { return scale_; }
  /// @return the options the widget was made with
  const ListOptions& Options() const { return options_; }

  /// The insides, shared with the widget's GObject code.
  struct Impl;
  /// @return the insides (the adapter's own code uses them)
  Impl& Insides() { return *impl_; }

 private:
  friend struct Impl;
  friend struct Adapter;   ///< the widget's event handling
  friend class ListHost;   ///< the control's host
  List(GtkWidget* widget, const ListOptions& options);
  ~List();
  GtkWidget* widget_;
  ListOptions options_;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<Gridmantle> control_;
  std::u16string tooltip_text_;
  int scale_ = 1;
};

/// The virtual-key code of a GDK key: the table every GTK host would
/// otherwise write.
/// @param keyval the key's GDK keyval (GdkEventKey::keyval, a guint)
/// @param hardware_keycode the key's hardware code, for the punctuation keys of a US layout; 0 for none
/// @return its code (gm::vk); 0 for a key that has none
std::int16_t VirtualKey(unsigned int keyval, std::uint16_t hardware_keycode = 0);
/// The shift bits of GDK's modifier state.
/// @param state GDK's modifiers (GdkModifierType bits)
/// @return the ShiftBits held
std::int16_t ShiftBits(unsigned int state);

}  // namespace gm::gtk3
