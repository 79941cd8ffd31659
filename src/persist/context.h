// What the property code works on and calls back: the control state, the
// drawing surface PicMain, the font object the control holds, and the
// control itself for the repaint, the host's PropertyChanged and the font
// object's change notification. The control keeps one for its whole life
// and its members hand it here; nothing here knows the control's type.
#pragma once
#include <memory>
#include <string_view>

#include "model/list_model.h"
#include "platform/font.h"
#include "platform/surface.h"

namespace gm::persist {

// What the property code asks of the control.
class PersistServices {
 public:
  virtual void Repaint() = 0;  // the full repaint
  virtual void PropertyChanged(std::u16string_view name) = 0;  // to the host
  // The change notification of the font object the control holds: which attribute changed.
  virtual void FontChanged(std::u16string_view attribute) = 0;

 protected:
  ~PersistServices() = default;
};

struct Context {
  model::ListModel& state;
  platform::Surface& PicMain;
  // mFont and the id of the control's subscription to its change notification.
  std::shared_ptr<platform::Font>& mFont;
  int& font_subscription;
  PersistServices& control;
};

}  // namespace gm::persist
