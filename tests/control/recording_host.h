// A host for the control's tests: records every event and property change in
// the order they reach it, drives timers from a virtual clock, and lets a
// test run code inside its handlers.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/host.h"
#include "platform/font.h"
#include "platform/timer.h"

namespace gm::test {

class RecordingHost : public Host {
 public:
  struct Event {
    EventId id;
    std::vector<Variant> args;
  };

  void RaiseEvent(EventId id, std::span<const Variant> args) override {
    events.push_back({id, std::vector<Variant>(args.begin(), args.end())});
    log.push_back(std::string("event ") + EventName(id));
    if (on_event) on_event(id);
  }
  void PropertyChanged(std::u16string_view name) override {
    log.push_back("propertychanged " + std::string(name.begin(), name.end()));
    if (on_property_changed) on_property_changed(name);
  }
  std::shared_ptr<platform::Font> AmbientFont() override { return ambient_font; }
  bool ToolTipText(std::u16string* out) override {
    *out = tooltip;
    return true;
  }
  platform::Clock& Clock() override { return clock; }

  int Count(EventId id) const {
    int n = 0;
    for (const auto& e : events) n += e.id == id;
    return n;
  }

  std::vector<Event> events;
  std::vector<std::string> log;  // events and property changes, in order
  std::function<void(EventId)> on_event;
  std::function<void(std::u16string_view)> on_property_changed;
  std::shared_ptr<platform::Font> ambient_font = platform::Font::CreateDefault();
  std::u16string tooltip;
  platform::VirtualClock clock;
};

}  // namespace gm::test
