// Forwarded window messages: the host intercepts the messages of PicMain's
// window and hands them to WheelWindowProc, which turns a wheel message into
// one vertical scroll step. The control itself installs nothing.
#pragma once
#include <cstdint>

#include "model/list_model.h"
#include "platform/types.h"

namespace gm::input {

inline constexpr std::int32_t WM_MOUSEWHEEL = 522;

// -1 for a message addressed to another window than own (PicMain's), 0 for
// every message to own, used or not. Only the four message values matter.
std::int32_t WheelWindowProc(model::ListModel& m, platform::HWND own, std::int32_t Hwnd, std::int32_t uMsg,
                             std::int32_t wParam, std::int32_t lParam, model::Bool16 IsLarge,
                             model::Bool16 AutoRefresh);

}  // namespace gm::input
