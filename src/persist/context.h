// What the property code works on and calls back: the control state, the
// drawing surface PicMain, the font object the control holds, the full
// repaint and the host's PropertyChanged. The control keeps one for its
// whole life and its members hand it here; nothing here knows the control.
#pragma once
#include <functional>
#include <memory>
#include <string_view>

#include "model/list_model.h"
#include "platform/font.h"
#include "platform/surface.h"

namespace gm::persist {

struct Context {
  model::ListModel& state;
  platform::Surface& PicMain;
  // mFont and the id of the control's subscription to its change notification.
  std::shared_ptr<platform::Font>& mFont;
  int& font_subscription;
  // The control's mFont_FontChanged, subscribed to whichever object mFont holds.
  std::function<void(std::u16string_view attribute)> font_changed;
  std::function<void()> repaint;  // the full repaint
  std::function<void(std::u16string_view name)> property_changed;
};

}  // namespace gm::persist
