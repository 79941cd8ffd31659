// The AT-SPI bridge on a window of the SDL2 adapter: the window's control
// as the table, its position for screen extents, its focus and title, the
// bridge served from the loop and the loop woken by the bus. The bridge
// itself (adapters/atspi) knows no toolkit.
#include <SDL.h>

#include <gridmantle/accessibility.h>

#include "gridmantle/atspi_bridge.h"

namespace gm::sdl2 {

AtspiWindow* AtspiWindow::Start(Loop& loop, Window& window, const std::string& application_name,
                                 std::string* error) {
  std::unique_ptr<accessibility::Table> table =
      accessibility::Table::Attach(window.Control().shared_from_this());
  if (!table) {
    if (error) *error = "the control cannot be exposed";
    return nullptr;
  }
  std::unique_ptr<AtspiWindow> hook(new AtspiWindow(loop, std::move(table)));
  AtspiOptions options;
  options.application_name = application_name;
  const char* title = SDL_GetWindowTitle(window.SdlWindow());
  options.window_title = title ? title : application_name;
  SDL_Window* sdl = window.SdlWindow();
  options.window_geometry = [sdl, &window](int* x, int* y, int* w, int* h) {
    const SDL_Rect area = window.ControlArea();
    SDL_GetWindowPosition(sdl, x, y);
    *x += area.x;
    *y += area.y;
    *w = area.w;
    *h = area.h;
  };
  options.wake = [] { Loop::Wake(); };
  hook->bridge_ = AtspiBridge::Start(*hook->table_, options, error);
  if (!hook->bridge_) return nullptr;
  hook->bridge_->SetFocused((SDL_GetWindowFlags(sdl) & SDL_WINDOW_INPUT_FOCUS) != 0);
  loop.AddService(hook.get());
  return static_cast<AtspiWindow*>(window.AddHook(std::move(hook)));
}

AtspiWindow::AtspiWindow(Loop& loop, std::unique_ptr<accessibility::Table> table)
    : loop_(loop), table_(std::move(table)) {}

AtspiWindow::~AtspiWindow() {
  loop_.RemoveService(this);
  bridge_.reset();  // before the table it reads
}

bool AtspiWindow::OnSdlEvent(Window&, const SDL_Event& e) {
  if (bridge_ && e.type == SDL_WINDOWEVENT) {
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) bridge_->SetFocused(true);
    else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) bridge_->SetFocused(false);
  }
  return false;
}

void AtspiWindow::OnPresented(Window& window) {
  if (!bridge_) return;
  if (const char* title = SDL_GetWindowTitle(window.SdlWindow())) bridge_->SetWindowTitle(title);
}

int AtspiWindow::Prepare() { return bridge_ ? bridge_->WaitLimit() : -1; }
void AtspiWindow::Dispatch() {
  if (bridge_) bridge_->Pump();
}

}  // namespace gm::sdl2
