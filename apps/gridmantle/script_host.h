// The recording test host of `gridmantle script`: it owns the virtual clock
// and the ambient settings, and hands every event and PropertyChanged to
// the interpreter, which prints it and runs the script's handlers.
#pragma once
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gridmantle/host.h"
#include "platform/timer.h"

namespace gm::app {

class RecordingHost : public Host {
 public:
  std::function<void(EventId, std::span<const Variant>)> on_event;
  std::function<void(std::u16string_view)> on_property_changed;

  void RaiseEvent(EventId id, std::span<const Variant> args) override {
    if (on_event) on_event(id, args);
  }
  void PropertyChanged(std::u16string_view name) override {
    if (on_property_changed) on_property_changed(name);
  }
  std::shared_ptr<Font> AmbientFont() override { return ambient_font; }
  bool ToolTipText(std::u16string* out) override {
    if (!has_tooltip) return false;
    *out = tooltip;
    return true;
  }
  platform::Clock& Clock() override { return clock; }
  // The host's clipboard: the last text the control copied to it.
  void SetClipboardText(std::u16string_view text) override { clipboard.assign(text); }

  platform::VirtualClock clock;
  std::shared_ptr<Font> ambient_font = Font::CreateDefault();
  // A container always has the extender property; `host tooltip null` makes it fail.
  bool has_tooltip = true;
  std::u16string tooltip;
  std::u16string clipboard;
};

// A property bag held in memory, saved to and loaded from a JSON object.
// Keys are compared without regard to case, as hosts' bags do.
class JsonPropertyBag : public PropertyBag {
 public:
  Variant ReadProperty(std::u16string_view key, const Variant& def) override;
  void WriteProperty(std::u16string_view key, const Variant& value, const Variant& def) override;

  // The bag as a JSON object, one key per line.
  std::string Serialise() const;
  // Fills the bag from a JSON object's text; false with *why when it is not one.
  bool Load(std::string_view text, std::string* why);

 private:
  std::vector<std::pair<std::u16string, Variant>> entries_;
};

}  // namespace gm::app
