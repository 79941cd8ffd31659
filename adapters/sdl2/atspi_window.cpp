// The AT-SPI bridge on a window of the SDL2 adapter: the window's control
// as the table, its position for screen extents, its focus and title, the
// bridge served from the loop and the loop woken by the bus. The bridge
// itself (adapters/atspi) knows no toolkit.
//
// Keys: on X the reader takes keys through the application, as a toolkit
// hands them over; SDL's window-system events give the X key (keycode,
// modifiers, keysym) before SDL turns it into its own, so the reader is
// asked with exactly what a toolkit would pass, and the key and its text
// events SDL makes of a key the reader took never reach the control.
#include "gridmantle/atspi_bridge.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <gridmantle/accessibility.h>

#if defined(GM_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define GM_X_KEYS 1
#endif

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
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(sdl, &info) && info.subsystem == SDL_SYSWM_X11) {
#ifdef GM_X_KEYS
    hook->x_window_ = info.info.x11.window;
    hook->sdl_window_ = sdl;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(&AtspiWindow::WatchKeys, hook.get());
#endif
  }
  loop.AddService(hook.get());
  return static_cast<AtspiWindow*>(window.AddHook(std::move(hook)));
}

AtspiWindow::AtspiWindow(Loop& loop, std::unique_ptr<accessibility::Table> table)
    : loop_(loop), table_(std::move(table)) {}

AtspiWindow::~AtspiWindow() {
  if (x_window_) SDL_DelEventWatch(&AtspiWindow::WatchKeys, this);
  loop_.RemoveService(this);
  bridge_.reset();  // before the table it reads
}

bool AtspiWindow::OnSdlEvent(Window&, const SDL_Event& e) {
  if (bridge_ && e.type == SDL_WINDOWEVENT) {
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) bridge_->SetFocused(true);
    else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) bridge_->SetFocused(false);
  }
  if (taken_.empty() || (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP && e.type != SDL_TEXTINPUT)) return false;
  const SDL_Scancode code = e.type == SDL_TEXTINPUT ? SDL_SCANCODE_UNKNOWN : e.key.keysym.scancode;
  const auto it = std::find_if(taken_.begin(), taken_.end(), [&](const TakenKey& t) {
    return t.type == e.type && t.timestamp == e.common.timestamp && t.scancode == code;
  });
  if (it == taken_.end()) return false;
  taken_.erase(it);
  return true;
}

int AtspiWindow::WatchKeys(void* self, SDL_Event* e) {
  AtspiWindow& w = *static_cast<AtspiWindow*>(self);
  if (!w.bridge_) return 0;
#ifdef GM_X_KEYS
  if (e->type == SDL_SYSWMEVENT && e->syswm.msg && e->syswm.msg->subsystem == SDL_SYSWM_X11) {
    XEvent& x = e->syswm.msg->msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease) {
      w.reader_took_ = false;
      return 0;
    }
    // X may name a window of SDL's own beside it (its input window).
    if (x.xkey.window != w.x_window_ && SDL_GetKeyboardFocus() != w.sdl_window_) return 0;
    AtspiKey key;
    key.press = x.type == KeyPress;
    key.keycode = x.xkey.keycode;
    key.modifiers = x.xkey.state;
    key.time = static_cast<unsigned>(x.xkey.time);
    char buf[32] = {};
    KeySym sym = NoSymbol;
    const int n = XLookupString(&x.xkey, buf, sizeof buf - 1, &sym, nullptr);
    key.keysym = static_cast<unsigned>(sym);
    // As the toolkits pass it: the typed text when it is visible or typed
    // with Control, else the keysym's name. XLookupString gives Latin-1.
    const unsigned char c0 = static_cast<unsigned char>(buf[0]);
    if (n > 0 && ((x.xkey.state & ControlMask) || (c0 > 0x20 && c0 != 0x7F && !(c0 >= 0x80 && c0 < 0xA1)))) {
      for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c < 0x80) {
          key.text += static_cast<char>(c);
        } else {
          key.text += static_cast<char>(0xC0 | (c >> 6));
          key.text += static_cast<char>(0x80 | (c & 0x3F));
        }
      }
    } else if (const char* name = sym != NoSymbol ? XKeysymToString(sym) : nullptr) {
      key.text = name;
    }
    w.reader_took_ = w.bridge_->Key(key);
    return 0;
  }
#endif
  if (!w.reader_took_) return 0;
  // What SDL makes of the X key follows it straight away, before the next
  // window-system event; a key and its text.
  if (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) {
    if (w.taken_.size() > 64) w.taken_.erase(w.taken_.begin());
    w.taken_.push_back({e->type, e->key.timestamp, e->key.keysym.scancode});
  } else if (e->type == SDL_TEXTINPUT) {
    if (w.taken_.size() > 64) w.taken_.erase(w.taken_.begin());
    w.taken_.push_back({e->type, e->text.timestamp, SDL_SCANCODE_UNKNOWN});
  }
  return 0;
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
