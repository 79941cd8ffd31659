/// @file
/// The SDL2 adapter: the control in an SDL2 window, with everything a host
/// would otherwise write itself. The window's pixels are the control's
/// surface and its size the control's; mouse, double clicks, keys (as
/// virtual-key codes), typed text, the wheel (through WheelWindowProc) and
/// the control's timer reach the control through the surface's Fire calls; the
/// pointer shape and the tooltip the control asks for are shown.
///
///     gm::sdl2::Loop loop;
///     if (!loop.Open(&error)) ...                 // no display: one line, exit
///     auto win = gm::sdl2::Window::Open(loop, {.title = "List"}, &error);
///     gm::Gridmantle& list = win->Control();      // fill it, set its events
///     return loop.Run();                          // until the window closes
///
/// Everything runs on the thread that made the loop (the control's thread
/// rule): SDL events, timer ticks and the services added to the loop.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gridmantle/gridmantle.h"

namespace gm::sdl2 {

class Window;

/// Another event source served from the SDL loop on its thread (a GLib main
/// context, a socket): asked how long the loop may sleep, then given its turn
/// after each wake. From another thread, Loop::Wake() ends the sleep early.
class LoopService {
 public:
  /// Nothing to release.
  virtual ~LoopService() = default;
  /// Asked before each wait of the loop.
  /// @return the longest the loop may sleep before Dispatch is owed, in
  ///         milliseconds; -1 for no limit
  virtual int Prepare() = 0;
  /// Does the work that is due; called once per turn of the loop.
  virtual void Dispatch() = 0;
};

/// The event loop: SDL's video, the clock the control's timer runs on, the
/// windows opened on it and the services added to it.
class Loop {
 public:
  /// Nothing started yet: Open starts SDL.
  Loop();
  /// Closes SDL (the windows must be gone).
  ~Loop();
  Loop(const Loop&) = delete;             ///< not copyable
  Loop& operator=(const Loop&) = delete;  ///< not copyable

  /// Starts SDL's video for a visible window. SDL's offscreen and dummy
  /// drivers, which show nothing, are used only when SDL_VIDEODRIVER names
  /// them; otherwise no display answering is an error.
  /// @param error set to one line saying why, on failure
  /// @return true when windows can be opened (also when already open)
  bool Open(std::string* error);

  /// @return the clock a window's control creates its timer on; its ticks
  ///         are delivered by Run on the loop's thread
  gm::Clock& Clock();

  /// Waits for and delivers SDL events, timer ticks and services' turns, and
  /// presents every window after each wake, until Quit() or SDL_QUIT (the
  /// last window closed).
  /// @return 0, the status for main() to return
  int Run();
  /// One turn of Run: waits, delivers what came and presents the windows.
  /// @param max_wait_ms the longest wait in milliseconds; -1 as long as needed
  /// @return false once the loop has quit
  bool RunOnce(int max_wait_ms = -1);
  /// Ends Run after the current turn.
  void Quit() { running_ = false; }
  /// @return true until Quit() or SDL_QUIT
  bool Running() const { return running_; }

  /// Adds a service; nothing when it is there already.
  /// @param service not owned: it must stay until removed
  void AddService(LoopService* service);
  /// Removes a service added before; nothing when it was not.
  /// @param service the service
  void RemoveService(LoopService* service);
  /// Ends the loop's current wait; the one call that may come from any thread.
  static void Wake();

  /// Called for each SDL event no window took, before the loop looks at it.
  std::function<void(const SDL_Event&)> OnEvent;

 private:
  friend class Window;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool running_ = true;
};

/// Options of a window.
struct WindowOptions {
  std::string title = "Gridmantle";  ///< the title bar's text, UTF-8
  int width = 640;                   ///< the control's width in pixels
  int height = 400;                  ///< the control's height in pixels
  /// Pixels kept below the control for the host's own drawing (a status or
  /// find bar, drawn in WindowHook::OnPresent); the window is that much
  /// taller than the control.
  int strip_height = 0;
  bool resizable = true;             ///< the user may resize the window
  bool wheel_large = false;          ///< one wheel notch scrolls a page
  /// The ToolTipText extender property offered to the control (shown when
  /// the mouse rests over the list); empty for none.
  std::u16string tooltip;
  /// Milliseconds the mouse must rest before the tooltip shows.
  int tooltip_delay_ms = 600;
  /// The control's Scale, from 1 to 4; 0 follows the screen the window is
  /// on (ScreenScale), also when it moves to another. The window's and the
  /// control's sizes above are at scale 1: the window opens that many
  /// times bigger.
  float scale = 0;
};

/// Something attached to one window that sees what happens in it (an
/// accessibility bridge, a host's own bar). Hooks are owned by the window and
/// go before its control does.
class WindowHook {
 public:
  /// Nothing to release.
  virtual ~WindowHook() = default;
  /// An SDL event for this window, before the adapter delivers it.
  /// @param window the window
  /// @param event the event
  /// @return true to take it: the control does not see it
  virtual bool OnSdlEvent(Window& window, const SDL_Event& event) {
    (void)window, (void)event;
    return false;
  }
  /// An event of the control, after the host's event sink.
  /// @param window the window
  /// @param id the event
  /// @param args its arguments, in order
  virtual void OnControlEvent(Window& window, EventId id, std::span<const Variant> args) {
    (void)window, (void)id, (void)args;
  }
  /// The window is being drawn: the control's pixels are on `surface` (at
  /// the top left, Window::ControlArea()); the hook may draw around them.
  /// The tooltip is drawn after every hook.
  /// @param window the window
  /// @param surface the window's surface, locked for drawing
  virtual void OnPresent(Window& window, SDL_Surface* surface) { (void)window, (void)surface; }
  /// The window has been shown on the screen.
  /// @param window the window
  virtual void OnPresented(Window& window) { (void)window; }
};

/// A window showing one control, which it creates and owns, and whose host
/// it is.
class Window {
 public:
  /// Opens a window with a new control sized to the options. The window
  /// shows with its first frame.
  /// @param loop the loop, open; it must outlive the window
  /// @param options the window's title, size, strip and tooltip
  /// @param error set to one line saying why, on failure
  /// @return the window, or null when SDL or the control cannot make it
  static std::unique_ptr<Window> Open(Loop& loop, const WindowOptions& options, std::string* error);
  /// Closes the window; the control goes first (its teardown, Terminate).
  ~Window();
  Window(const Window&) = delete;             ///< not copyable
  Window& operator=(const Window&) = delete;  ///< not copyable

  /// @return the control, which lives as long as the window
  Gridmantle& Control() { return *control_; }
  /// @return the SDL window
  SDL_Window* SdlWindow() const { return window_; }
  /// @return the part of the window the control covers, in window pixels
  SDL_Rect ControlArea() const;
  /// @return the pointer shape the window shows now (a PointerShape)
  std::int16_t Pointer() const { return pointer_; }
  /// The scale of the screen the window is on: its size in pixels against
  /// its size in points when they differ, else the display's pixels per
  /// inch against 96 when that is at least 120 (a quarter step, 1 to 4),
  /// else 1.
  /// @return the scale, from 1 to 4
  float ScreenScale() const;

  /// The host's event sink: every event of the control, in order, before
  /// the typed callbacks of Control().events.
  std::function<void(EventId id, std::span<const Variant> args)> OnControlEvent;
  /// Changes the ToolTipText extender property the control gets.
  /// @param text the text; empty for no tooltip
  void SetToolTipText(std::u16string text) { tooltip_text_ = std::move(text); }

  /// Attaches a hook.
  /// @param hook owned by the window from now on
  /// @return the hook
  WindowHook* AddHook(std::unique_ptr<WindowHook> hook);
  /// Asks for the window to be drawn again at the end of this turn even if
  /// the control's pixels have not changed (a hook's drawing changed).
  void Invalidate() { dirty_ = true; }

  /// Delivers one SDL event meant for this window (Loop::Run does this).
  /// @param event the event
  void Handle(const SDL_Event& event);
  /// Shows the control's pixels, the hooks' drawing and the tooltip when
  /// any of them changed (Loop::Run does this after each wake).
  void Present();

 private:
  class Host;
  Window(Loop& loop, const WindowOptions& options);
  bool Create(std::string* error);
  void SetPointer(std::int16_t shape);
  void UpdatePointer();
  void ResizeControl(int width, int height);
  void FollowScreen();  // a scale that follows the screen: set the control's to the screen's
  bool NeedsPresent() const;
  int TooltipWait() const;  // ms until the tooltip is due; -1 when none is
  bool TooltipDue() const;
  void DrawTooltip(SDL_Surface* out);
  void SendWheel(const SDL_MouseWheelEvent& e);
  void RaiseToHooks(EventId id, std::span<const Variant> args);

  Loop& loop_;
  WindowOptions options_;
  std::unique_ptr<Host> host_;
  std::shared_ptr<Gridmantle> control_;
  std::vector<std::unique_ptr<WindowHook>> hooks_;
  SDL_Window* window_ = nullptr;
  std::u16string tooltip_text_;
  bool dirty_ = true;  // the control asked for a repaint, or a hook's drawing or the window changed
  bool pressed_ = false;  // a press reached the control: its release does too
  // The tooltip: shown once the mouse has rested over the control.
  Uint32 last_motion_ = 0;
  int mouse_x_ = 0, mouse_y_ = 0;
  bool mouse_inside_ = false, tooltip_shown_ = false;
  std::int16_t pointer_ = 0;
  std::u16string shown_tip_text_;
  friend class Loop;
};

/// The virtual-key code of an SDL key.
/// @param key the SDL key
/// @return its code (gm::vk); 0 for a key that has none
std::int16_t VirtualKey(SDL_Keycode key);
/// The virtual-key code of an SDL key with the modifiers held: with NumLock
/// off the keypad's digit and point keys are the navigation keys (keypad 8
/// Up, 2 Down, 4 Left, 6 Right, 7 Home, 1 End, 9 Page Up, 3 Page Down,
/// 0 Insert, . Delete, 5 Clear (12)), as a PC keyboard's keypad gives them.
/// @param key the SDL key
/// @param mod SDL's modifiers (KMOD_...), of which KMOD_NUM is read
/// @return its code (gm::vk); 0 for a key that has none
std::int16_t VirtualKey(SDL_Keycode key, Uint16 mod);
/// The shift bits of SDL's modifier state.
/// @param mod SDL's modifiers (KMOD_...)
/// @return the ShiftBits held
std::int16_t ShiftBits(Uint16 mod);

}  // namespace gm::sdl2
