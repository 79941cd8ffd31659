/// @file
/// The AT-SPI bridge: the control's accessibility view on the desktop's
/// accessibility bus, through ATK and its AT-SPI bridge, with no toolkit
/// beneath. The process's accessible application holds a frame (the
/// window) holding the table; cells are made when a client asks for them
/// and forgotten when their rows scroll away, so a million rows cost what
/// is visible. Clients are answered and events sent from GLib's default
/// main context, which the host's loop serves on the UI thread: Pump() once
/// per turn of the loop, and the loop woken (by the function given) when
/// the bus has something for it.
///
///     // on a window of the SDL2 adapter, all of it:
///     gm::sdl2::AtspiWindow::Start(loop, *window, "myhost", &error);
///
/// One bridge per process (ATK's root is one object). All calls on the UI
/// thread; `wake` is the one thing called from another.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gridmantle/sdl2.h"

namespace gm::accessibility {
class Table;
}

namespace gm::sdl2 {

/// How the bridge presents the application and reaches the host's loop.
struct AtspiOptions {
  std::string application_name = "gridmantle";  ///< the accessible application's name, UTF-8
  std::string window_title = "Gridmantle";      ///< the frame's name, UTF-8
  /// The window's top left on the screen and its size, for extents in
  /// screen coordinates; unset: 0, 0 and the control's size.
  std::function<void(int* x, int* y, int* width, int* height)> window_geometry;
  /// Ends the host loop's wait, from the bridge's watch thread, when the bus
  /// has a message (SDL: push an event). Unset: the loop must turn often.
  std::function<void()> wake;
};

/// A key as a screen reader takes it, in the X window system's terms (as
/// ATK's key-event listeners are given keys).
struct AtspiKey {
  bool press = true;       ///< pressed; false: released
  unsigned keysym = 0;     ///< the X keysym the key gives with these modifiers
  unsigned keycode = 0;    ///< the hardware (X) keycode: what readers bind their commands to
  unsigned modifiers = 0;  ///< X's modifier mask (Shift 1, Lock 2, Control 4, Mod1 8, Mod2 16 ...)
  std::string text;        ///< the text it types or else the keysym's name ("Down"), UTF-8
  unsigned time = 0;       ///< the window system's time of the key, in milliseconds
};

/// The bridge itself, for any loop: the table on the bus.
class AtspiBridge {
 public:
  /// Whether this build has the bridge.
  /// @return true when ATK and its AT-SPI bridge were found at build time
  static bool Available();
  /// Exposes a table on the accessibility bus.
  /// @param table the view to expose; it must outlive the bridge
  /// @param options names, the window's geometry and the loop's wake-up
  /// @param error receives one line when the bridge cannot start
  /// @return the bridge; null when the build lacks it, a bridge is running
  ///         already, the process has a toolkit's accessibility (GTK's, once
  ///         gtk_init ran; Qt's, once its application exists: use the
  ///         toolkit's adapter), or the bus cannot be reached
  static std::unique_ptr<AtspiBridge> Start(accessibility::Table& table, const AtspiOptions& options,
                                            std::string* error);
  /// Leaves the bus; cells clients still hold read as defunct.
  ~AtspiBridge();
  AtspiBridge(const AtspiBridge&) = delete;             ///< not copyable
  AtspiBridge& operator=(const AtspiBridge&) = delete;  ///< not copyable

  /// Serves what the bus sent and sends the events of the changes heard
  /// since the last turn; never blocks for long (a reader's burst of
  /// questions is served for a frame's time, 16 ms, at most). Call once per
  /// turn of the loop.
  void Pump();
  /// How long the loop may wait before the next Pump.
  /// @return milliseconds: 0 with events to send, -1 when `wake` will end
  ///         the wait, else a short while so that the bus is served
  int WaitLimit() const;
  /// Tells that the window gained or lost keyboard focus.
  /// @param focused true when it has it
  void SetFocused(bool focused);
  /// Hands a key to the screen reader before the control sees it, as a
  /// toolkit does: the reader's own commands (flat review, where-am-I, ...)
  /// take their keys, every other key goes on. May serve the bus while the
  /// reader decides.
  /// @param key the key
  /// @return true when the reader took it: the control must not see it
  bool Key(const AtspiKey& key);
  /// Renames the frame.
  /// @param title the window's title, UTF-8
  void SetWindowTitle(const std::string& title);

  struct Impl;  ///< the bridge's insides

 private:
  explicit AtspiBridge(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

/// The bridge on a window of the SDL2 adapter: the window's control as the
/// table, its position for screen extents, its focus and title, the bridge
/// served from the loop and the loop woken by the bus.
class AtspiWindow : public WindowHook, private LoopService {
 public:
  /// Exposes the window's control and attaches the hook to the window.
  /// @param loop the window's loop
  /// @param window the window, which owns the hook from then on
  /// @param application_name the accessible application's name, UTF-8
  /// @param error receives one line when the bridge cannot start
  /// @return the hook; null when the bridge cannot start
  static AtspiWindow* Start(Loop& loop, Window& window, const std::string& application_name,
                             std::string* error);
  /// Leaves the bus and the loop.
  ~AtspiWindow() override;
  /// The accessibility view the bridge exposes.
  /// @return the view
  accessibility::Table& Table() { return *table_; }

  /// Follows the window's focus; keys the screen reader took go no further.
  /// @param window the window
  /// @param event an SDL event for it
  /// @return true for a key (or its text) the reader took
  bool OnSdlEvent(Window& window, const SDL_Event& event) override;
  /// Follows the window's title.
  /// @param window the window
  void OnPresented(Window& window) override;

 private:
  AtspiWindow(Loop& loop, std::unique_ptr<accessibility::Table> table);
  int Prepare() override;
  void Dispatch() override;
  // Sees the window system's keys as SDL queues them, to ask the reader first.
  static int WatchKeys(void* self, SDL_Event* event);

  Loop& loop_;
  std::unique_ptr<accessibility::Table> table_;
  std::unique_ptr<AtspiBridge> bridge_;
  // The reader took the window system's last key: SDL's events made of it
  // (the key and its text) are dropped when they reach the window.
  bool reader_took_ = false;
  struct TakenKey {
    Uint32 type;
    Uint32 timestamp;
    SDL_Scancode scancode;
  };
  std::vector<TakenKey> taken_;
  unsigned long x_window_ = 0;  // the window's X window, when SDL runs on X
  SDL_Window* sdl_window_ = nullptr;
};

}  // namespace gm::sdl2
