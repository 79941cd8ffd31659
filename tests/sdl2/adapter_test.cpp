// The SDL2 adapter under SDL's dummy video driver: SDL events pushed into
// the queue as the window system would send them reach the control as its
// surface input; the loop sleeps until the timer, a service or a wake; the
// window shows the control's pixels, the host's strip and the tooltip.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gridmantle/sdl2.h"

namespace {

using Clock = std::chrono::steady_clock;

class Sdl2Adapter : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    ASSERT_TRUE(loop.Open(&error)) << error;
    gm::sdl2::WindowOptions o;
    o.title = "adapter test";
    o.width = 320;
    o.height = 200;
    o.strip_height = 20;
    o.tooltip = u"tip";
    o.tooltip_delay_ms = 50;
    window = gm::sdl2::Window::Open(loop, o, &error);
    ASSERT_TRUE(window) << error;
    window->OnControlEvent = [this](gm::EventId id, std::span<const gm::Variant> args) {
      if (id == gm::EventId::kMouseMove) return;
      std::string line = gm::EventName(id);
      for (const gm::Variant& a : args) {
        line += ' ';
        line += a.type == gm::Variant::Type::kR4 ? std::to_string(static_cast<int>(a.d)) : std::to_string(a.i);
      }
      events.push_back(line);
    };
    gm::Gridmantle& c = window->Control();
    c.ColumnCount(2);
    c.SetColumnheaderValue(0, u"Name");
    c.SetColumnheaderValue(1, u"City");
    for (int r = 0; r < 100; ++r) {
      std::u16string name = u"row ";
      name.push_back(static_cast<char16_t>(u'a' + r % 26));
      gm::StringArray row{name, u"somewhere"};
      c.InsertItem(row);
    }
    c.SetDefWidthAllCol();
    c.Refresh();
    Drain();
    events.clear();
  }
  void TearDown() override {
    window.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  Uint32 WindowId() const { return SDL_GetWindowID(window->SdlWindow()); }
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  void Button(Uint32 type, int x, int y, Uint8 clicks = 1) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = WindowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  void Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = WindowId();
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  void Key(SDL_Keycode sym, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = WindowId();
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    Push(e);
    e.type = SDL_KEYUP;
    Push(e);
  }
  // Runs turns of the loop until nothing is left to deliver.
  void Drain() {
    for (int k = 0; k < 4; ++k) loop.RunOnce(0);
  }
  bool Saw(const std::string& line) const {
    for (const std::string& e : events)
      if (e == line) return true;
    return false;
  }

  gm::sdl2::Loop loop;
  std::unique_ptr<gm::sdl2::Window> window;
  std::vector<std::string> events;
};

// Rows are 19 pixels high at the default font under the header; the first
// row's text starts below the header.
constexpr int kRowY = 30;

TEST_F(Sdl2Adapter, TheWindowHoldsTheControlAndTheHostsStripBelowIt) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window->SdlWindow(), &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 220);
  const SDL_Rect area = window->ControlArea();
  EXPECT_EQ(area.w, 320);
  EXPECT_EQ(area.h, 200);

  // The window changing size gives the control the new size less the strip.
  SDL_SetWindowSize(window->SdlWindow(), 400, 300);
  Drain();
  EXPECT_EQ(window->Control().PicMain.Width(), 400);
  EXPECT_EQ(window->Control().PicMain.Height(), 280);
  EXPECT_TRUE(Saw("Resize"));
}

// The dummy screen is an ordinary one: a window that follows it is at
// scale 1; a window given a scale opens that much bigger with its control
// at it (the host's strip as it is).
TEST_F(Sdl2Adapter, TheScaleFollowsTheScreenOrStaysAsGiven) {
  EXPECT_EQ(window->ScreenScale(), 1.0f);
  EXPECT_EQ(window->Control().Scale(), 1.0f);
  gm::sdl2::WindowOptions o;
  o.width = 200;
  o.height = 100;
  o.strip_height = 20;
  o.scale = 2;
  std::string error;
  std::unique_ptr<gm::sdl2::Window> big = gm::sdl2::Window::Open(loop, o, &error);
  ASSERT_TRUE(big) << error;
  int w = 0, h = 0;
  SDL_GetWindowSize(big->SdlWindow(), &w, &h);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 220);
  EXPECT_EQ(big->Control().Scale(), 2.0f);
  EXPECT_EQ(big->ControlArea().h, 200);
  o.scale = 7;  // beyond what the control takes
  EXPECT_FALSE(gm::sdl2::Window::Open(loop, o, &error));
  EXPECT_NE(error.find("380"), std::string::npos) << error;
}

TEST_F(Sdl2Adapter, PressesClicksAndDoubleClicksReachTheSurface) {
  Button(SDL_MOUSEBUTTONDOWN, 60, kRowY);
  Button(SDL_MOUSEBUTTONUP, 60, kRowY);
  Drain();
  EXPECT_TRUE(Saw("MouseDown 1 0 60 30")) << ::testing::PrintToString(events);
  EXPECT_TRUE(Saw("ItemClick 0 -1")) << ::testing::PrintToString(events);
  EXPECT_TRUE(Saw("MouseUp 1 0 60 30"));

  // SDL counts the clicks: the second press of a double click is DblClick.
  events.clear();
  Button(SDL_MOUSEBUTTONDOWN, 60, kRowY, 2);
  Button(SDL_MOUSEBUTTONUP, 60, kRowY, 2);
  Drain();
  EXPECT_TRUE(Saw("DblClick")) << ::testing::PrintToString(events);

  // A press in the host's strip is the host's: the control sees neither it
  // nor its release.
  events.clear();
  Button(SDL_MOUSEBUTTONDOWN, 60, 210);
  Button(SDL_MOUSEBUTTONUP, 60, 210);
  Drain();
  EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
}

TEST_F(Sdl2Adapter, KeysArriveAsVirtualKeysAndTypedTextAsKeyPress) {
  Key(SDLK_DOWN);
  Key(SDLK_a, KMOD_LCTRL);
  Key(SDLK_F5, KMOD_LSHIFT);
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  t.text.windowID = WindowId();
  std::snprintf(t.text.text, sizeof t.text.text, "%s", "\xC3\xA9\xF0\x9F\x98\x80");  // é and an emoji
  Push(t);
  Drain();
  const std::vector<std::string> want{"KeyDown 40 0", "KeyUp 40 0",      "KeyDown 65 2",  "KeyPress 1",
                                      "KeyUp 65 2",   "KeyDown 116 1",   "KeyUp 116 1",   "KeyPress 233",
                                      "KeyPress -10179", "KeyPress -8704"};
  EXPECT_EQ(events, want);
}

TEST_F(Sdl2Adapter, KeypadKeysWithNumLockOffAreTheNavigationKeys) {
  const struct {
    SDL_Keycode sym;
    int off, on;  // the code with NumLock off and on
  } keys[] = {{SDLK_KP_8, 38, 104}, {SDLK_KP_2, 40, 98}, {SDLK_KP_4, 37, 100}, {SDLK_KP_6, 39, 102},
              {SDLK_KP_7, 36, 103}, {SDLK_KP_1, 35, 97}, {SDLK_KP_9, 33, 105}, {SDLK_KP_3, 34, 99},
              {SDLK_KP_0, 45, 96},  {SDLK_KP_PERIOD, 46, 110}, {SDLK_KP_5, 12, 101}};
  for (const auto& k : keys) {
    EXPECT_EQ(gm::sdl2::VirtualKey(k.sym, KMOD_NONE), k.off) << SDL_GetKeyName(k.sym);
    EXPECT_EQ(gm::sdl2::VirtualKey(k.sym, KMOD_NUM), k.on) << SDL_GetKeyName(k.sym);
  }
  // Keys off the keypad do not depend on NumLock.
  EXPECT_EQ(gm::sdl2::VirtualKey(SDLK_DOWN, KMOD_NUM), 40);
  EXPECT_EQ(gm::sdl2::VirtualKey(SDLK_KP_PLUS, KMOD_NONE), 107);
  Key(SDLK_KP_2);
  Key(SDLK_KP_2, KMOD_NUM);
  Drain();
  const std::vector<std::string> want{"KeyDown 40 0", "KeyUp 40 0", "KeyDown 98 0", "KeyUp 98 0"};
  EXPECT_EQ(events, want);
}

TEST_F(Sdl2Adapter, CopiedRowsReachTheSystemClipboardAndTheFocusShows) {
  gm::Gridmantle& c = window->Control();
  c.KeyboardSelection(gm::kTrue);
  SDL_Event f{};
  f.type = SDL_WINDOWEVENT;
  f.window.windowID = WindowId();
  f.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  Push(f);
  Key(SDLK_DOWN);
  Key(SDLK_DOWN);
  Key(SDLK_c, KMOD_LCTRL);
  Drain();
  EXPECT_EQ(c.FocusedItem(), 1);
  EXPECT_TRUE(Saw("ItemFocus 1"));
  char* text = SDL_GetClipboardText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(text), "row b\tsomewhere\n");
  SDL_free(text);
}

TEST_F(Sdl2Adapter, TheWheelScrollsThroughWheelWindowProc) {
  gm::Gridmantle& c = window->Control();
  ASSERT_EQ(c.VSCROLL_VALUE(), 0);
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = WindowId();
  e.wheel.y = -1;  // towards the user
  Push(e);
  Drain();
  EXPECT_GT(c.VSCROLL_VALUE(), 0);
}

TEST_F(Sdl2Adapter, ThePointerIsTheSizingArrowOverAColumnBorder) {
  const int border = window->Control().GetColumnheaderWidth(0) - 1;
  Motion(border, 9);
  Drain();
  EXPECT_EQ(window->Pointer(), 9);
  Motion(border + 30, kRowY);
  Drain();
  EXPECT_EQ(window->Pointer(), 0);
  // Over the strip the pointer is the window's own, even beside a border.
  Motion(border, 9);
  Drain();
  Motion(border, 210);
  Drain();
  EXPECT_EQ(window->Pointer(), 0);
}

TEST_F(Sdl2Adapter, TheWindowShowsTheControlsPixelsTheStripAndTheTooltip) {
  struct Strip : gm::sdl2::WindowHook {
    int presents = 0;
    void OnPresent(gm::sdl2::Window& w, SDL_Surface* out) override {
      ++presents;
      SDL_Rect r{0, w.ControlArea().h, out->w, out->h - w.ControlArea().h};
      SDL_FillRect(out, &r, SDL_MapRGB(out->format, 0x12, 0x34, 0x56));
    }
  };
  auto* strip = static_cast<Strip*>(window->AddHook(std::make_unique<Strip>()));
  Drain();
  SDL_Surface* out = SDL_GetWindowSurface(window->SdlWindow());
  ASSERT_NE(out, nullptr);
  auto pixel = [out](int x, int y) {
    Uint32 v = 0;
    std::memcpy(&v, static_cast<Uint8*>(out->pixels) + y * out->pitch + x * out->format->BytesPerPixel,
                out->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(v, out->format, &r, &g, &b);
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16;  // as the control's 0x00BBGGRR
  };
  const gm::Surface& px = window->Control().PicMain;
  int differ = 0;
  for (int y = 0; y < px.Height(); ++y)
    for (int x = 0; x < px.Width(); ++x) differ += pixel(x, y) != (px.Pixels()[y * px.Width() + x] & 0xFFFFFF);
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(strip->presents, 1);
  EXPECT_EQ(pixel(10, 210), 0x563412u);

  // Nothing changed: nothing is drawn again.
  Drain();
  EXPECT_EQ(strip->presents, 1);

  // The mouse rests over a row: the tooltip's pale box comes after the delay.
  Motion(100, kRowY + 19 * 3);
  Drain();
  auto pale = [&] {
    int n = 0;
    for (int y = 0; y < out->h; ++y)
      for (int x = 0; x < out->w; ++x) n += pixel(x, y) == 0xE1FFFF;
    return n;
  };
  EXPECT_EQ(pale(), 0);
  const auto start = Clock::now();
  loop.RunOnce(2000);  // wakes when the tooltip falls due
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_GT(pale(), 50);
  // It goes with the next move.
  Motion(110, kRowY + 19 * 3);
  Drain();
  EXPECT_EQ(pale(), 0);
}

TEST_F(Sdl2Adapter, TheLoopSleepsUntilATimerTickAServiceOrAWake) {
  // A timer on the loop's clock ticks on this thread.
  std::unique_ptr<gm::Timer> timer = loop.Clock().CreateTimer();
  int ticks = 0;
  const std::thread::id self = std::this_thread::get_id();
  timer->OnTick = [&] {
    EXPECT_EQ(std::this_thread::get_id(), self);
    ++ticks;
  };
  timer->SetInterval(30);
  timer->SetEnabled(true);
  auto start = Clock::now();
  while (ticks == 0 && Clock::now() - start < std::chrono::seconds(2)) loop.RunOnce(-1);
  EXPECT_EQ(ticks, 1);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(25));
  timer->SetEnabled(false);

  // A service bounds the wait and is given its turn.
  struct Service : gm::sdl2::LoopService {
    int turns = 0;
    int Prepare() override { return 20; }
    void Dispatch() override { ++turns; }
  } service;
  loop.AddService(&service);
  start = Clock::now();
  loop.RunOnce(-1);
  EXPECT_EQ(service.turns, 1);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  loop.RemoveService(&service);

  // Another thread ends a wait that has no limit.
  std::thread waker([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    gm::sdl2::Loop::Wake();
  });
  start = Clock::now();
  EXPECT_TRUE(loop.RunOnce(-1));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  waker.join();

  // SDL_QUIT ends the loop.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_EQ(loop.Run(), 0);
  EXPECT_FALSE(loop.Running());
}

}  // namespace
