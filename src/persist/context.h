// What the property code works on and calls back: the control state, the
// drawing surface PicMain, the font object the control holds, and the
// control itself for the repaint, the host's PropertyChanged and the font
// object's change notification. The control keeps one for its whole life
// and its members hand it here; nothing here knows the control's type.
#pragma once
#include <memory>

#include "model/control_services.h"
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
  model::ControlServices& control;
};

}  // namespace gm::persist
