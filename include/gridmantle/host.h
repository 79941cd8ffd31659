/// @file
/// What the control requires of its host: an event sink, PropertyChanged,
/// the ambient font, the extender's ToolTipText, the clock of its timer, and
/// property bags for its stored settings; and what it tells the host about
/// its surface (that it must be shown again, its pointer shape, tooltip
/// text) and what it copies to the clipboard.
///
/// The thread rule: the control has no threads of its own. Every call into
/// it (members, notifications, surface input, timer ticks) and every call it
/// makes to the host happen on one thread, the host's user-interface thread.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "gridmantle/clock.h"
#include "gridmantle/events.h"
#include "gridmantle/font.h"
#include "gridmantle/surface.h"
#include "gridmantle/variant.h"

namespace gm {

/// Where the control's ten stored settings are kept (ReadProperties and
/// WriteProperties). The storage format is the host's.
class PropertyBag {
 public:
  /// Nothing to release.
  virtual ~PropertyBag() = default;
  /// Reads a stored setting.
  /// @param key the setting's name
  /// @param def its default
  /// @return the value stored under `key`, or `def` when the key is absent
  virtual Variant ReadProperty(std::u16string_view key, const Variant& def) = 0;
  /// Stores a setting.
  /// @param key the setting's name
  /// @param value its value
  /// @param def the default the reader will pass
  virtual void WriteProperty(std::u16string_view key, const Variant& value, const Variant& def) = 0;
};

/// The host's side of the control, implemented by every host.
class Host {
 public:
  /// Nothing to release.
  virtual ~Host() = default;
  /// The event sink. The control goes on once this returns; the handler may call members.
  /// @param id the event
  /// @param args its arguments in order (see EventId)
  virtual void RaiseEvent(EventId id, std::span<const Variant> args) = 0;
  /// A property setter changed a property: the stored settings must be written again.
  /// @param name the property's name
  virtual void PropertyChanged(std::u16string_view name) = 0;
  /// @return the ambient font: the default of the stored "Font" setting
  virtual std::shared_ptr<Font> AmbientFont() = 0;
  /// Reads the extender property ToolTipText, asked for whenever the mouse moves.
  /// @param out receives the text
  /// @return false when the host cannot give it (the tooltip stays as it is)
  virtual bool ToolTipText(std::u16string* out) = 0;
  /// @return the clock on which the control creates its timer; it must outlive the control
  virtual gm::Clock& Clock() = 0;
  /// The surface's pixels changed: the host shows PicMain again (Qt's
  /// update(), GTK's gtk_widget_queue_draw_area). Called once per repaint
  /// that changed a pixel, after it is complete (a repaint inside a repaint,
  /// from an event handler, counts with the outer one); never after a
  /// repaint that left every pixel as it was. The default does nothing.
  /// @param changed the smallest rectangle holding every changed pixel; the
  ///        whole surface when its size changed
  virtual void RequestRepaint(const SurfaceRect& changed) { (void)changed; }
  /// The surface's pointer shape changed; the default does nothing.
  /// @param shape the new shape (a PointerShape)
  virtual void PointerChanged(std::int16_t shape) { (void)shape; }
  /// The surface's tooltip text changed; the default does nothing.
  /// @param text the new text; empty hides the tooltip
  virtual void ToolTipChanged(std::u16string_view text) { (void)text; }
  /// The user copied rows (Ctrl+C or Ctrl+Insert with KeyboardSelection on):
  /// the host puts the text on its clipboard; the default does nothing.
  /// @param text the rows as Gridmantle::CopySelection() gives them
  virtual void SetClipboardText(std::u16string_view text) { (void)text; }
};

}  // namespace gm
