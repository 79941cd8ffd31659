// The AT-SPI bridge: the control's accessibility view on the desktop's
// accessibility bus, through ATK and its AT-SPI bridge, with no toolkit
// beneath. The process's accessible application holds a frame (the
// window) holding the table; cells are made when a client asks for them
// and forgotten when their rows scroll away, so a million rows cost what
// is visible. Clients are answered and events sent from GLib's default main
// context, which the host's loop serves on the UI thread: Pump() once per
// turn of the loop, and the loop woken (by the function given) when the
// bus has something for it.
//
// One bridge per process (ATK's root is one object). All calls on the UI
// thread; `wake` is the one thing called from another.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace gm::accessibility {
class Table;
}

namespace gm::sdl2 {

struct AtspiOptions {
  std::string application_name = "gridmantle";  // the accessible application's name, UTF-8
  std::string window_title = "Gridmantle";      // the frame's name, UTF-8
  // The window's top left on the screen and its size, for extents in
  // screen coordinates; unset: 0, 0 and the control's size.
  std::function<void(int* x, int* y, int* width, int* height)> window_geometry;
  // Ends the host loop's wait, from the bridge's watch thread, when the bus
  // has a message (SDL: push an event). Unset: the loop must turn often.
  std::function<void()> wake;
};

class AtspiBridge {
 public:
  // True when this build has the bridge (ATK and its AT-SPI bridge were
  // found at build time).
  static bool Available();
  // Exposes `table` (which must outlive the bridge) on the accessibility
  // bus. Null, with one line in *error, when the build lacks the bridge, a
  // bridge is already running, or the bus cannot be reached.
  static std::unique_ptr<AtspiBridge> Start(accessibility::Table& table, const AtspiOptions& options,
                                            std::string* error);
  ~AtspiBridge();
  AtspiBridge(const AtspiBridge&) = delete;
  AtspiBridge& operator=(const AtspiBridge&) = delete;

  // Serves what the bus sent and sends the events of the changes heard
  // since the last turn; never blocks. Call once per turn of the loop.
  void Pump();
  // The window gained or lost keyboard focus.
  void SetFocused(bool focused);
  void SetWindowTitle(const std::string& title);

  struct Impl;

 private:
  explicit AtspiBridge(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace gm::sdl2
