// The control object: creation sequence, teardown, Unhook, the measuring
// and the notifications the layers below ask for, the repaint entry point,
// the host notifications and events.
//
// Life of an instance: Create -> creation sequence (13 steps, in order) ->
// host calls and input -> destructor = teardown (Unhook, CLEAR, Terminate).
#include "control/control.h"

#include <algorithm>

#include "model/row_height.h"
#include "model/sizes.h"
#include "persist/font.h"
#include "platform/gdi.h"
#include "platform/measure.h"
#include "text/text_engine.h"
#include "render/repaint.h"
#include "render/sprites.h"

namespace gm {

namespace {
constexpr platform::Color kInitBackColor = 0x000000;
constexpr platform::Color kInitFontColor = 0xFFFFFF;
constexpr platform::Color kInitBorderColor = 0xAAAAAA;
constexpr platform::Color kInitHeaderBckColor = 0x777777;
constexpr std::int32_t kMouseTimerInterval = 500;
}  // namespace

const char* EventName(EventId id) {
  switch (id) {
    case EventId::kItemClick: return "ItemClick";
    case EventId::kItemCheck: return "ItemCheck";
    case EventId::kColumnClick: return "ColumnClick";
    case EventId::kColumnArrange: return "ColumnArrange";
    case EventId::kColumnResizing: return "ColumnResizing";
    case EventId::kStartHorizScroll: return "StartHorizScroll";
    case EventId::kEndHorizScroll: return "EndHorizScroll";
    case EventId::kStartVertScroll: return "StartVertScroll";
    case EventId::kEndVertScroll: return "EndVertScroll";
    case EventId::kKeyDown: return "KeyDown";
    case EventId::kKeyPress: return "KeyPress";
    case EventId::kKeyUp: return "KeyUp";
    case EventId::kDblClick: return "DblClick";
    case EventId::kMouseDown: return "MouseDown";
    case EventId::kMouseUp: return "MouseUp";
    case EventId::kMouseMove: return "MouseMove";
    case EventId::kResize: return "Resize";
    case EventId::kTerminate: return "Terminate";
    case EventId::kItemFocus: return "ItemFocus";
    case EventId::kRowsCounted: return "RowsCounted";
    case EventId::kFileChanged: return "FileChanged";
  }
  return "";
}

// The model (made with the control, in its declaration) and persist are
// handed the control as the services they call; neither calls it before the
// creation sequence.
Control::Control(Host& host) : host_(host), props_{model_, PicMain, mFont, font_subscription_, *this} {}

// A failing step of the creation sequence throws; the half-made instance is
// dropped without a teardown (it never reached the host).
std::shared_ptr<Control> Control::Create(Host& host, PixelFormat format) {
  std::shared_ptr<Control> control = CreateAs<Control>(host);
  control->shown_ = ShownFrame(format);  // nothing is drawn before the host's first call
  return control;
}

void Control::CreationSequence() {
  // Every member gets its first value here; the order matters where a step
  // reads an earlier one's result (the row height reads PicMain's font).
  PicMain.SetToolTipText(u"");
  // Sprite surfaces: pixels, never shown, each holding its picture.
  for (platform::Surface* pic : {&PicCheckBox, &PicScrollButtons, &PicProgButt, &PicScrollCorner}) {
    pic->ScaleMode = 3;
    pic->Visible = false;
  }
  // The pictures are part of the library; one that does not decode leaves
  // its surface empty, and its copies draw nothing.
  render::LoadSprites(PicCheckBox, PicScrollButtons, PicProgButt, PicScrollCorner);
  PicMain.on.Resize = [this] { PicMain_Resize(); };
  PicMain.on.PointerChanged = [this](std::int16_t shape) { host_.PointerChanged(shape); };
  PicMain.on.ToolTipChanged = [this](const std::u16string& text) { host_.ToolTipChanged(text); };
  UserControl.ScaleMode = 3;
  UserControl.KeyPreview = true;
  UserControl.AutoRedraw = true;
  UserControl.Appearance = 1;
  UserControl.BorderStyle = 1;
  PicMain.ScaleMode = 3;
  PicMain.AutoRedraw = true;
  PicMain.AutoSize = false;
  PicMain.Appearance = 0;
  PicMain.BorderStyle = 0;
  PicMain.Visible = true;
  model_.InitRowsAndColumns();
  // Font: a new default object, followed by PicMain's font attribute by attribute.
  persist::HoldFont(props_, platform::Font::CreateDefault());
  const platform::FontAttrs& f = mFont->Attrs();
  PicMain.SetFontName(f.Name);
  PicMain.SetFontWeight(f.Weight);
  PicMain.SetFontBold(f.Bold);
  PicMain.SetFontCharset(f.Charset);
  PicMain.SetFontItalic(f.Italic);
  PicMain.SetFontSize(f.Size);
  PicMain.SetFontStrikethrough(f.Strikethrough);
  PicMain.SetFontUnderline(f.Underline);
  model_.mRowHeight = model::RowHeightFor(PicMain.hDC());
  model_.mBackColor = kInitBackColor;
  model_.mFontColor = kInitFontColor;
  model_.mBorderColor = kInitBorderColor;
  model_.mHeaderBckColor = kInitHeaderBckColor;
  model_.mSelectionColor = platform::ContrastColor(kInitBackColor, kInitFontColor);
  PicMain.SetBackColor(model_.mBackColor);
  PicMain.SetForeColor(model_.mFontColor);
  model_.mHasHorizBorder = model::kTrue;
  model_.mHasCheckBox = model::kTrue;
  model_.mHasColumnheader = model::kTrue;
  model_.mHScrollSmallChange = 1;
  model_.mVScrollSmallChange = 1;
  model_.mHScrollMin = model_.mHScrollMax = model_.mHScrollValue = 0;
  model_.mVScrollMin = model_.mVScrollMax = model_.mVScrollValue = 0;
  model_.mHScrollLargeChange = 10;
  model_.mVScrollLargeChange = 10;
  model_.mMouseAction = 0;
  // TimerMouse: disabled first, so setting the interval starts nothing.
  TimerMouse = host_.Clock().CreateTimer();
  TimerMouse->SetEnabled(false);
  TimerMouse->SetInterval(kMouseTimerInterval);
  // The keyboard's own timer, which only keyboard selection's type-ahead starts.
  TimerTypeAhead = host_.Clock().CreateTimer();
  TimerTypeAhead->SetEnabled(false);
  model_.mMultiselect = model::kFalse;
  model_.mSelectedIndex = -1;
  model_.mSelectedNode = model::kNone;
  // The window procedure Unhook will put back.
  model_.mOrigWndproc = platform::GetWindowLongA(PicMain.hWnd(), platform::GWL_WNDPROC);
  // The surface's input and the timer's ticks reach the interaction code.
  ConnectInput();
}

Control::~Control() {
  // An OpenCSV still reading stops first: its thread appends to nothing after this.
  if (TimerOpen) TimerOpen->OnTick = nullptr;
  opened_.reset();
  if (created_) {
    // A failing step ends the teardown there: no Terminate without Unhook and CLEAR.
    try {
      Unhook();
      model_.CLEAR(model::kFalse);
      Raise(EventId::kTerminate, {});
    } catch (...) {
    }
  }
  // The font object may outlive us in the host's hands: stop listening to it.
  if (mFont && font_subscription_ != 0) mFont->Unsubscribe(font_subscription_);
  if (TimerMouse) TimerMouse->OnTick = nullptr;
  if (TimerTypeAhead) TimerTypeAhead->OnTick = nullptr;
  PicMain.on.Resize = nullptr;
}

void Control::Unhook() {
  const platform::HWND hwnd = PicMain.hWnd();
  const std::int32_t current = platform::GetWindowLongA(hwnd, platform::GWL_WNDPROC);
  if (current != model_.mOrigWndproc && model_.mOrigWndproc != 0)
    platform::SetWindowLongA(hwnd, platform::GWL_WNDPROC, model_.mOrigWndproc);
}

// ---- measuring and PropertyChanged (model::ModelServices) --------------------

// One line is what TextWidthU(PicMain.hDC(), line, False) comes to in the
// cells' widths, which go to the font directly: DrawTextW takes the widest
// line's advance in the device context's font, never less than 0, as the
// right edge from left 0, and the width adds 1.
std::int32_t Control::MeasureWidth(std::u16string_view text) {
  if (!platform::HasLineBreak(text)) {
    cell_widths_.Refresh();
    return cell_widths_.Width(text);
  }
  return platform::TextWidthU(PicMain.hDC(), text, false);
}

platform::RealFont* Control::LineFont() { return MeasureFont(); }
std::int32_t Control::MeasureLine(std::u16string_view line) { return platform::TextWidthU(PicMain.hDC(), line, false); }
// MeasureFont looks again only when PicMain's font generation or the engine changed.
const std::uint64_t* Control::FontGeneration() { return PicMain.FontGenerationCounter(); }

platform::RealFont* Control::MeasureFont() {
  const std::uint64_t generation = PicMain.FontGeneration();
  const std::uint64_t epoch = platform::TextEngineEpoch();
  if (measure_font_ != nullptr && generation == measure_font_generation_ && epoch == measure_font_epoch_)
    return measure_font_;
  platform::DeviceContext* dc = platform::LookupDC(PicMain.hDC());
  measure_font_ = dc ? dc->CurrentFont() : nullptr;
  measure_font_generation_ = generation;
  measure_font_epoch_ = epoch;
  return measure_font_;
}
std::int32_t Control::MeasureHeight(std::u16string_view text) {
  return platform::TextHeightU(PicMain.hDC(), text, false);
}
bool Control::SurfaceFontBold() { return PicMain.FontAttributes().Bold; }
void Control::SetSurfaceFontBold(bool bold) { PicMain.SetFontBold(bold); }
void Control::Repaint() { UserControl_Resize(); }
void Control::PropertyChanged(std::u16string_view name) { host_.PropertyChanged(name); }

// ---- repaint and host notifications ------------------------------------------

void Control::UserControl_Resize() {
  // Events raised while repainting may make the host drop its reference.
  const std::shared_ptr<Control> keep_alive = weak_from_this().lock();
  ++paints_;
  // The repaint writes every pixel of the surface, unless the list has no
  // columns (it then draws nothing).
  if (repaint_depth_++ == 0) shown_.BeforeRepaint(PicMain.Pixels(), model_.mColumnCount > 0);
  // What the pass vouches for holds for the pixels only when no repaint ran
  // inside it (from a handler of an event it raised).
  platform::UniformRows uniform;
  const std::int64_t this_paint = paints_;
  // The host hears of the pixels once, after the outermost repaint, also when
  // it ends in an error (what it drew before stays on the surface).
  auto tell_host = [this, &uniform, this_paint] {
    if (--repaint_depth_ != 0) return;
    if (paints_ != this_paint) uniform = platform::UniformRows{};
    if (const std::optional<SurfaceRect> changed = shown_.Take(PicMain.Pixels(), uniform))
      host_.RequestRepaint(*changed);
  };
  try {
    render::Repaint(model_,
                    render::RepaintSurfaces{UserControl, PicMain, PicCheckBox, PicScrollButtons, PicProgButt,
                                            PicScrollCorner},
                    *this, repaint_depth_ == 1 ? &uniform : nullptr);
  } catch (...) {
    tell_host();
    throw;
  }
  tell_host();
  if (repaint_depth_ == 0) TellFileChanged();
}

// PicMain changed its size: only the repaint's first step does that.
void Control::PicMain_Resize() { Raise(EventId::kResize, {}); }

void Control::UserControl_Show() { UserControl_Resize(); }

void Control::SetExtent(std::int32_t width, std::int32_t height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  UserControl.Resize(width, height);
  UserControl_Resize();  // whose first step makes PicMain cover the control
}

// ---- members that are not the model's ----------------------------------------

std::int32_t Control::TextWidthU(std::int32_t hDC, std::u16string_view sString, Bool16 SingleLine) {
  return platform::TextWidthU(static_cast<platform::HDC>(hDC), sString, SingleLine == model::kTrue);
}

std::int32_t Control::TextHeightU(std::int32_t hDC, std::u16string_view sString, Bool16 SingleLine) {
  return platform::TextHeightU(static_cast<platform::HDC>(hDC), sString, SingleLine == model::kTrue);
}

// The scroll values the repaint keeps in line.
std::int32_t Control::HSCROLL_VALUE() { return model_.mHScrollValue; }
std::int32_t Control::HSCROLL_MAX() { return model_.mHScrollMax; }
std::int32_t Control::VSCROLL_VALUE() { return model_.mVScrollValue; }
std::int32_t Control::VSCROLL_MAX() { return model_.mVScrollMax; }

// ---- events --------------------------------------------------------------------

void Control::Raise(EventId id, std::span<const Variant> args) {
  if (terminated_) return;
  if (id == EventId::kTerminate) terminated_ = true;
  // The host's handler may drop its reference; the typed callback still runs on a live object.
  const std::shared_ptr<Control> keep_alive = weak_from_this().lock();
  host_.RaiseEvent(id, args);
  CallTypedEvent(id, args);
}

void Control::CallTypedEvent(EventId id, std::span<const Variant> args) {
  // Arguments in the order of the event table; a missing one reads as 0.
  auto i4 = [&](std::size_t k) { return k < args.size() ? static_cast<std::int32_t>(args[k].i) : 0; };
  auto i2 = [&](std::size_t k) { return k < args.size() ? static_cast<std::int16_t>(args[k].i) : std::int16_t{0}; };
  auto r4 = [&](std::size_t k) { return k < args.size() ? static_cast<float>(args[k].d) : 0.0f; };
  auto call0 = [](const std::function<void()>& f) { if (f) f(); };
  auto mouse = [&](const auto& f) { if (f) f(i2(0), i2(1), r4(2), r4(3)); };
  switch (id) {
    case EventId::kItemClick: if (events.OnItemClick) events.OnItemClick(i4(0), i2(1)); break;
    case EventId::kItemCheck: if (events.OnItemCheck) events.OnItemCheck(i4(0), i2(1)); break;
    case EventId::kColumnClick: if (events.OnColumnClick) events.OnColumnClick(i4(0)); break;
    case EventId::kColumnArrange: if (events.OnColumnArrange) events.OnColumnArrange(i4(0), i4(1)); break;
    case EventId::kColumnResizing: if (events.OnColumnResizing) events.OnColumnResizing(i4(0), i4(1)); break;
    case EventId::kStartHorizScroll: call0(events.OnStartHorizScroll); break;
    case EventId::kEndHorizScroll: call0(events.OnEndHorizScroll); break;
    case EventId::kStartVertScroll: call0(events.OnStartVertScroll); break;
    case EventId::kEndVertScroll: call0(events.OnEndVertScroll); break;
    case EventId::kKeyDown: if (events.OnKeyDown) events.OnKeyDown(i2(0), i2(1)); break;
    case EventId::kKeyPress: if (events.OnKeyPress) events.OnKeyPress(i2(0)); break;
    case EventId::kKeyUp: if (events.OnKeyUp) events.OnKeyUp(i2(0), i2(1)); break;
    case EventId::kDblClick: call0(events.OnDblClick); break;
    case EventId::kMouseDown: mouse(events.OnMouseDown); break;
    case EventId::kMouseUp: mouse(events.OnMouseUp); break;
    case EventId::kMouseMove: mouse(events.OnMouseMove); break;
    case EventId::kResize: call0(events.OnResize); break;
    case EventId::kTerminate: call0(events.OnTerminate); break;
    case EventId::kItemFocus: if (events.OnItemFocus) events.OnItemFocus(i4(0)); break;
    case EventId::kRowsCounted: if (events.OnRowsCounted) events.OnRowsCounted(i4(0), static_cast<Bool16>(i2(1))); break;
    case EventId::kFileChanged: if (events.OnFileChanged) events.OnFileChanged(i4(0)); break;
  }
}

}  // namespace gm
