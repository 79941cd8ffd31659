// gridmantle view FILE.csv: the control on a CSV file in an SDL2 window.
//
// The viewer is a host like any other:
//   - the window's pixels are PicMain's bitmap, copied after each repaint;
//     the control's extent follows the window's size;
//   - SDL mouse and key events become PicMain's events (the second press of
//     a double click arrives as DblClick, SDL keys as virtual-key codes,
//     typed text as KeyPress);
//   - TimerMouse runs on SDL timers; a tick is posted to the event queue and
//     delivered on this thread;
//   - the wheel is sent as the wheel message to PicMain's window, whose
//     procedure the viewer replaces by one forwarding to WheelWindowProc, as
//     a host that intercepts the window's messages does;
//   - the ToolTipText the host offers is shown when the mouse rests;
//   - the viewer's own keys (Ctrl+S save, F5 reload, Ctrl+F / F3 find,
//     Ctrl+Q quit) are handled in the host's KeyDown handler.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/gridmantle/commands.h"
#include "apps/gridmantle/listfile.h"

#ifndef GM_HAVE_SDL2

namespace gm::app {
int RunView(int, char**) {
  std::fprintf(stderr,
               "gridmantle view: this gridmantle was built without SDL2, which the window needs.\n"
               "  Install it (Debian: apt-get install libsdl2-dev, or scripts/deps.sh) and build again:\n"
               "  cmake -S . -B build/release && cmake --build build/release\n"
               "  Without a window, `gridmantle render FILE.csv -o OUT.png` draws the same list.\n");
  return 1;
}
}  // namespace gm::app

#else

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "apps/gridmantle/json.h"
#include "model/errors.h"
#include "platform/gdi.h"
#include "platform/text_engine.h"

namespace gm::app {

namespace {

using Steady = std::chrono::steady_clock;
double MsSince(Steady::time_point t) {
  return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

// ---- TimerMouse on SDL timers ----------------------------------------------------
//
// SDL calls a timer's callback on its own thread; the callback only posts a
// tick event (at most one waiting per timer), and the loop delivers it here.
// A slot outlives its timer until the clock goes, after SDL_Quit has stopped
// SDL's timer thread, so a late callback never touches freed memory.

Uint32 g_tick_event = 0;

class SdlTimer;
struct TimerSlot {
  std::atomic<bool> pending{false};
  std::atomic<std::uint32_t> generation{0};
  SdlTimer* timer = nullptr;  // UI thread only; null once the timer is gone
  SDL_TimerID sdl_id = 0;
};

Uint32 PostTick(Uint32 interval, void* param) {
  TimerSlot* slot = static_cast<TimerSlot*>(param);
  if (!slot->pending.exchange(true)) {
    SDL_Event e{};
    e.type = g_tick_event;
    e.user.data1 = slot;
    e.user.code = static_cast<Sint32>(slot->generation.load());
    SDL_PushEvent(&e);
  }
  return interval;
}

class SdlTimer : public platform::Timer {
 public:
  explicit SdlTimer(TimerSlot* slot) : slot_(slot) { slot_->timer = this; }
  ~SdlTimer() override {
    Stop();
    slot_->timer = nullptr;
  }
  void SetInterval(std::int32_t ms) override {
    interval_ = ms;
    if (enabled_) Start();  // a new interval counts from now
  }
  std::int32_t Interval() const override { return interval_; }
  void SetEnabled(bool on) override {
    enabled_ = on;
    if (on) Start();
    else Stop();
  }
  bool Enabled() const override { return enabled_; }
  // A posted tick: runs OnTick unless the timer was stopped or restarted since.
  void Deliver(std::uint32_t generation) {
    if (enabled_ && interval_ > 0 && generation == slot_->generation.load() && OnTick) OnTick();
  }

 private:
  void Start() {
    Stop();
    if (interval_ <= 0) return;
    slot_->sdl_id = SDL_AddTimer(static_cast<Uint32>(interval_), PostTick, slot_);
  }
  void Stop() {
    if (slot_->sdl_id != 0) SDL_RemoveTimer(slot_->sdl_id);
    slot_->sdl_id = 0;
    slot_->generation.fetch_add(1);  // ticks already posted are stale
  }
  TimerSlot* slot_;
  std::int32_t interval_ = 0;
  bool enabled_ = false;
};

class SdlClock : public platform::Clock {
 public:
  std::unique_ptr<platform::Timer> CreateTimer() override {
    slots_.push_back(std::make_unique<TimerSlot>());
    return std::make_unique<SdlTimer>(slots_.back().get());
  }
  static void Deliver(const SDL_UserEvent& e) {
    TimerSlot* slot = static_cast<TimerSlot*>(e.data1);
    slot->pending.store(false);
    if (slot->timer) slot->timer->Deliver(static_cast<std::uint32_t>(e.code));
  }

 private:
  std::vector<std::unique_ptr<TimerSlot>> slots_;
};

// ---- SDL input to surface input --------------------------------------------------

std::int16_t ShiftOf(Uint16 mod) {
  return static_cast<std::int16_t>(((mod & KMOD_SHIFT) ? 1 : 0) | ((mod & KMOD_CTRL) ? 2 : 0) |
                                   ((mod & KMOD_ALT) ? 4 : 0));
}
std::int16_t ButtonOf(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
  }
}
std::int16_t ButtonsHeld(Uint32 state) {
  return static_cast<std::int16_t>(((state & SDL_BUTTON_LMASK) ? 1 : 0) | ((state & SDL_BUTTON_RMASK) ? 2 : 0) |
                                   ((state & SDL_BUTTON_MMASK) ? 4 : 0));
}

// The virtual-key code of an SDL key; 0 for keys that have none here.
std::int16_t VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<std::int16_t>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<std::int16_t>(k);
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<std::int16_t>(112 + (k - SDLK_F1));
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<std::int16_t>(97 + (k - SDLK_KP_1));
  switch (k) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 13;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL: case SDLK_RCTRL: return 17;
    case SDLK_LALT: case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: return 110;
    case SDLK_KP_DIVIDE: return 111;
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

// Keys that type a control character, which text input does not report.
std::int16_t ControlCharacter(std::int16_t vk, std::int16_t shift) {
  if (vk == 8 || vk == 9 || vk == 13 || vk == 27) return vk;
  if ((shift & 2) && !(shift & 4) && vk >= 'A' && vk <= 'Z') return static_cast<std::int16_t>(vk - 'A' + 1);
  return 0;
}

constexpr std::uint32_t kWmMouseWheel = 522;
constexpr std::int32_t kMkLButton = 1, kMkRButton = 2, kMkShift = 4, kMkControl = 8, kMkMButton = 16;

// ---- the viewer ------------------------------------------------------------------

struct ViewOptions {
  ListOptions list;
  bool log_events = false, log_frames = false, wheel_large = false;
  std::int64_t frames = 0;  // quit after this many frames; 0: run until closed
  std::u16string tooltip;
  bool tooltip_given = false;
};

class Viewer {
 public:
  explicit Viewer(const ViewOptions& o) : o_(o), host_(clock_) {}
  int Run();

 private:
  bool Open();
  void OnEvent(EventId id, std::span<const Variant> args);
  void OnViewerKey(std::int16_t key, std::int16_t shift);
  void OnFindChar(std::int16_t ch);
  void Handle(const SDL_Event& e);
  void HookWheel();
  void Present();
  void DrawTooltip(SDL_Surface* out);
  void UpdateTitle();
  void Save();
  void Reload();
  void Find(bool again);
  void Status(std::string s) {
    status_ = std::move(s);
    std::fprintf(stderr, "gridmantle view: %s\n", status_.c_str());
  }

  ViewOptions o_;
  SdlClock clock_;  // declared before the host and the control: it outlives both
  ProgramHost host_;
  std::shared_ptr<Gridmantle> ctl_;
  SDL_Window* window_ = nullptr;
  LoadResult loaded_;
  std::int32_t wndproc_ = 0, prev_wndproc_ = 0;
  bool running_ = true;
  std::int64_t presented_paints_ = -1;
  bool dirty_ = true;
  std::string last_event_, status_, title_;
  // Find: Ctrl+F starts typing a query (shown in the title), Enter looks, F3 looks again.
  bool typing_query_ = false;
  std::u16string query_;
  // Tooltip: shown when the mouse has rested this long over the window.
  static constexpr Uint32 kTooltipDelay = 600;
  Uint32 last_motion_ = 0;
  int mouse_x_ = 0, mouse_y_ = 0;
  bool mouse_inside_ = false, tooltip_shown_ = false;
  // Frames: a frame's time runs from the first event that led to it to its
  // presentation (repaint, copy, window update).
  Steady::time_point start_ = Steady::now();
  std::int64_t frame_count_ = 0;
  double worst_frame_ms_ = 0, first_frame_ms_ = 0;
  Steady::time_point work_start_, last_frame_;
  bool working_ = false;
};

bool Viewer::Open() {
  host_.tooltip = o_.tooltip_given ? o_.tooltip : u"Ctrl+F find, F3 find again, F5 reload, Ctrl+S save";
  host_.on_event = [this](EventId id, std::span<const Variant> args) { OnEvent(id, args); };
  ctl_ = Gridmantle::Create(host_);
  std::string why;
  if (!LoadList(*ctl_, o_.list, &loaded_, &why)) {
    std::fprintf(stderr, "gridmantle view: %s\n", why.c_str());
    return false;
  }
  std::fprintf(stderr, "gridmantle view: %s: %d rows, read as %s\n", o_.list.file.c_str(), ctl_->ItemCount(),
               loaded_.mode.c_str());
  HookWheel();
  return true;
}

// The wheel reaches the control through PicMain's window procedure: the
// viewer puts its own in place, which hands every message to WheelWindowProc
// and then to the procedure the window had. The control's teardown puts the
// original back (Unhook).
void Viewer::HookWheel() {
  std::int32_t hwnd = 0;
  try {
    hwnd = ctl_->Hwnd();
  } catch (const RuntimeError& e) {
    Status(std::string("the wheel does not reach the list: Hwnd failed (") + e.what() + ")");
    return;
  }
  std::weak_ptr<Gridmantle> weak = ctl_;
  const Bool16 large = o_.wheel_large ? model::kTrue : model::kFalse;
  wndproc_ = platform::RegisterWndProc(
      [this, weak, large](platform::HWND h, std::uint32_t msg, std::int32_t wp, std::int32_t lp) -> std::int32_t {
        std::int32_t result = 0;
        if (std::shared_ptr<Gridmantle> c = weak.lock()) {
          try {
            result = c->WheelWindowProc(static_cast<std::int32_t>(h), static_cast<std::int32_t>(msg), wp, lp, large,
                                        model::kTrue);
          } catch (const RuntimeError& e) {
            Status(std::string("WheelWindowProc failed: ") + e.what());
          }
        }
        if (msg != kWmMouseWheel && prev_wndproc_ != 0)
          return platform::CallWindowProcA(prev_wndproc_, h, msg, wp, lp);
        return result;
      });
  prev_wndproc_ = platform::SetWindowLongA(static_cast<platform::HWND>(hwnd), platform::GWL_WNDPROC, wndproc_);
}

void Viewer::OnEvent(EventId id, std::span<const Variant> args) {
  const std::string line = EventLine(id, args);
  if (o_.log_events) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
  if (id != EventId::MouseMove) last_event_ = line.substr(6);
  if (id == EventId::KeyDown && args.size() >= 2)
    OnViewerKey(static_cast<std::int16_t>(args[0].i), static_cast<std::int16_t>(args[1].i));
  if (id == EventId::KeyPress && !args.empty()) OnFindChar(static_cast<std::int16_t>(args[0].i));
}

// The host's KeyDown handler: the viewer's own keys.
void Viewer::OnViewerKey(std::int16_t key, std::int16_t shift) {
  const bool ctrl = (shift & 2) != 0;
  if (typing_query_) {
    if (key == 13) {
      typing_query_ = false;
      Find(false);
    } else if (key == 27) {
      typing_query_ = false;
      Status("find cancelled");
    }
    return;
  }
  if (ctrl && key == 'S') Save();
  else if (ctrl && key == 'Q') running_ = false;
  else if (ctrl && key == 'F') {
    typing_query_ = true;
    query_.clear();
  } else if (key == 116) Reload();   // F5
  else if (key == 114) Find(true);   // F3
}

void Viewer::OnFindChar(std::int16_t ch) {
  if (!typing_query_) return;
  if (ch == 8) {
    if (!query_.empty()) query_.pop_back();
  } else if (static_cast<std::uint16_t>(ch) >= 32 && ch != 127) {
    query_.push_back(static_cast<char16_t>(static_cast<std::uint16_t>(ch)));
  }
}

// Ctrl+S: the list back into its file, in the encoding it was read in
// (UTF-16 is always written little-endian). The control's writer goes
// through a file beside it, so a failed save leaves the old file whole.
void Viewer::Save() {
  const std::string& file = o_.list.file;
  std::u16string fn;
  Utf8ToUtf16(file, &fn);
  try {
    if (ctl_->SaveCSV(fn, loaded_.unicode ? model::kTrue : model::kFalse,
                      loaded_.bom ? model::kTrue : model::kFalse) != model::kTrue) {
      Status("could not write " + file);
      return;
    }
  } catch (const RuntimeError& e) {
    Status(std::string("cannot save: ") + e.what());
    return;
  }
  Status("saved " + file);
}

void Viewer::Reload() {
  std::string why;
  if (!ReloadList(*ctl_, o_.list.file, loaded_.unicode, &why)) {
    Status("reload: " + why);
  } else {
    Status("reloaded " + o_.list.file + ": " + std::to_string(ctl_->ItemCount()) + " rows");
  }
  ctl_->Refresh();
}

// Looks for the query in every column, without regard to case, from the row
// after the selected one (again) or from the top, wrapping once.
void Viewer::Find(bool again) {
  if (query_.empty()) {
    Status("nothing to find: Ctrl+F, type, Enter");
    return;
  }
  const std::int32_t selected = ctl_->GetFirstSelectedItemID();
  const std::int32_t from = again && selected >= 0 ? selected + 1 : 0;
  std::int32_t row = ctl_->FindString(from, -1, query_, model::kFalse, 1);
  if (row < 0 && from > 0) row = ctl_->FindString(0, -1, query_, model::kFalse, 1);
  std::string quoted = "\"";
  quoted += Utf16ToUtf8(query_);
  quoted += '"';
  if (row < 0) {
    Status(quoted + " not found");
    return;
  }
  if (ctl_->GetItemSelected(row) != model::kTrue) ctl_->SetItemSelected(row, model::kTrue, model::kFalse);
  ctl_->TrackVisible(row, model::kFalse);
  ctl_->Refresh();
  Status(quoted + " found in row " + std::to_string(row));
}

void Viewer::Handle(const SDL_Event& e) {
  platform::Surface& pic = ctl_->PicMain;
  if (e.type == g_tick_event) {
    SdlClock::Deliver(e.user);
    return;
  }
  switch (e.type) {
    case SDL_QUIT: running_ = false; break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: ctl_->SetExtent(e.window.data1, e.window.data2); break;
        case SDL_WINDOWEVENT_EXPOSED: dirty_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST: pic.FireLostFocus(); break;
        case SDL_WINDOWEVENT_ENTER: mouse_inside_ = true; break;
        case SDL_WINDOWEVENT_LEAVE: mouse_inside_ = false; break;
      }
      break;
    case SDL_MOUSEBUTTONDOWN: {
      last_motion_ = SDL_GetTicks();
      const std::int16_t b = ButtonOf(e.button.button);
      if (b == 0) break;
      SDL_CaptureMouse(SDL_TRUE);  // a drag goes on outside the window
      // The second press of a double click comes as DblClick in place of its MouseDown.
      if (e.button.clicks % 2 == 0) pic.FireDblClick();
      else pic.FireMouseDown(b, ShiftOf(SDL_GetModState()), static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      last_motion_ = SDL_GetTicks();
      const std::int16_t b = ButtonOf(e.button.button);
      if (b == 0) break;
      if (ButtonsHeld(SDL_GetMouseState(nullptr, nullptr)) == 0) SDL_CaptureMouse(SDL_FALSE);
      pic.FireMouseUp(b, ShiftOf(SDL_GetModState()), static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      break;
    }
    case SDL_MOUSEMOTION:
      last_motion_ = SDL_GetTicks();
      mouse_x_ = e.motion.x;
      mouse_y_ = e.motion.y;
      mouse_inside_ = true;
      pic.FireMouseMove(ButtonsHeld(e.motion.state), ShiftOf(SDL_GetModState()), static_cast<float>(e.motion.x),
                        static_cast<float>(e.motion.y));
      break;
    case SDL_MOUSEWHEEL: {
      last_motion_ = SDL_GetTicks();
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      if (notches == 0) break;
      const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
      const Uint16 mod = SDL_GetModState();
      const std::int32_t keys = ((buttons & SDL_BUTTON_LMASK) ? kMkLButton : 0) |
                                ((buttons & SDL_BUTTON_RMASK) ? kMkRButton : 0) |
                                ((buttons & SDL_BUTTON_MMASK) ? kMkMButton : 0) | ((mod & KMOD_SHIFT) ? kMkShift : 0) |
                                ((mod & KMOD_CTRL) ? kMkControl : 0);
      const std::int32_t delta = std::clamp(notches * 120, -32768, 32767);
      const std::uint32_t wparam = (static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16) |
                                   static_cast<std::uint32_t>(keys);
      platform::SendMessageA(pic.hWnd(), kWmMouseWheel, static_cast<std::int32_t>(wparam), 0);
      break;
    }
    case SDL_KEYDOWN: {
      const std::int16_t vk = VirtualKey(e.key.keysym.sym);
      if (vk == 0) break;
      const std::int16_t shift = ShiftOf(e.key.keysym.mod);
      pic.FireKeyDown(vk, shift);
      if (std::int16_t ch = ControlCharacter(vk, shift)) pic.FireKeyPress(ch);
      break;
    }
    case SDL_KEYUP: {
      const std::int16_t vk = VirtualKey(e.key.keysym.sym);
      if (vk != 0) pic.FireKeyUp(vk, ShiftOf(e.key.keysym.mod));
      break;
    }
    case SDL_TEXTINPUT: {
      std::u16string text;
      if (Utf8ToUtf16(e.text.text, &text))
        for (char16_t u : text) pic.FireKeyPress(static_cast<std::int16_t>(u));
      break;
    }
  }
}

void Viewer::UpdateTitle() {
  std::string t = std::filesystem::path(o_.list.file).filename().string() + " - " +
                  std::to_string(ctl_->ItemCount()) + " rows";
  if (typing_query_) t += " - find: " + Utf16ToUtf8(query_) + "_";
  else if (!status_.empty()) t += " - " + status_;
  if (!last_event_.empty()) t += " - " + last_event_;
  if (t != title_) {
    title_ = t;
    SDL_SetWindowTitle(window_, title_.c_str());
  }
}

// The tooltip: a pale box under the pointer with PicMain's tooltip text, in
// the default font, drawn on the window over the control's pixels.
void Viewer::DrawTooltip(SDL_Surface* out) {
  const std::u16string& text = ctl_->PicMain.ToolTipText;
  if (text.empty()) return;
  platform::RealFont* font = platform::CurrentTextEngine().Realize(platform::FontAttrs{});
  if (!font) return;
  const std::u16string line = model::ListModel::SingleLineText(text);
  const int w = std::min(font->Advance(line) + 8, out->w);
  const int h = font->Metrics().height + 4;
  platform::Bitmap box;
  box.Resize(w, h, 0xE1FFFF);
  for (int x = 0; x < w; ++x) box.At(x, 0) = box.At(x, h - 1) = 0;
  for (int y = 0; y < h; ++y) box.At(0, y) = box.At(w - 1, y) = 0;
  font->Draw(box, platform::Rect{1, 1, w - 1, h - 1}, 4, 2, line, 0x000000);
  int x = std::clamp(mouse_x_, 0, std::max(0, out->w - w));
  int y = mouse_y_ + 20;
  if (y + h > out->h) y = std::max(0, mouse_y_ - h - 4);
  const int rows = std::min(h, out->h - y);
  if (rows <= 0) return;
  auto* dst = static_cast<Uint8*>(out->pixels) + y * out->pitch + x * out->format->BytesPerPixel;
  SDL_ConvertPixels(w, rows, SDL_PIXELFORMAT_XBGR8888, box.pixels.data(), w * 4, out->format->format, dst, out->pitch);
}

// Copies PicMain's pixels (0x00BBGGRR) to the window when the control has
// repainted or the window needs it.
void Viewer::Present() {
  const bool tooltip = mouse_inside_ && SDL_GetTicks() - last_motion_ >= kTooltipDelay &&
                       !ctl_->PicMain.ToolTipText.empty() && SDL_GetMouseState(nullptr, nullptr) == 0;
  if (ctl_->PaintCount() == presented_paints_ && !dirty_ && tooltip == tooltip_shown_) return;
  SDL_Surface* out = SDL_GetWindowSurface(window_);
  const platform::Bitmap& px = ctl_->PicMain.Pixels();
  if (!out) return;
  if (px.width != out->w || px.height != out->h) {
    // The window changed size and the resize has not reached us yet.
    ctl_->SetExtent(out->w, out->h);
  }
  const Steady::time_point present_start = Steady::now();
  if (SDL_MUSTLOCK(out)) SDL_LockSurface(out);
  SDL_ConvertPixels(px.width, px.height, SDL_PIXELFORMAT_XBGR8888, px.pixels.data(), px.width * 4,
                    out->format->format, out->pixels, out->pitch);
  if (tooltip) DrawTooltip(out);
  if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
  SDL_UpdateWindowSurface(window_);
  const double present_ms = MsSince(present_start);
  presented_paints_ = ctl_->PaintCount();
  dirty_ = false;
  tooltip_shown_ = tooltip;
  ++frame_count_;
  const double frame_ms = working_ ? MsSince(work_start_) : 0;
  const double since_last = frame_count_ > 1 ? MsSince(last_frame_) : 0;
  last_frame_ = Steady::now();
  if (frame_count_ == 1) first_frame_ms_ = MsSince(start_);
  else worst_frame_ms_ = std::max(worst_frame_ms_, frame_ms);
  if (o_.log_frames) {
    if (frame_count_ == 1) std::printf("frame 1 first %.1f ms after start\n", first_frame_ms_);
    else
      std::printf("frame %lld %.2f ms (copy to the window %.2f ms), %.1f ms after the last\n",
                  static_cast<long long>(frame_count_), frame_ms, present_ms, since_last);
    std::fflush(stdout);
  }
  if (o_.frames > 0 && frame_count_ >= o_.frames) running_ = false;
}

// SDL falls back on its offscreen and dummy drivers when no display answers,
// and a window nobody sees would then run until killed. Those two are used
// only when SDL_VIDEODRIVER asks for them; otherwise the drivers of the
// displays the environment names are tried, and none answering is an error.
bool OpenVideo(std::string* error) {
  if (const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER); asked && *asked) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0) return true;
    *error = SDL_GetError();
    return false;
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool has_x11 = x11 && *x11, has_wayland = wayland && *wayland;
  std::string drivers;
  if (has_wayland) drivers += "wayland,";
  if (has_x11) drivers += "x11,";
  drivers += "KMSDRM";  // the console, where SDL may draw without a window system
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) == 0) {
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver != "offscreen" && driver != "dummy") return true;
    SDL_Quit();
  }
  if (!has_x11 && !has_wayland) {
    *error = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  } else {
    *error = "no display answers at";
    if (has_wayland) *error += std::string(" WAYLAND_DISPLAY=") + wayland;
    if (has_x11) *error += std::string(has_wayland ? " or" : "") + " DISPLAY=" + x11;
  }
  return false;
}

int Viewer::Run() {
  if (std::string why; !OpenVideo(&why)) {
    std::fprintf(stderr, "gridmantle view: cannot open a window: %s\n", why.c_str());
    return 1;
  }
  g_tick_event = SDL_RegisterEvents(1);
  int status = 0;
  try {
    if (!Open()) {
      status = 1;
    } else {
      window_ = SDL_CreateWindow("gridmantle", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o_.list.width,
                                 o_.list.height, SDL_WINDOW_RESIZABLE);
      if (!window_) {
        std::fprintf(stderr, "gridmantle view: cannot open a window: %s\n", SDL_GetError());
        status = 1;
      } else {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        ctl_->SetExtent(w, h);
        ctl_->UserControl_Show();
        SDL_StartTextInput();
        while (running_) {
          UpdateTitle();
          Present();
          if (!running_) break;
          // Wake for the tooltip when the mouse may come to rest before the next event.
          const Uint32 idle = SDL_GetTicks() - last_motion_;
          const int wait = (mouse_inside_ && !tooltip_shown_ && idle < kTooltipDelay) ? int(kTooltipDelay - idle) : 200;
          SDL_Event e;
          working_ = false;
          if (!SDL_WaitEventTimeout(&e, wait)) continue;
          work_start_ = Steady::now();
          working_ = true;
          Handle(e);
          while (running_ && SDL_PollEvent(&e)) Handle(e);
        }
      }
    }
  } catch (const RuntimeError& e) {
    std::fprintf(stderr, "gridmantle view: the control failed: %s\n", e.what());
    status = 1;
  }
  if (o_.log_frames && frame_count_ > 0)
    std::printf("frames %lld first %.1f ms worst %.2f ms\n", static_cast<long long>(frame_count_), first_frame_ms_,
                worst_frame_ms_);
  ctl_.reset();  // the teardown: Unhook puts PicMain's procedure back
  if (wndproc_ != 0) platform::UnregisterWndProc(wndproc_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
  return status;
}

void ViewUsage() {
  std::printf("usage: gridmantle view FILE.csv [options]\n%s"
               "  --log-events          print every event of the control on standard output\n"
               "  --log-frames          print each frame's time, and the first and worst at the end\n"
               "  --frames N            quit after N frames\n"
               "  --tooltip TEXT        the ToolTipText the viewer offers the control\n"
               "  --wheel-large         one wheel notch scrolls a page\n"
               "keys: Ctrl+F find (type, Enter), F3 find again, F5 reload, Ctrl+S save, Ctrl+Q quit\n",
               ListOptionsHelp());
}

}  // namespace

int RunView(int argc, char** argv) {
  ViewOptions o;
  o.list.width = 800;
  o.list.height = 600;
  for (int k = 0; k < argc; ++k) {
    const std::string_view a = argv[k];
    std::string why;
    if (a == "--log-events") {
      o.log_events = true;
    } else if (a == "--log-frames") {
      o.log_frames = true;
    } else if (a == "--wheel-large") {
      o.wheel_large = true;
    } else if (a == "--frames" || a == "--tooltip") {
      if (k + 1 >= argc) {
        std::fprintf(stderr, "gridmantle view: %s: a value is missing\n", argv[k]);
        return 2;
      }
      const std::string v = argv[++k];
      if (a == "--tooltip") {
        o.tooltip_given = Utf8ToUtf16(v, &o.tooltip);
        if (!o.tooltip_given) {
          std::fprintf(stderr, "gridmantle view: --tooltip: the text is not UTF-8\n");
          return 2;
        }
      } else {
        char* end = nullptr;
        o.frames = std::strtoll(v.c_str(), &end, 10);
        if (v.empty() || *end != 0 || o.frames < 1) {
          std::fprintf(stderr, "gridmantle view: --frames: expected a number from 1 up, got '%s'\n", v.c_str());
          return 2;
        }
      }
    } else if (a == "-h" || a == "--help") {
      ViewUsage();
      return 0;
    } else if (ParseListOption(argc, argv, &k, &o.list, &why)) {
      if (!why.empty()) {
        std::fprintf(stderr, "gridmantle view: %s\n", why.c_str());
        return 1;
      }
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "gridmantle view: unknown option %s (see gridmantle view --help)\n", argv[k]);
      return 2;
    } else if (o.list.file.empty()) {
      o.list.file = argv[k];
    } else {
      std::fprintf(stderr, "gridmantle view: one CSV file only\n");
      return 2;
    }
  }
  if (o.list.file.empty()) {
    std::fprintf(stderr, "gridmantle view: FILE.csv is missing (see gridmantle view --help)\n");
    return 2;
  }
  if (o.list.fixed_metrics) platform::SetFixedMetrics(true);
  Viewer viewer(o);
  return viewer.Run();
}

}  // namespace gm::app

#endif
