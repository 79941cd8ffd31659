// The Qt adapter (gridmantle/qt.h). Its map:
//   - Clock: the control's timers as QTimers on the widget's event loop;
//   - Widget::Host: events to the host's sink, the pointer, the tooltip;
//   - Widget: Qt's events to surface input, the surface's extent and scale
//     from the widget's, each repaint shown through a QImage on the pixels;
//   - keys: Qt keys to virtual-key codes, written once.
// The accessible table is in qt_accessible.cpp.
#include "gridmantle/qt.h"

#include <QCursor>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "qt_accessible.h"

namespace gm::qt {

namespace {

// The keys and buttons word of the wheel message (the control scrolls only
// when none are held), as the window system spells it.
constexpr std::int32_t kMkLButton = 1, kMkRButton = 2, kMkShift = 4, kMkControl = 8, kMkMButton = 16;

// The surface's pixels, 0x00RRGGBB, are what QImage::Format_RGB32 reads as
// they are: the image wraps them, the painter copies them to the window.
constexpr PixelFormat kSurfaceFormat = PixelFormat::kXRGB8888;
constexpr QImage::Format kImageFormat = QImage::Format_RGB32;

std::int16_t ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return kButtonPrimary;
    case Qt::RightButton: return kButtonSecondary;
    case Qt::MiddleButton: return kButtonMiddle;
    default: return 0;
  }
}
std::int16_t ButtonsHeld(Qt::MouseButtons b) {
  return static_cast<std::int16_t>(((b & Qt::LeftButton) ? kButtonPrimary : 0) |
                                   ((b & Qt::RightButton) ? kButtonSecondary : 0) |
                                   ((b & Qt::MiddleButton) ? kButtonMiddle : 0));
}

QPointF PositionOf(const QMouseEvent* e) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  return e->position();
#else
  return e->localPos();
#endif
}

QString ToQString(std::u16string_view s) {
  return QString::fromUtf16(s.data(), static_cast<int>(std::min<std::size_t>(s.size(), INT32_MAX)));
}

// Runs one delivery into the control. A Qt event handler must not throw,
// so a run-time error of the control's repaint is reported, not raised.
template <typename F>
void Deliver(F&& f) {
  try {
    f();
  } catch (const Error& e) {
    qWarning("gm::qt::Widget: the control failed: %s", e.what());
  }
}

}  // namespace

// ---- keys -----------------------------------------------------------------------

std::int16_t ShiftBits(Qt::KeyboardModifiers m) {
  return static_cast<std::int16_t>(((m & Qt::ShiftModifier) ? kShiftMask : 0) |
                                   ((m & Qt::ControlModifier) ? kCtrlMask : 0) |
                                   ((m & Qt::AltModifier) ? kAltMask : 0));
}

std::int16_t VirtualKey(int k, Qt::KeyboardModifiers modifiers) {
  if (modifiers & Qt::KeypadModifier) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<std::int16_t>(vk::kNumpad0 + (k - Qt::Key_0));
    switch (k) {
      case Qt::Key_Asterisk: return vk::kMultiply;
      case Qt::Key_Plus: return vk::kAdd;
      case Qt::Key_Minus: return vk::kSubtract;
      case Qt::Key_Period: case Qt::Key_Comma: return vk::kDecimal;
      case Qt::Key_Slash: return vk::kDivide;
      default: break;  // the keypad's arrows, Home, Enter, ... as the main keys
    }
  }
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return vk::Letter(static_cast<char>('A' + (k - Qt::Key_A)));
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return vk::Digit(k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return vk::Function(1 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace: return vk::kBack;
    case Qt::Key_Tab: case Qt::Key_Backtab: return vk::kTab;
    case Qt::Key_Return: case Qt::Key_Enter: return vk::kReturn;
    case Qt::Key_Shift: return vk::kShift;
    case Qt::Key_Control: return vk::kControl;
    case Qt::Key_Alt: case Qt::Key_AltGr: return vk::kMenu;
    case Qt::Key_Pause: return vk::kPause;
    case Qt::Key_CapsLock: return vk::kCapital;
    case Qt::Key_Escape: return vk::kEscape;
    case Qt::Key_Space: return vk::kSpace;
    case Qt::Key_PageUp: return vk::kPageUp;
    case Qt::Key_PageDown: return vk::kPageDown;
    case Qt::Key_End: return vk::kEnd;
    case Qt::Key_Home: return vk::kHome;
    case Qt::Key_Left: return vk::kLeft;
    case Qt::Key_Up: return vk::kUp;
    case Qt::Key_Right: return vk::kRight;
    case Qt::Key_Down: return vk::kDown;
    case Qt::Key_Insert: return vk::kInsert;
    case Qt::Key_Delete: return vk::kDelete;
    // Qt names the symbol typed, so a shifted digit or punctuation key
    // comes as its symbol: back to its key, on a US keyboard.
    case Qt::Key_ParenRight: return vk::Digit(0);
    case Qt::Key_Exclam: return vk::Digit(1);
    case Qt::Key_At: return vk::Digit(2);
    case Qt::Key_NumberSign: return vk::Digit(3);
    case Qt::Key_Dollar: return vk::Digit(4);
    case Qt::Key_Percent: return vk::Digit(5);
    case Qt::Key_AsciiCircum: return vk::Digit(6);
    case Qt::Key_Ampersand: return vk::Digit(7);
    case Qt::Key_Asterisk: return vk::Digit(8);
    case Qt::Key_ParenLeft: return vk::Digit(9);
    // The punctuation keys, by the codes the window system gives them.
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: case Qt::Key_Less: return 188;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 189;
    case Qt::Key_Period: case Qt::Key_Greater: return 190;
    case Qt::Key_Slash: case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 222;
    default: return 0;
  }
}

// ---- the clock ------------------------------------------------------------------

namespace {

// One timer of the control on a QTimer. A tick may destroy its own timer;
// the QTimer is then let go after its signal has returned.
class QtTimer : public Timer {
 public:
  explicit QtTimer(const std::function<void()>* after_tick) : after_tick_(after_tick), timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, [this] { Tick(); });
  }
  ~QtTimer() override {
    *alive_ = false;
    timer_->stop();
    QObject::disconnect(timer_, nullptr, nullptr, nullptr);
    if (ticking_) timer_->deleteLater();
    else delete timer_;
  }
  void SetInterval(std::int32_t ms) override {
    interval_ = ms;
    Restart();
  }
  std::int32_t Interval() const override { return interval_; }
  void SetEnabled(bool on) override {
    enabled_ = on;
    Restart();
  }
  bool Enabled() const override { return enabled_; }

 private:
  // A QTimer of interval 0 would fire on every turn of the loop; the
  // control's timer of interval 0 never ticks.
  void Restart() {
    if (enabled_ && interval_ > 0) timer_->start(interval_);
    else timer_->stop();
  }
  void Tick() {
    const std::shared_ptr<bool> alive = alive_;
    ticking_ = true;
    if (OnTick) {
      const std::function<void()> tick = OnTick;  // the handler may destroy this timer
      tick();
    }
    if (!*alive) return;
    ticking_ = false;
    if (*after_tick_) (*after_tick_)();
  }

  const std::function<void()>* after_tick_;
  QTimer* timer_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::int32_t interval_ = 0;
  bool enabled_ = false, ticking_ = false;
};

}  // namespace

class Widget::Clock : public gm::Clock {
 public:
  std::unique_ptr<Timer> CreateTimer() override { return std::make_unique<QtTimer>(&after_tick); }
  std::function<void()> after_tick;  // after each tick: show what it repainted
};

// ---- the host -------------------------------------------------------------------

class Widget::Host : public gm::Host {
 public:
  explicit Host(Widget& w) : w_(w) {}
  void RaiseEvent(EventId id, std::span<const Variant> args) override { w_.RaiseToHost(id, args); }
  void PropertyChanged(std::u16string_view) override {}
  std::shared_ptr<Font> AmbientFont() override { return Font::CreateDefault(); }
  bool ToolTipText(std::u16string* out) override {
    *out = w_.tooltip_text_;
    return true;
  }
  gm::Clock& Clock() override { return *w_.clock_; }
  void PointerChanged(std::int16_t) override { w_.UpdatePointer(); }
  void RequestRepaint(const SurfaceRect& r) override { w_.RepaintRequested(r); }
  void ToolTipChanged(std::u16string_view text) override {
    if (!QToolTip::isVisible()) return;
    if (text.empty()) QToolTip::hideText();
    else QToolTip::showText(QCursor::pos(), ToQString(text), &w_);
  }

 private:
  Widget& w_;
};

// ---- the widget -----------------------------------------------------------------

Widget::Widget(QWidget* parent, const WidgetOptions& options)
    : QWidget(parent),
      options_(options),
      clock_(std::make_unique<Clock>()),
      host_(std::make_unique<Host>(*this)),
      tooltip_text_(options.tooltip) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is the surface's
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);  // moves without a button: the pointer over column borders, the tooltip
  clock_->after_tick = [this] { AfterInput(); };
  control_ = Gridmantle::Create(*host_, kSurfaceFormat);
  FitSurface();
  control_->UserControl_Show();
  if (options_.accessible) accessibility_ = std::make_unique<Accessibility>(*this);
}

Widget::~Widget() {
  accessibility_.reset();
  control_.reset();  // the teardown; Terminate reaches the sink
}

QSize Widget::sizeHint() const { return QSize(std::max(1, options_.width), std::max(1, options_.height)); }

void Widget::SetToolTipText(std::u16string text) { tooltip_text_ = std::move(text); }

void Widget::RaiseToHost(EventId id, std::span<const Variant> args) {
  if (OnControlEvent) OnControlEvent(id, args);
}

float Widget::SurfaceX(double x) const { return static_cast<float>(x * scale_); }
float Widget::SurfaceY(double y) const { return static_cast<float>(y * scale_); }

// The surface has the screen's pixels: the widget's size times its device
// pixel ratio, with the control drawing at that scale (its Scale, 1 to 4),
// so the list is as sharp as the toolkit's own text.
void Widget::FitSurface() {
  const double scale = std::clamp(devicePixelRatioF(), 1.0, 4.0);
  if (scale != scale_ || control_->Scale() != static_cast<float>(scale))
    Deliver([&] { control_->Scale(static_cast<float>(scale)); });
  scale_ = scale;
  const auto w = static_cast<std::int32_t>(std::lround(width() * scale_));
  const auto h = static_cast<std::int32_t>(std::lround(height() * scale_));
  if (w != control_->PicMain.Width() || h != control_->PicMain.Height())
    Deliver([&] { control_->SetExtent(std::max(0, w), std::max(0, h)); });
}

void Widget::AfterInput() { UpdatePointer(); }

// Surface pixels to the widget's, rounded outwards.
void Widget::RepaintRequested(const SurfaceRect& r) {
  const double s = scale_;
  const int left = static_cast<int>(std::floor(r.x / s)), top = static_cast<int>(std::floor(r.y / s));
  const int right = static_cast<int>(std::ceil((r.x + r.width) / s));
  const int bottom = static_cast<int>(std::ceil((r.y + r.height) / s));
  update(QRect(left, top, right - left, bottom - top));
}

void Widget::UpdatePointer() {
  if (!control_) return;
  const std::int16_t shape = control_->PicMain.MousePointer();
  if (shape == pointer_) return;
  pointer_ = shape;
  if (shape == kPointerSizeWE) setCursor(Qt::SizeHorCursor);
  else unsetCursor();
}

void Widget::paintEvent(QPaintEvent*) {
  if (std::clamp(devicePixelRatioF(), 1.0, 4.0) != scale_) FitSurface();  // moved to a screen of another scale
  QPainter painter(this);
  const Surface& s = control_->PicMain;
  if (s.Width() > 0 && s.Height() > 0) {
    // The surface's own pixels, wrapped, not copied.
    QImage picture(reinterpret_cast<const uchar*>(s.Pixels()), s.Width(), s.Height(), s.Pitch(), kImageFormat);
    picture.setDevicePixelRatio(scale_);
    painter.drawImage(QPointF(0, 0), picture);
  }
  ++frames_;
}

void Widget::resizeEvent(QResizeEvent*) { FitSurface(); }

void Widget::mousePressEvent(QMouseEvent* e) {
  const std::int16_t b = ButtonOf(e->button());
  if (b == 0) return e->ignore();
  const QPointF p = PositionOf(e);
  Deliver([&] { control_->PicMain.FireMouseDown(b, ShiftBits(e->modifiers()), SurfaceX(p.x()), SurfaceY(p.y())); });
  AfterInput();
}

void Widget::mouseReleaseEvent(QMouseEvent* e) {
  const std::int16_t b = ButtonOf(e->button());
  if (b == 0) return e->ignore();
  const QPointF p = PositionOf(e);
  Deliver([&] { control_->PicMain.FireMouseUp(b, ShiftBits(e->modifiers()), SurfaceX(p.x()), SurfaceY(p.y())); });
  AfterInput();
}

// Qt delivers a double click as press, release, double click, release: the
// double click is the second press, which is what the control takes it for.
// Only the primary button double-clicks; another button's second press is a press.
void Widget::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return mousePressEvent(e);
  Deliver([&] { control_->PicMain.FireDblClick(); });
  AfterInput();
}

void Widget::mouseMoveEvent(QMouseEvent* e) {
  const QPointF p = PositionOf(e);
  Deliver([&] {
    control_->PicMain.FireMouseMove(ButtonsHeld(e->buttons()), ShiftBits(e->modifiers()), SurfaceX(p.x()),
                                    SurfaceY(p.y()));
  });
  AfterInput();
}

// As the wheel message to PicMain's window: whole notches of 120 eighths of
// a degree in the high word (a fine-grained wheel's parts add up), the keys
// and buttons held in the low word.
void Widget::wheelEvent(QWheelEvent* e) {
  const int dy = e->angleDelta().y();
  if (dy == 0) return e->ignore();
  if ((dy > 0) != (wheel_rest_ > 0)) wheel_rest_ = 0;  // turned back: start again
  wheel_rest_ += dy;
  const int notches = wheel_rest_ / kWheelDelta;
  wheel_rest_ -= notches * kWheelDelta;
  if (notches == 0) return;
  const Qt::MouseButtons b = e->buttons();
  const Qt::KeyboardModifiers m = e->modifiers();
  const std::int32_t keys = ((b & Qt::LeftButton) ? kMkLButton : 0) | ((b & Qt::RightButton) ? kMkRButton : 0) |
                            ((b & Qt::MiddleButton) ? kMkMButton : 0) | ((m & Qt::ShiftModifier) ? kMkShift : 0) |
                            ((m & Qt::ControlModifier) ? kMkControl : 0);
  const std::int32_t delta = std::clamp(notches * kWheelDelta, -32768, 32767);
  const std::uint32_t wparam =
      (static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16) | static_cast<std::uint32_t>(keys);
  Deliver([&] {
    control_->WheelWindowProc(control_->Hwnd(), kWmMouseWheel, static_cast<std::int32_t>(wparam), 0,
                              ToBool16(options_.wheel_large), kTrue);
  });
  AfterInput();
}

void Widget::keyPressEvent(QKeyEvent* e) {
  const std::int16_t key = VirtualKey(e->key(), e->modifiers());
  const QString text = e->key() == Qt::Key_Delete ? QString() : e->text();  // Delete types nothing
  if (key == 0 && text.isEmpty()) return e->ignore();
  Deliver([&] {
    if (key != 0) control_->PicMain.FireKeyDown(key, ShiftBits(e->modifiers()));
    control_->PicMain.FireText(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                   static_cast<std::size_t>(text.size())));
  });
  AfterInput();
}

void Widget::keyReleaseEvent(QKeyEvent* e) {
  const std::int16_t key = VirtualKey(e->key(), e->modifiers());
  // A held key repeats its press alone: the control sees one KeyUp, at the release.
  if (key == 0 || e->isAutoRepeat()) return e->ignore();
  Deliver([&] { control_->PicMain.FireKeyUp(key, ShiftBits(e->modifiers())); });
  AfterInput();
}

void Widget::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  Deliver([&] { control_->UserControl_GotFocus(); });
  if (accessibility_) accessibility_->FocusChanged(true);
}

void Widget::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  Deliver([&] { control_->UserControl_LostFocus(); });
  if (accessibility_) accessibility_->FocusChanged(false);
  AfterInput();
}

bool Widget::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    const std::u16string& text = control_->PicMain.ToolTipText();
    if (text.empty()) {
      QToolTip::hideText();
      e->ignore();
    } else {
      QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), ToQString(text), this);
    }
    return true;
  }
  return QWidget::event(e);
}

}  // namespace gm::qt
