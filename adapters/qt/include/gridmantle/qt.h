/// @file
/// The Qt adapter: the control as a QWidget (Qt 5 or Qt 6), with everything
/// a Qt host would otherwise write itself. The widget creates the control and
/// is its host; Qt's mouse, double-click, wheel, key, focus and resize events
/// reach the control through the surface's Fire calls; the control's timer runs on
/// QTimer in the Qt event loop; each repaint is shown through a QImage that
/// wraps the surface's pixels; the surface follows the widget's
/// devicePixelRatioF(); the pointer shape and the tooltip the control asks
/// for are shown; and the list is the widget's own accessible object
/// (QAccessibleTableInterface with a cell object per cell asked for), which
/// Qt's AT-SPI bridge puts on the accessibility bus.
///
///     QApplication app(argc, argv);
///     gm::qt::Widget list;                        // a top-level window or a child
///     gm::Gridmantle& ctl = list.Control();       // fill it, set its events
///     ctl.ColumnCount(2); ctl.InsertItem({u"Ada", u"London"}); ctl.Refresh();
///     list.show();
///     return app.exec();
///
/// Everything runs on the thread of the widget (Qt's GUI thread), as the
/// control's thread rule asks.
#pragma once
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "gridmantle/gridmantle.h"

namespace gm::qt {

/// Options of a widget, fixed when it is made.
struct WidgetOptions {
  /// The ToolTipText extender property offered to the control (shown when
  /// the mouse rests over the list); empty for none.
  std::u16string tooltip;
  bool wheel_large = false;  ///< one wheel notch scrolls a page
  /// Whether the widget answers Qt's accessibility (screen readers) as a
  /// table. It then holds the control's accessibility view
  /// (gm::accessibility::Table, one per control): a host that attaches a
  /// view of its own takes it from the widget, so it turns this off.
  bool accessible = true;
  int width = 480;   ///< the width the widget asks for (sizeHint), in widget pixels
  int height = 300;  ///< the height the widget asks for
};

/// A widget showing one control, which it creates and owns, and whose host
/// it is. Keys: Tab and Shift+Tab move Qt's focus, as in any Qt widget;
/// every other key goes to the control, as a virtual key (VirtualKey()) and
/// the characters it types. A double click reaches the control as
/// Surface::FireDblClick in place of its second press, which is how Qt
/// delivers it (press, release, double click, release).
class Widget : public QWidget {
 public:
  /// Makes the widget and its control, sized to the widget.
  /// @param parent the parent widget, or nullptr for a window
  /// @param options the tooltip, the wheel and accessibility
  /// @throws Error when the control cannot be made
  explicit Widget(QWidget* parent = nullptr, const WidgetOptions& options = {});
  /// The control goes first (its teardown, Terminate), then the widget.
  /// Terminate is raised from here: when a parent destroys the widget, the
  /// parent is half gone, so a host that reports Terminate in its window
  /// deletes the widget itself first.
  ~Widget() override;
  Widget(const Widget&) = delete;             ///< not copyable
  Widget& operator=(const Widget&) = delete;  ///< not copyable

  /// @return the control, which lives as long as the widget
  Gridmantle& Control() { return *control_; }
  /// @return the control, shared (for gm::accessibility::Table::Attach, for instance)
  const std::shared_ptr<Gridmantle>& SharedControl() const { return control_; }

  /// The host's event sink: every event of the control, in order, before
  /// the typed callbacks of Control().events.
  std::function<void(EventId id, std::span<const Variant> args)> OnControlEvent;
  /// Changes the ToolTipText extender property the control gets.
  /// @param text the text; empty for no tooltip
  void SetToolTipText(std::u16string text);

  /// @return surface pixels per widget pixel: devicePixelRatioF() (from 1 to
  ///         4), which is also the control's Scale
  double SurfaceScale() const { return scale_; }
  /// @return the number of paint events so far (each repaint the control
  ///         asked to show, and each time Qt asked for the widget again)
  std::int64_t FramesPainted() const { return frames_; }

  /// @return the size of the options, in widget pixels
  QSize sizeHint() const override;

  class Accessibility;  ///< the accessible table's insides (the adapter's own)

 protected:
  /// Tooltips and Tab; the rest as QWidget.
  /// @param e the event
  /// @return whether it was handled
  bool event(QEvent* e) override;
  /// Shows the surface.
  /// @param e the event
  void paintEvent(QPaintEvent* e) override;
  /// Gives the control the new extent.
  /// @param e the event
  void resizeEvent(QResizeEvent* e) override;
  /// Delivers a press.
  /// @param e the event
  void mousePressEvent(QMouseEvent* e) override;
  /// Delivers a release.
  /// @param e the event
  void mouseReleaseEvent(QMouseEvent* e) override;
  /// Delivers a double click, in place of the second press.
  /// @param e the event
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  /// Delivers a move.
  /// @param e the event
  void mouseMoveEvent(QMouseEvent* e) override;
  /// Delivers the wheel as the wheel message, whole notches at a time.
  /// @param e the event
  void wheelEvent(QWheelEvent* e) override;
  /// Delivers a key going down and the characters it types.
  /// @param e the event
  void keyPressEvent(QKeyEvent* e) override;
  /// Delivers a key going up.
  /// @param e the event
  void keyReleaseEvent(QKeyEvent* e) override;
  /// Tells the control it has the focus.
  /// @param e the event
  void focusInEvent(QFocusEvent* e) override;
  /// Tells the control it lost the focus.
  /// @param e the event
  void focusOutEvent(QFocusEvent* e) override;

 private:
  class Host;
  class Clock;
  friend class Accessibility;
  void AfterInput();          // the pointer the input asks for
  void RepaintRequested(const SurfaceRect& changed);
  void FitSurface();          // the control's extent and scale from the widget's
  float SurfaceX(double x) const;
  float SurfaceY(double y) const;
  void RaiseToHost(EventId id, std::span<const Variant> args);
  void UpdatePointer();

  WidgetOptions options_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<Host> host_;
  std::shared_ptr<Gridmantle> control_;
  std::unique_ptr<Accessibility> accessibility_;
  std::u16string tooltip_text_;
  double scale_ = 1;
  std::int64_t frames_ = 0;
  int wheel_rest_ = 0;         // eighths of a degree not yet a whole notch
  std::int16_t pointer_ = 0;
};

/// The virtual-key code of a Qt key.
/// @param key the key (Qt::Key)
/// @param modifiers the modifiers of its event (Qt::KeypadModifier picks the keypad's codes)
/// @return its code (gm::vk); 0 for a key that has none
std::int16_t VirtualKey(int key, Qt::KeyboardModifiers modifiers);
/// The shift bits of Qt's modifiers.
/// @param modifiers Qt's modifiers
/// @return the ShiftBits held
std::int16_t ShiftBits(Qt::KeyboardModifiers modifiers);

}  // namespace gm::qt
