// The wheel message: the low 16 bits of wParam are the keys and buttons
// held, the high 16 bits the signed distance; lParam (the pointer position)
// is not used. One message is one step, whatever its distance, and a wheel
// turned with Shift, Ctrl or a button held is ignored. No event is raised.
#include "input/wheel.h"

#include "input/scroll.h"
#include "model/scroll.h"

namespace gm::input {

std::int32_t WheelWindowProc(model::ListModel& m, platform::HWND own, std::int32_t Hwnd, std::int32_t uMsg,
                             std::int32_t wParam, std::int32_t /*lParam*/, model::Bool16 IsLarge,
                             model::Bool16 AutoRefresh) {
  if (static_cast<platform::HWND>(Hwnd) != own) return -1;
  const auto w = static_cast<std::uint32_t>(wParam);
  if (uMsg == WM_MOUSEWHEEL && (w & 0xFFFFu) == 0) {
    const std::int32_t step = IsLarge == model::kTrue ? model::PageStep(m.mVScrollLargeChange) : m.mVScrollSmallChange;
    const auto delta = static_cast<std::int16_t>(w >> 16);
    // Towards the user scrolls down the list.
    StepVert(m, delta < 0, step);
    if (AutoRefresh == model::kTrue) m.Refresh();
  }
  return 0;
}

}  // namespace gm::input
