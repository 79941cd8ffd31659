// What the control requires of its host: an event sink, PropertyChanged, the
// ambient font, the extender's ToolTipText, property bags and the clock that
// drives its timer. The host in turn calls the control's notifications
// (shown, extent changed, lost focus, destroyed) and its members.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "control/variant.h"
#include "platform/font.h"
#include "platform/timer.h"

namespace gm {

// The events of the control, by DISPID.
enum class EventId : std::int32_t {
  ItemClick = 1, ItemCheck = 2, ColumnClick = 3, ColumnArrange = 4, ColumnResizing = 5,
  StartHorizScroll = 6, EndHorizScroll = 7, StartVertScroll = 8, EndVertScroll = 9,
  KeyDown = 10, KeyPress = 11, KeyUp = 12, DblClick = 13, MouseDown = 14, MouseUp = 15,
  MouseMove = 16, Resize = 17, Terminate = 18,
};
const char* EventName(EventId id);

class PropertyBag {
 public:
  virtual ~PropertyBag() = default;
  // The stored value, or def when the key is absent.
  virtual Variant ReadProperty(std::u16string_view key, const Variant& def) = 0;
  virtual void WriteProperty(std::u16string_view key, const Variant& value, const Variant& def) = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  // The event sink: returns after the host's handler has run.
  virtual void RaiseEvent(EventId id, std::span<const Variant> args) = 0;
  virtual void PropertyChanged(std::u16string_view name) = 0;
  virtual std::shared_ptr<platform::Font> AmbientFont() = 0;
  // The extender property ToolTipText; false when the host cannot give it.
  virtual bool ToolTipText(std::u16string* out) = 0;
  virtual platform::Clock& Clock() = 0;
};

}  // namespace gm
