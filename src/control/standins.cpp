// Stand-ins for the members and notifications whose work comes with later
// changes (scrolling, window messages, CSV files, focus). Each member fails with run-time
// error 445, "Object doesn't support this action", so a host sees honestly
// that it is not there yet. Whoever builds one removes it from here.
#include "control/gridmantle.h"
#include "model/errors.h"

namespace gm {

namespace {
[[noreturn]] void NotYet() { throw RuntimeError(kErrNotSupported); }
}  // namespace

// Scrolling.
void Gridmantle::Scroll_Horiz(Bool16, Bool16, Bool16) { NotYet(); }
void Gridmantle::Scroll_Vert(Bool16, Bool16, Bool16) { NotYet(); }
std::int32_t Gridmantle::HSCROLL_VALUE() { NotYet(); }
std::int32_t Gridmantle::HSCROLL_MAX() { NotYet(); }
std::int32_t Gridmantle::VSCROLL_VALUE() { NotYet(); }
std::int32_t Gridmantle::VSCROLL_MAX() { NotYet(); }

// Window messages.
std::int32_t Gridmantle::Hwnd() { NotYet(); }
std::int32_t Gridmantle::hDC() { NotYet(); }
std::int32_t Gridmantle::OrigWndproc() { NotYet(); }
std::int32_t Gridmantle::WheelWindowProc(std::int32_t, std::int32_t, std::int32_t, std::int32_t, Bool16, Bool16) {
  NotYet();
}

// CSV files.
Bool16 Gridmantle::SaveCSV(std::u16string_view, Bool16, Bool16) { NotYet(); }
Bool16 Gridmantle::LoadCSV(std::u16string_view, std::int32_t, Bool16) { NotYet(); }

// Focus: losing it changes nothing until the keyboard work is in.
void Gridmantle::UserControl_LostFocus() {}

}  // namespace gm
