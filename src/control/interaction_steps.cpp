// The repaint's interaction steps, forwarded to the mouse and scrolling code.
#include "control/control.h"
#include "input/mouse.h"
#include "input/scroll.h"

namespace gm {

void Control::ApplyScrollMouse(model::ListModel& m) { input::ApplyScrollMouse(m); }

void Control::ResolveRowPress(model::ListModel& m, const render::PassGeometry& pass, render::RowPress& press,
                              std::int32_t index, model::NodeRef row, std::int32_t top) {
  input::ResolveRowPress(m, press_, pass, press, index, row, top);
}

void Control::RaiseRowPressEvents(model::ListModel& m, const render::RowPress& press) {
  input::RaiseRowPressEvents(m, press_, *this, press);
}

}  // namespace gm
