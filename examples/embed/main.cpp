// The smallest useful host of the Gridmantle control: an SDL2 window whose
// pixels are the control's surface. It creates the control, fills it,
// delivers mouse, wheel, key and timer input, handles ItemClick and shows
// every frame. `embed --click X Y` replays one click and quits after the
// frame, which checks an installation without anybody at the window.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "gridmantle/gridmantle.h"

namespace {

// The host side: the control raises its events here and runs its timer on
// our clock, whose ticks the loop delivers on this thread.
class ExampleHost : public gm::Host {
 public:
  void RaiseEvent(gm::EventId, std::span<const gm::Variant>) override {}
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<gm::Font> AmbientFont() override { return gm::Font::CreateDefault(); }
  bool ToolTipText(std::u16string* out) override {
    *out = u"Click a row";
    return true;
  }
  gm::Clock& Clock() override { return clock; }
  gm::SteadyClock clock;
};

std::int16_t Shift(Uint16 mod) {
  return static_cast<std::int16_t>(((mod & KMOD_SHIFT) ? gm::kShiftMask : 0) | ((mod & KMOD_CTRL) ? gm::kCtrlMask : 0) |
                                   ((mod & KMOD_ALT) ? gm::kAltMask : 0));
}
std::int16_t Button(Uint8 b) {
  return b == SDL_BUTTON_LEFT ? gm::kButtonPrimary : b == SDL_BUTTON_RIGHT ? gm::kButtonSecondary : gm::kButtonMiddle;
}

// The navigation keys as virtual-key codes.
std::int16_t VirtualKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_PAGEUP: return gm::vk::kPageUp; case SDLK_PAGEDOWN: return gm::vk::kPageDown;
    case SDLK_END: return gm::vk::kEnd; case SDLK_HOME: return gm::vk::kHome;
    case SDLK_LEFT: return gm::vk::kLeft; case SDLK_UP: return gm::vk::kUp;
    case SDLK_RIGHT: return gm::vk::kRight; case SDLK_DOWN: return gm::vk::kDown; default: return 0;
  }
}

// The control draws kSurfacePixelFormat (XBGR8888); SDL converts it to the window's format.
void Show(SDL_Window* window, gm::Gridmantle& ctl) {
  SDL_Surface* out = SDL_GetWindowSurface(window);
  const gm::Surface& px = ctl.PicMain;
  if (!out || px.Width() != out->w || px.Height() != out->h) return;
  SDL_ConvertPixels(px.Width(), px.Height(), SDL_PIXELFORMAT_XBGR8888, px.Pixels(), px.Pitch(), out->format->format,
                    out->pixels, out->pitch);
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
    ctl->events.OnItemClick = [](std::int32_t row, gm::Bool16 selected) {
      std::printf("ItemClick row %d %s\n", row, selected ? "selected" : "unselected");
      std::fflush(stdout);
    };
    // Fill it: columns, then rows; one repaint at the end.
    ctl->ColumnCount(3);
    const char16_t* heads[] = {u"Name", u"City", u"Amount"};
    for (int c = 0; c < 3; ++c) ctl->SetColumnheaderValue(c, heads[c]);
    const gm::StringArray rows[] = {{u"Ada", u"London", u"12.50"}, {u"Grace", u"New York", u"7.00"},
                                    {u"Edsger", u"Nuenen", u"1234.00"}};
    for (const gm::StringArray& r : rows) ctl->InsertItem(r);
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

    for (bool running = true; running;) {
      // Sleep until input arrives or the control's timer falls due.
      SDL_Event e;
      const bool got = SDL_WaitEventTimeout(&e, host.clock.MillisecondsToDeadline());  // -1: no timer armed
      for (bool more = got; more; more = SDL_PollEvent(&e)) {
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
            ctl->WheelWindowProc(ctl->Hwnd(), gm::kWmMouseWheel, gm::WheelParam(e.wheel.y), 0, gm::kFalse, gm::kTrue);
            break;
          case SDL_KEYDOWN:
            if (std::int16_t k = VirtualKey(e.key.keysym.sym)) ctl->PicMain.FireKeyDown(k, Shift(e.key.keysym.mod));
            break;
        }
      }
      host.clock.DeliverDue();  // due timer ticks run here, on this thread
      Show(window, *ctl);
    }
  } catch (const gm::Error& err) {
    std::fprintf(stderr, "embed: %s\n", err.what());
    status = 1;
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
