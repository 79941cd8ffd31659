// The smallest useful host of the Gridmantle control: an SDL2 window whose
// pixels are the control's surface. It creates the control, fills it,
// delivers mouse, wheel, key and timer input, handles ItemClick and shows
// every frame. `embed --click X Y` replays one click and quits after the
// frame, which checks an installation without anybody at the window.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/gridmantle.h"
#include "model/errors.h"
#include "platform/timer.h"

namespace {

// The host side: the control raises its events here and runs its timer on
// our clock. A virtual clock moved on by the loop ticks on this thread.
class ExampleHost : public gm::Host {
 public:
  void RaiseEvent(gm::EventId, std::span<const gm::Variant>) override {}
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<gm::platform::Font> AmbientFont() override { return gm::platform::Font::CreateDefault(); }
  bool ToolTipText(std::u16string* out) override {
    *out = u"Click a row";
    return true;
  }
  gm::platform::Clock& Clock() override { return clock; }
  gm::platform::VirtualClock clock;
};

std::int16_t Shift(Uint16 mod) {
  return static_cast<std::int16_t>(((mod & KMOD_SHIFT) ? 1 : 0) | ((mod & KMOD_CTRL) ? 2 : 0) | ((mod & KMOD_ALT) ? 4 : 0));
}
std::int16_t Button(Uint8 b) { return b == SDL_BUTTON_LEFT ? 1 : b == SDL_BUTTON_RIGHT ? 2 : 4; }

// The navigation keys as virtual-key codes (Page Up .. Down arrow = 33 .. 40).
std::int16_t VirtualKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_PAGEUP: return 33; case SDLK_PAGEDOWN: return 34; case SDLK_END: return 35;
    case SDLK_HOME: return 36; case SDLK_LEFT: return 37; case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39; case SDLK_DOWN: return 40; default: return 0;
  }
}

// The control draws 0x00BBGGRR pixels; SDL converts them to the window's format.
void Show(SDL_Window* window, gm::Gridmantle& ctl) {
  SDL_Surface* out = SDL_GetWindowSurface(window);
  const gm::platform::Bitmap& px = ctl.PicMain.Pixels();
  if (!out || px.width != out->w || px.height != out->h) return;
  SDL_ConvertPixels(px.width, px.height, SDL_PIXELFORMAT_XBGR8888, px.pixels.data(), px.width * 4,
                    out->format->format, out->pixels, out->pitch);
  SDL_UpdateWindowSurface(window);
}

}  // namespace

int main(int argc, char** argv) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "embed: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("Gridmantle", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 480, 240,
                                        SDL_WINDOW_RESIZABLE);
  if (!window) {
    std::fprintf(stderr, "embed: %s\n", SDL_GetError());
    return 1;
  }
  ExampleHost host;
  int status = 0;
  try {
    std::shared_ptr<gm::Gridmantle> ctl = gm::Gridmantle::Create(host);
    ctl->events.ItemClick = [](std::int32_t row, gm::Bool16 selected) {
      std::printf("ItemClick row %d %s\n", row, selected ? "selected" : "unselected");
      std::fflush(stdout);
    };
    // Fill it: columns, then rows; one repaint at the end.
    ctl->ColumnCount(3);
    const char16_t* heads[] = {u"Name", u"City", u"Amount"};
    for (int c = 0; c < 3; ++c) ctl->SetColumnheaderValue(c, heads[c]);
    const gm::StringArray rows[] = {{u"Ada", u"London", u"12.50"}, {u"Grace", u"New York", u"7.00"},
                                    {u"Edsger", u"Nuenen", u"1234.00"}};
    for (gm::StringArray r : rows) ctl->InsertItem(r);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    ctl->SetExtent(w, h);  // repaints
    ctl->UserControl_Show();

    if (argc == 4 && std::string(argv[1]) == "--click") {
      SDL_Event e{};
      e.type = SDL_MOUSEBUTTONDOWN;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.clicks = 1;
      e.button.x = std::atoi(argv[2]);
      e.button.y = std::atoi(argv[3]);
      SDL_PushEvent(&e);
      e.type = SDL_MOUSEBUTTONUP;
      SDL_PushEvent(&e);
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }

    Uint32 last = SDL_GetTicks();
    for (bool running = true; running;) {
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        switch (e.type) {
          case SDL_QUIT: running = false; break;
          case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ctl->SetExtent(e.window.data1, e.window.data2);
            break;
          case SDL_MOUSEBUTTONDOWN:  // the second press of a double click arrives as DblClick
            if (e.button.clicks == 2) ctl->PicMain.FireDblClick();
            else ctl->PicMain.FireMouseDown(Button(e.button.button), Shift(SDL_GetModState()), e.button.x, e.button.y);
            break;
          case SDL_MOUSEBUTTONUP:
            ctl->PicMain.FireMouseUp(Button(e.button.button), Shift(SDL_GetModState()), e.button.x, e.button.y);
            break;
          case SDL_MOUSEMOTION:
            ctl->PicMain.FireMouseMove((e.motion.state & SDL_BUTTON_LMASK) ? 1 : 0, Shift(SDL_GetModState()),
                                       e.motion.x, e.motion.y);
            break;
          case SDL_MOUSEWHEEL:  // as the wheel message: distance in the high word, no keys held
            ctl->WheelWindowProc(ctl->Hwnd(), 522, e.wheel.y * 120 * 65536, 0,
                                 gm::model::kFalse, gm::model::kTrue);
            break;
          case SDL_KEYDOWN:
            if (std::int16_t k = VirtualKey(e.key.keysym.sym)) ctl->PicMain.FireKeyDown(k, Shift(e.key.keysym.mod));
            break;
        }
      }
      const Uint32 now = SDL_GetTicks();
      host.clock.Advance(now - last);  // due timer ticks run here, on this thread
      last = now;
      Show(window, *ctl);
      SDL_Delay(5);
    }
  } catch (const gm::RuntimeError& err) {
    std::fprintf(stderr, "embed: %s\n", err.what());
    status = 1;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
