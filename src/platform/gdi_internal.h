// What the surface needs from the handle tables: its device context and
// window are created with it and released with it.
#pragma once
#include "platform/gdi.h"

namespace gm::platform::detail {

// Both return 0 when the handle table is full.
HDC CreateSurfaceDC(Surface* surface, DeviceContext** dc);
HWND CreateSurfaceWindow(Surface* surface);
void DestroySurfaceDC(HDC hdc);
void DestroySurfaceWindow(HWND hwnd);

}  // namespace gm::platform::detail
