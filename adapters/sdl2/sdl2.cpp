// The SDL2 adapter (gridmantle/sdl2.h). Its map:
//   - Loop: starting SDL's video without its invisible drivers, the wait that
//     sleeps until the next SDL event, timer deadline, tooltip or service;
//   - Window: the control's host, SDL input to surface input, presenting the
//     pixels, the pointer shape and the tooltip;
//   - keys: SDL keys to virtual-key codes.
#include "gridmantle/sdl2.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "gridmantle/text.h"

namespace gm::sdl2 {

namespace {

// The keys and buttons word of the wheel message (the control scrolls only
// when none are held), as the window system spells it.
constexpr std::int32_t kMkLButton = 1, kMkRButton = 2, kMkShift = 4, kMkControl = 8, kMkMButton = 16;

std::int16_t ButtonOf(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return kButtonPrimary;
    case SDL_BUTTON_RIGHT: return kButtonSecondary;
    case SDL_BUTTON_MIDDLE: return kButtonMiddle;
    default: return 0;
  }
}
std::int16_t ButtonsHeld(Uint32 state) {
  return static_cast<std::int16_t>(((state & SDL_BUTTON_LMASK) ? kButtonPrimary : 0) |
                                   ((state & SDL_BUTTON_RMASK) ? kButtonSecondary : 0) |
                                   ((state & SDL_BUTTON_MMASK) ? kButtonMiddle : 0));
}

// Keys that type a control character, which SDL's text input does not report.
std::int16_t ControlCharacter(std::int16_t key, std::int16_t shift) {
  if (key == vk::kBack || key == vk::kTab || key == vk::kReturn || key == vk::kEscape) return key;
  if ((shift & kCtrlMask) && !(shift & kAltMask) && key >= vk::Letter('A') && key <= vk::Letter('Z'))
    return static_cast<std::int16_t>(key - vk::Letter('A') + 1);
  return 0;
}

Uint32 g_wake_event = 0;

}  // namespace

// ---- keys -----------------------------------------------------------------------

std::int16_t ShiftBits(Uint16 mod) {
  return static_cast<std::int16_t>(((mod & KMOD_SHIFT) ? kShiftMask : 0) | ((mod & KMOD_CTRL) ? kCtrlMask : 0) |
                                   ((mod & KMOD_ALT) ? kAltMask : 0));
}

std::int16_t VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return vk::Letter(static_cast<char>('a' + (k - SDLK_a)));
  if (k >= SDLK_0 && k <= SDLK_9) return vk::Digit(k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return vk::Function(1 + (k - SDLK_F1));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<std::int16_t>(vk::kNumpad0 + 1 + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_BACKSPACE: return vk::kBack;
    case SDLK_TAB: return vk::kTab;
    case SDLK_RETURN: case SDLK_KP_ENTER: return vk::kReturn;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return vk::kShift;
    case SDLK_LCTRL: case SDLK_RCTRL: return vk::kControl;
    case SDLK_LALT: case SDLK_RALT: return vk::kMenu;
    case SDLK_PAUSE: return vk::kPause;
    case SDLK_CAPSLOCK: return vk::kCapital;
    case SDLK_ESCAPE: return vk::kEscape;
    case SDLK_SPACE: return vk::kSpace;
    case SDLK_PAGEUP: return vk::kPageUp;
    case SDLK_PAGEDOWN: return vk::kPageDown;
    case SDLK_END: return vk::kEnd;
    case SDLK_HOME: return vk::kHome;
    case SDLK_LEFT: return vk::kLeft;
    case SDLK_UP: return vk::kUp;
    case SDLK_RIGHT: return vk::kRight;
    case SDLK_DOWN: return vk::kDown;
    case SDLK_INSERT: return vk::kInsert;
    case SDLK_DELETE: return vk::kDelete;
    case SDLK_KP_0: return vk::kNumpad0;
    case SDLK_KP_MULTIPLY: return vk::kMultiply;
    case SDLK_KP_PLUS: return vk::kAdd;
    case SDLK_KP_MINUS: return vk::kSubtract;
    case SDLK_KP_PERIOD: return vk::kDecimal;
    case SDLK_KP_DIVIDE: return vk::kDivide;
    // The punctuation keys of a US keyboard, by the codes the window system gives them.
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    case SDLK_LEFTBRACKET: return 219;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 221;
    case SDLK_QUOTE: return 222;
    default: return 0;
  }
}

std::int16_t VirtualKey(SDL_Keycode k, Uint16 mod) {
  if ((mod & KMOD_NUM) == 0) {
    switch (k) {
      case SDLK_KP_8: return vk::kUp;
      case SDLK_KP_2: return vk::kDown;
      case SDLK_KP_4: return vk::kLeft;
      case SDLK_KP_6: return vk::kRight;
      case SDLK_KP_7: return vk::kHome;
      case SDLK_KP_1: return vk::kEnd;
      case SDLK_KP_9: return vk::kPageUp;
      case SDLK_KP_3: return vk::kPageDown;
      case SDLK_KP_0: return vk::kInsert;
      case SDLK_KP_PERIOD: return vk::kDelete;
      case SDLK_KP_5: return 12;  // Clear
      default: break;
    }
  }
  return VirtualKey(k);
}

// ---- the loop -------------------------------------------------------------------

struct Loop::Impl {
  SteadyClock clock;
  bool sdl_started = false;
  std::vector<Window*> windows;
  std::vector<LoopService*> services;
  SDL_Cursor* size_we = nullptr;

  Window* WindowOf(Uint32 id) const {
    for (Window* w : windows)
      if (w->window_ && SDL_GetWindowID(w->window_) == id) return w;
    return nullptr;
  }
};

Loop::Loop() : impl_(std::make_unique<Impl>()) {}

Loop::~Loop() {
  if (!impl_->sdl_started) return;
  if (impl_->size_we) SDL_FreeCursor(impl_->size_we);
  SDL_Quit();
}

gm::Clock& Loop::Clock() { return impl_->clock; }

// SDL falls back on its offscreen and dummy drivers when no display answers,
// and a window nobody sees would then run until killed. Those two are used
// only when SDL_VIDEODRIVER asks for them; otherwise the drivers of the
// displays the environment names are tried, and none answering is an error.
bool Loop::Open(std::string* error) {
  if (impl_->sdl_started) return true;
  bool ok = false;
  if (const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER); asked && *asked) {
    ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    if (!ok) *error = SDL_GetError();
  } else {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_x11 = x11 && *x11, has_wayland = wayland && *wayland;
    std::string drivers;
    if (has_wayland) drivers += "wayland,";
    if (has_x11) drivers += "x11,";
    drivers += "KMSDRM";  // the console, where SDL may draw without a window system
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {
      const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
      ok = driver != "offscreen" && driver != "dummy";
      if (!ok) SDL_Quit();
    }
    if (!ok && !has_x11 && !has_wayland) {
      *error = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
    } else if (!ok) {
      *error = "no display answers at";
      if (has_wayland) *error += std::string(" WAYLAND_DISPLAY=") + wayland;
      if (has_x11) *error += std::string(has_wayland ? " or" : "") + " DISPLAY=" + x11;
    }
  }
  if (!ok) return false;
  impl_->sdl_started = true;
  g_wake_event = SDL_RegisterEvents(1);
  impl_->size_we = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
  SDL_StartTextInput();
  return true;
}

void Loop::AddService(LoopService* service) {
  if (std::find(impl_->services.begin(), impl_->services.end(), service) == impl_->services.end())
    impl_->services.push_back(service);
}

void Loop::RemoveService(LoopService* service) { std::erase(impl_->services, service); }

void Loop::Wake() {
  if (g_wake_event == 0) return;
  SDL_Event e{};
  e.type = g_wake_event;
  SDL_PushEvent(&e);
}

int Loop::Run() {
  while (RunOnce(-1)) {
  }
  return 0;
}

bool Loop::RunOnce(int max_wait_ms) {
  if (!running_) return false;
  // Sleep until the first of: an SDL event, the timer's deadline, a tooltip
  // falling due, a service's limit, the caller's limit.
  int wait = max_wait_ms;
  auto limit = [&wait](int ms) {
    if (ms >= 0 && (wait < 0 || ms < wait)) wait = ms;
  };
  limit(impl_->clock.MillisecondsToDeadline());
  for (Window* w : impl_->windows) limit(w->NeedsPresent() ? 0 : w->TooltipWait());
  for (LoopService* s : impl_->services) limit(s->Prepare());
  auto deliver = [this](const SDL_Event& e) {
    if (e.type == g_wake_event) return;
    Uint32 id = 0;
    switch (e.type) {
      case SDL_WINDOWEVENT: id = e.window.windowID; break;
      case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: id = e.button.windowID; break;
      case SDL_MOUSEMOTION: id = e.motion.windowID; break;
      case SDL_MOUSEWHEEL: id = e.wheel.windowID; break;
      case SDL_KEYDOWN: case SDL_KEYUP: id = e.key.windowID; break;
      case SDL_TEXTINPUT: id = e.text.windowID; break;
    }
    if (Window* w = id ? impl_->WindowOf(id) : nullptr) {
      w->Handle(e);
      return;
    }
    if (OnEvent) OnEvent(e);
    if (e.type == SDL_QUIT) running_ = false;
  };
  SDL_Event e;
  if (wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait)) {
    deliver(e);
    while (running_ && SDL_PollEvent(&e)) deliver(e);
  }
  impl_->clock.DeliverDue();
  for (LoopService* s : std::vector<LoopService*>(impl_->services)) s->Dispatch();
  for (Window* w : impl_->windows) w->Present();
  return running_;
}

// ---- the window -----------------------------------------------------------------

// The control's host: events to the window's sink and hooks, its timer on
// the loop's clock, the tooltip text the window offers.
class Window::Host : public gm::Host {
 public:
  explicit Host(Window& w) : w_(w) {}
  void RaiseEvent(EventId id, std::span<const Variant> args) override { w_.RaiseToHooks(id, args); }
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<Font> AmbientFont() override { return Font::CreateDefault(); }
  bool ToolTipText(std::u16string* out) override {
    *out = w_.tooltip_text_;
    return true;
  }
  gm::Clock& Clock() override { return w_.loop_.Clock(); }
  void RequestRepaint(const SurfaceRect&) override { w_.dirty_ = true; }
  void PointerChanged(std::int16_t) override { w_.UpdatePointer(); }
  void ToolTipChanged(std::u16string_view) override {
    if (w_.tooltip_shown_) w_.dirty_ = true;  // a new text in the box, or none
  }
  void SetClipboardText(std::u16string_view text) override { SDL_SetClipboardText(ToUtf8(text).c_str()); }

 private:
  Window& w_;
};

Window::Window(Loop& loop, const WindowOptions& options)
    : loop_(loop), options_(options), host_(std::make_unique<Host>(*this)), tooltip_text_(options.tooltip) {}

std::unique_ptr<Window> Window::Open(Loop& loop, const WindowOptions& options, std::string* error) {
  std::unique_ptr<Window> w(new Window(loop, options));
  if (!w->Create(error)) return nullptr;
  return w;
}

bool Window::Create(std::string* error) {
  if (!loop_.impl_->sdl_started) {
    *error = "the loop is not open";
    return false;
  }
  options_.strip_height = std::max(0, options_.strip_height);
  try {
    control_ = Gridmantle::Create(*host_);
  } catch (const Error& e) {
    *error = std::string("the control cannot be made: ") + e.what();
    return false;
  }
  try {
    if (options_.scale != 0) control_->Scale(options_.scale);
  } catch (const Error& e) {
    *error = std::string("the control cannot take the scale: ") + e.what();
    return false;
  }
  const float fixed = control_->Scale();
  const auto at_scale = [fixed](int v) { return static_cast<int>(std::lround(static_cast<double>(v) * fixed)); };
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, at_scale(options_.width)),
                             std::max(1, at_scale(options_.height) + options_.strip_height),
                             SDL_WINDOW_HIDDEN | (options_.resizable ? SDL_WINDOW_RESIZABLE : 0));
  if (!window_) {
    *error = SDL_GetError();
    return false;
  }
  loop_.impl_->windows.push_back(this);
  FollowScreen();
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  ResizeControl(w, h);
  control_->UserControl_Show();
  return true;
}

Window::~Window() {
  std::erase(loop_.impl_->windows, this);
  hooks_.clear();
  control_.reset();  // the teardown; Terminate reaches the sink
  if (window_) SDL_DestroyWindow(window_);
}

SDL_Rect Window::ControlArea() const {
  return SDL_Rect{0, 0, control_->PicMain.Width(), control_->PicMain.Height()};
}

WindowHook* Window::AddHook(std::unique_ptr<WindowHook> hook) {
  hooks_.push_back(std::move(hook));
  dirty_ = true;
  return hooks_.back().get();
}

void Window::RaiseToHooks(EventId id, std::span<const Variant> args) {
  if (OnControlEvent) OnControlEvent(id, args);
  for (auto& h : hooks_) h->OnControlEvent(*this, id, args);
}

float Window::ScreenScale() const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GetWindowSizeInPixels(window_, &pw, &ph);
  double scale = 1.0;
  if (w > 0 && pw > 0 && pw != w) {
    scale = static_cast<double>(pw) / w;
  } else {
    float ddpi = 0, hdpi = 0, vdpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window_);
    // Below 120 pixels per inch a screen is taken as an ordinary one: many
    // report 96 to 110 for what is drawn at scale 1.
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, &hdpi, &vdpi) == 0 && hdpi >= 120.0f)
      scale = std::round(hdpi / 96.0 * 4.0) / 4.0;
  }
  return static_cast<float>(std::clamp(scale, 1.0, 4.0));
}

void Window::FollowScreen() {
  if (options_.scale != 0 || !control_) return;
  const float now = control_->Scale(), scale = ScreenScale();
  if (scale == now) return;
  // The window keeps its size in points: its pixels grow with the scale.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const double r = static_cast<double>(scale) / now;
  try {
    control_->Scale(scale);
  } catch (const Error&) {
    return;  // a list the scale would overflow stays as it is
  }
  SDL_SetWindowSize(window_, std::max(1, static_cast<int>(std::lround((w) * r))),
                    std::max(1, static_cast<int>(std::lround((h - options_.strip_height) * r)) + options_.strip_height));
  SDL_GetWindowSize(window_, &w, &h);
  ResizeControl(w, h);
}

void Window::ResizeControl(int width, int height) {
  control_->SetExtent(std::max(0, width), std::max(0, height - options_.strip_height));
  dirty_ = true;
}

void Window::SetPointer(std::int16_t shape) {
  if (shape == pointer_) return;
  pointer_ = shape;
  SDL_Cursor* c = shape == kPointerSizeWE ? loop_.impl_->size_we : SDL_GetDefaultCursor();
  if (c) SDL_SetCursor(c);
}

// As the wheel message to PicMain's window: the distance in the high word,
// the keys and buttons held in the low word.
void Window::SendWheel(const SDL_MouseWheelEvent& e) {
  const int notches = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
  if (notches == 0) return;
  const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  const Uint16 mod = SDL_GetModState();
  const std::int32_t keys = ((buttons & SDL_BUTTON_LMASK) ? kMkLButton : 0) |
                            ((buttons & SDL_BUTTON_RMASK) ? kMkRButton : 0) |
                            ((buttons & SDL_BUTTON_MMASK) ? kMkMButton : 0) | ((mod & KMOD_SHIFT) ? kMkShift : 0) |
                            ((mod & KMOD_CTRL) ? kMkControl : 0);
  const std::int32_t delta = std::clamp(notches * kWheelDelta, -32768, 32767);
  const std::uint32_t wparam =
      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16) | static_cast<std::uint32_t>(keys);
  control_->WheelWindowProc(control_->Hwnd(), kWmMouseWheel, static_cast<std::int32_t>(wparam), 0,
                            ToBool16(options_.wheel_large), kTrue);
}

void Window::Handle(const SDL_Event& e) {
  for (auto& h : hooks_)
    if (h->OnSdlEvent(*this, e)) return;
  Surface& pic = control_->PicMain;
  const SDL_Rect area = ControlArea();
  switch (e.type) {
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: ResizeControl(e.window.data1, e.window.data2); break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: FollowScreen(); break;  // moved to another screen
        case SDL_WINDOWEVENT_EXPOSED: dirty_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: control_->UserControl_GotFocus(); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: control_->UserControl_LostFocus(); break;
        case SDL_WINDOWEVENT_ENTER: mouse_inside_ = true; break;
        case SDL_WINDOWEVENT_LEAVE: mouse_inside_ = false; break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN: {
      last_motion_ = SDL_GetTicks();
      const std::int16_t b = ButtonOf(e.button.button);
      if (b == 0 || e.button.y >= area.h) break;  // a press in the host's strip is the host's
      pressed_ = true;
      SDL_CaptureMouse(SDL_TRUE);  // a drag goes on outside the window
      // The second press of a double click comes as DblClick in place of its MouseDown.
      if (e.button.clicks % 2 == 0) pic.FireDblClick();
      else pic.FireMouseDown(b, ShiftBits(SDL_GetModState()), static_cast<float>(e.button.x),
                             static_cast<float>(e.button.y));
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      last_motion_ = SDL_GetTicks();
      const std::int16_t b = ButtonOf(e.button.button);
      if (b == 0 || !pressed_) break;
      if (ButtonsHeld(SDL_GetMouseState(nullptr, nullptr)) == 0) {
        SDL_CaptureMouse(SDL_FALSE);
        pressed_ = false;
      }
      pic.FireMouseUp(b, ShiftBits(SDL_GetModState()), static_cast<float>(e.button.x),
                      static_cast<float>(e.button.y));
      break;
    }
    case SDL_MOUSEMOTION:
      last_motion_ = SDL_GetTicks();
      mouse_x_ = e.motion.x;
      mouse_y_ = e.motion.y;
      mouse_inside_ = true;
      if (e.motion.y < area.h || pressed_) {
        pic.FireMouseMove(pressed_ ? ButtonsHeld(e.motion.state) : 0, ShiftBits(SDL_GetModState()),
                          static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      }
      break;
    case SDL_MOUSEWHEEL:
      last_motion_ = SDL_GetTicks();
      SendWheel(e.wheel);
      break;
    case SDL_KEYDOWN: {
      const std::int16_t vk = VirtualKey(e.key.keysym.sym, e.key.keysym.mod);
      if (vk == 0) break;
      const std::int16_t shift = ShiftBits(e.key.keysym.mod);
      pic.FireKeyDown(vk, shift);
      if (std::int16_t ch = ControlCharacter(vk, shift)) pic.FireKeyPress(ch);
      break;
    }
    case SDL_KEYUP: {
      const std::int16_t vk = VirtualKey(e.key.keysym.sym, e.key.keysym.mod);
      if (vk != 0) pic.FireKeyUp(vk, ShiftBits(e.key.keysym.mod));
      break;
    }
    case SDL_TEXTINPUT: {
      for (char16_t u : FromUtf8(e.text.text)) pic.FireKeyPress(static_cast<std::int16_t>(u));
      break;
    }
  }
  UpdatePointer();
}

// The control's pointer over the control (and while a press that began
// there lasts); over the host's strip the window's own.
void Window::UpdatePointer() {
  SetPointer(mouse_y_ < ControlArea().h || pressed_ ? control_->PicMain.MousePointer() : std::int16_t{kPointerDefault});
}

bool Window::TooltipDue() const {
  return mouse_inside_ && mouse_y_ < ControlArea().h && !control_->PicMain.ToolTipText().empty() &&
         SDL_GetTicks() - last_motion_ >= static_cast<Uint32>(options_.tooltip_delay_ms) &&
         SDL_GetMouseState(nullptr, nullptr) == 0;
}

int Window::TooltipWait() const {
  if (!mouse_inside_ || tooltip_shown_ || control_->PicMain.ToolTipText().empty()) return -1;
  const Uint32 idle = SDL_GetTicks() - last_motion_;
  const Uint32 delay = static_cast<Uint32>(options_.tooltip_delay_ms);
  return idle >= delay ? 0 : static_cast<int>(delay - idle);
}

// The tooltip: a pale box under the pointer with the control's tooltip text,
// in the default font, drawn over the control's pixels.
void Window::DrawTooltip(SDL_Surface* out) {
  const std::u16string& text = control_->PicMain.ToolTipText();
  if (text.empty()) return;
  const FontAttrs font;
  const int w = std::min(TextLineWidth(font, text) + 8, out->w);
  const int h = TextLineHeight(font) + 4;
  if (w <= 2 || h <= 4) return;
  std::vector<std::uint32_t> box(static_cast<std::size_t>(w) * h, 0xE1FFFF);
  for (int x = 0; x < w; ++x) box[x] = box[static_cast<std::size_t>(h - 1) * w + x] = 0;
  for (int y = 0; y < h; ++y) box[static_cast<std::size_t>(y) * w] = box[static_cast<std::size_t>(y) * w + w - 1] = 0;
  // The text inside the frame only.
  DrawTextLine(PixelView{box.data() + w + 1, w - 2, h - 2, w * 4}, 3, 1, font, text, 0x000000);
  const int x = std::clamp(mouse_x_, 0, std::max(0, out->w - w));
  int y = mouse_y_ + 20;
  if (y + h > out->h) y = std::max(0, mouse_y_ - h - 4);
  const int rows = std::min(h, out->h - y);
  if (rows <= 0) return;
  auto* dst = static_cast<Uint8*>(out->pixels) + y * out->pitch + x * out->format->BytesPerPixel;
  SDL_ConvertPixels(w, rows, SDL_PIXELFORMAT_XBGR8888, box.data(), w * 4, out->format->format, dst, out->pitch);
}

bool Window::NeedsPresent() const {
  return dirty_ || TooltipDue() != tooltip_shown_;
}

void Window::Present() {
  if (!NeedsPresent()) return;
  const bool tooltip = TooltipDue();
  SDL_Surface* out = SDL_GetWindowSurface(window_);
  if (!out) return;
  const Surface& px = control_->PicMain;
  if (px.Width() != out->w || px.Height() != std::max(0, out->h - options_.strip_height)) {
    // The window changed size and the resize has not reached us yet.
    ResizeControl(out->w, out->h);
  }
  if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
  SDL_ConvertPixels(px.Width(), std::min(px.Height(), out->h), SDL_PIXELFORMAT_XBGR8888, px.Pixels(), px.Pitch(),
                    out->format->format, out->pixels, out->pitch);
  for (auto& h : hooks_) h->OnPresent(*this, out);
  if (tooltip) DrawTooltip(out);
  if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
  SDL_UpdateWindowSurface(window_);
  // Shown with its first picture: a host that fails while filling the list
  // before that never flashes an empty window.
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) SDL_ShowWindow(window_);
  dirty_ = false;
  tooltip_shown_ = tooltip;
  for (auto& h : hooks_) h->OnPresented(*this);
}

}  // namespace gm::sdl2
