// The smallest useful host of the Gridmantle control, on the SDL2 adapter:
// a window showing a list of three rows that prints each ItemClick. The
// adapter delivers mouse, wheel, keys and timer ticks and shows each frame.
// `embed --click X Y` replays one click and quits, which checks an
// installation without anybody at the window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gridmantle/atspi_bridge.h"
#include "gridmantle/sdl2.h"

namespace {

// Pushes a press and a release at (x, y) into the window, then the end.
void ReplayClick(gm::sdl2::Window& window, int x, int y) {
  SDL_Event e{};
  e.button.windowID = SDL_GetWindowID(window.SdlWindow());
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_QUIT}) {
    e.type = type;
    SDL_PushEvent(&e);
  }
}

}  // namespace

int main(int argc, char** argv) {
  gm::sdl2::Loop loop;
  std::string error;
  if (!loop.Open(&error)) {
    std::fprintf(stderr, "embed: cannot open a window: %s\n", error.c_str());
    return 1;
  }
  gm::sdl2::WindowOptions options;
  options.title = "Gridmantle";
  options.width = 480;
  options.height = 240;
  options.tooltip = u"Click a row";
  std::unique_ptr<gm::sdl2::Window> window = gm::sdl2::Window::Open(loop, options, &error);
  if (!window) {
    std::fprintf(stderr, "embed: %s\n", error.c_str());
    return 1;
  }
  try {
    gm::Gridmantle& list = window->Control();
    list.events.OnItemClick = [](std::int32_t row, gm::Bool16 selected) {
      std::printf("ItemClick row %d %s\n", row, selected == gm::kTrue ? "selected" : "unselected");
      std::fflush(stdout);
    };
    list.ColumnCount(3);
    list.SetColumnheaderValue(0, u"Name");
    list.SetColumnheaderValue(1, u"City");
    list.SetColumnheaderValue(2, u"Amount");
    list.InsertItem({u"Ada", u"London", u"12.50"});
    list.InsertItem({u"Grace", u"New York", u"7.00"});
    list.InsertItem({u"Edsger", u"Nuenen", u"1234.00"});
    list.SetDefWidthAllCol(gm::kTrue);  // the columns as wide as their texts, now that the rows are in
  } catch (const gm::Error& e) {
    std::fprintf(stderr, "embed: %s\n", e.what());
    return 1;
  }
  // Screen readers: the list on the accessibility bus, where the desktop has one.
  gm::sdl2::AtspiWindow::Start(loop, *window, "embed", &error);
  if (argc == 4 && std::string(argv[1]) == "--click") ReplayClick(*window, std::atoi(argv[2]), std::atoi(argv[3]));
  return loop.Run();
}
