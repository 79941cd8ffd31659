// The control's side of the interaction: PicMain's input events and
// TimerMouse's tick forwarded to src/input, the members of scrolling, focus
// and window messages, and the events the interaction code raises.
//
// Every entry holds a reference to the control while it runs: a host
// handler may release the control, and the handler must still finish on a
// live object (the teardown then runs when the entry returns).
#include "control/control.h"

#include <array>
#include <new>

#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/scroll.h"
#include "input/wheel.h"
#include "model/errors.h"

namespace gm {

void Control::ConnectInput() {
  auto entry = [this](auto&& fn) {
    const std::shared_ptr<Control> keep_alive = weak_from_this().lock();
    Settle();  // input works on the whole list, as after LoadCSV
    input::Parts p = InputParts();
    fn(p);
  };
  PicMain.on.MouseDown = [entry](std::int16_t b, std::int16_t s, float x, float y) {
    entry([&](input::Parts& p) { input::PicMain_MouseDown(p, b, s, x, y); });
  };
  PicMain.on.MouseUp = [entry](std::int16_t b, std::int16_t s, float x, float y) {
    entry([&](input::Parts& p) { input::PicMain_MouseUp(p, b, s, x, y); });
  };
  PicMain.on.MouseMove = [entry](std::int16_t b, std::int16_t s, float x, float y) {
    entry([&](input::Parts& p) { input::PicMain_MouseMove(p, b, s, x, y); });
  };
  PicMain.on.DblClick = [entry] { entry([](input::Parts& p) { input::PicMain_DblClick(p); }); };
  PicMain.on.KeyDown = [entry](std::int16_t k, std::int16_t s) {
    entry([&](input::Parts& p) { input::PicMain_KeyDown(p, k, s); });
  };
  PicMain.on.KeyUp = [entry](std::int16_t k, std::int16_t s) {
    entry([&](input::Parts& p) { input::PicMain_KeyUp(p, k, s); });
  };
  PicMain.on.KeyPress = [entry](std::int16_t a) { entry([&](input::Parts& p) { input::PicMain_KeyPress(p, a); }); };
  PicMain.on.LostFocus = [entry] { entry([](input::Parts& p) { input::PicMain_LostFocus(p); }); };
  TimerTypeAhead->OnTick = [entry] { entry([](input::Parts& p) { input::TimerTypeAhead_Timer(p); }); };
  // A tick has nobody to report an error to: the error ends that tick's work,
  // and the timer goes on.
  TimerMouse->OnTick = [entry] {
    entry([](input::Parts& p) {
      try {
        input::TimerMouse_Timer(p);
      } catch (const RuntimeError&) {
        p.timer.SetEnabled(true);
      } catch (const std::bad_alloc&) {
        p.timer.SetEnabled(true);
      }
    });
  };
}

// ---- members -------------------------------------------------------------------

void Control::Scroll_Horiz(Bool16 IsIncrement, Bool16 IsLarge, Bool16 AutoRefresh) {
  input::Scroll_Horiz(model_, IsIncrement, IsLarge);
  if (AutoRefresh == model::kTrue) UserControl_Resize();
}
void Control::Scroll_Vert(Bool16 IsIncrement, Bool16 IsLarge, Bool16 AutoRefresh) {
  input::Scroll_Vert(model_, IsIncrement, IsLarge);
  if (AutoRefresh == model::kTrue) UserControl_Resize();
}

std::int32_t Control::Hwnd() { return static_cast<std::int32_t>(PicMain.hWnd()); }
std::int32_t Control::hDC() { return static_cast<std::int32_t>(PicMain.hDC()); }
std::int32_t Control::OrigWndproc() { return model_.mOrigWndproc; }
std::int32_t Control::WheelWindowProc(std::int32_t Hwnd, std::int32_t uMsg, std::int32_t wParam,
                                         std::int32_t lParam, Bool16 IsLarge, Bool16 AutoRefresh) {
  return input::WheelWindowProc(model_, PicMain.hWnd(), Hwnd, uMsg, wParam, lParam, IsLarge, AutoRefresh);
}

// The control's own loss of focus is PicMain's.
void Control::UserControl_LostFocus() { PicMain.FireLostFocus(); }

// ---- events of the interaction code ----------------------------------------------

namespace {
std::array<Variant, 4> MouseArgs(std::int16_t b, std::int16_t s, float x, float y) {
  return {Variant::I2(b), Variant::I2(s), Variant::R4(x), Variant::R4(y)};
}
}  // namespace

void Control::RaiseMouseDown(std::int16_t b, std::int16_t s, float x, float y) {
  Raise(EventId::kMouseDown, MouseArgs(b, s, x, y));
}
void Control::RaiseMouseUp(std::int16_t b, std::int16_t s, float x, float y) {
  Raise(EventId::kMouseUp, MouseArgs(b, s, x, y));
}
void Control::RaiseMouseMove(std::int16_t b, std::int16_t s, float x, float y) {
  Raise(EventId::kMouseMove, MouseArgs(b, s, x, y));
}
void Control::RaiseDblClick() { Raise(EventId::kDblClick, {}); }
void Control::RaiseItemClick(std::int32_t i, Bool16 v) {
  Raise(EventId::kItemClick, std::array{Variant::I4(i), Variant::Boolean(v == model::kTrue)});
}
void Control::RaiseItemCheck(std::int32_t i, Bool16 v) {
  Raise(EventId::kItemCheck, std::array{Variant::I4(i), Variant::Boolean(v == model::kTrue)});
}
void Control::RaiseColumnClick(std::int32_t c) { Raise(EventId::kColumnClick, std::array{Variant::I4(c)}); }
void Control::RaiseColumnArrange(std::int32_t c, std::int32_t w) {
  Raise(EventId::kColumnArrange, std::array{Variant::I4(c), Variant::I4(w)});
}
void Control::RaiseColumnResizing(std::int32_t c, std::int32_t w) {
  Raise(EventId::kColumnResizing, std::array{Variant::I4(c), Variant::I4(w)});
}
void Control::RaiseStartHorizScroll() { Raise(EventId::kStartHorizScroll, {}); }
void Control::RaiseEndHorizScroll() { Raise(EventId::kEndHorizScroll, {}); }
void Control::RaiseStartVertScroll() { Raise(EventId::kStartVertScroll, {}); }
void Control::RaiseEndVertScroll() { Raise(EventId::kEndVertScroll, {}); }
void Control::RaiseKeyDown(std::int16_t k, std::int16_t s) {
  Raise(EventId::kKeyDown, std::array{Variant::I2(k), Variant::I2(s)});
}
void Control::RaiseKeyPress(std::int16_t a) { Raise(EventId::kKeyPress, std::array{Variant::I2(a)}); }
void Control::RaiseKeyUp(std::int16_t k, std::int16_t s) {
  Raise(EventId::kKeyUp, std::array{Variant::I2(k), Variant::I2(s)});
}
bool Control::HostToolTipText(std::u16string* out) { return host_.ToolTipText(out); }

}  // namespace gm
