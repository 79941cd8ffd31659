// The control object: creation sequence, teardown, Unhook, the list model's
// hooks, the repaint entry point, the host notifications and events.
//
// Life of an instance: Create -> creation sequence (13 steps, in order) ->
// host calls and input -> destructor = teardown (Unhook, CLEAR, Terminate).
#include "control/gridmantle.h"

#include <algorithm>

#include "persist/font.h"
#include "platform/gdi.h"
#include "platform/measure.h"
#include "platform/text_engine.h"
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
    case EventId::ItemClick: return "ItemClick";
    case EventId::ItemCheck: return "ItemCheck";
    case EventId::ColumnClick: return "ColumnClick";
    case EventId::ColumnArrange: return "ColumnArrange";
    case EventId::ColumnResizing: return "ColumnResizing";
    case EventId::StartHorizScroll: return "StartHorizScroll";
    case EventId::EndHorizScroll: return "EndHorizScroll";
    case EventId::StartVertScroll: return "StartVertScroll";
    case EventId::EndVertScroll: return "EndVertScroll";
    case EventId::KeyDown: return "KeyDown";
    case EventId::KeyPress: return "KeyPress";
    case EventId::KeyUp: return "KeyUp";
    case EventId::DblClick: return "DblClick";
    case EventId::MouseDown: return "MouseDown";
    case EventId::MouseUp: return "MouseUp";
    case EventId::MouseMove: return "MouseMove";
    case EventId::Resize: return "Resize";
    case EventId::Terminate: return "Terminate";
  }
  return "";
}

Gridmantle::Gridmantle(Host& host)
    : host_(host),
      props_{*this,
             PicMain,
             mFont,
             font_subscription_,
             [this](std::u16string_view attribute) { mFont_FontChanged(attribute); },
             [this] { UserControl_Resize(); },
             [this](std::u16string_view name) { PropertyChanged(name); }} {}

// A failing step of the creation sequence throws; the half-made instance is
// dropped without a teardown (it never reached the host).
std::shared_ptr<Gridmantle> Gridmantle::Create(Host& host) { return CreateAs<Gridmantle>(host); }

void Gridmantle::CreationSequence() {
  // 1. Tooltip.
  PicMain.ToolTipText.clear();
  // 2. Sprite surfaces: pixels, never shown, each holding its picture.
  for (platform::Surface* pic : {&PicCheckBox, &PicScrollButtons, &PicProgButt, &PicScrollCorner}) {
    pic->ScaleMode = 3;
    pic->Visible = false;
  }
  // The pictures are part of the library; one that does not decode leaves
  // its surface empty, and its copies draw nothing.
  render::LoadSprites(PicCheckBox, PicScrollButtons, PicProgButt, PicScrollCorner);
  PicMain.on.Resize = [this] { PicMain_Resize(); };
  // 3. The control's own surface.
  UserControl.ScaleMode = 3;
  UserControl.KeyPreview = true;
  UserControl.AutoRedraw = true;
  UserControl.Appearance = 1;
  UserControl.BorderStyle = 1;
  // 4. PicMain.
  PicMain.ScaleMode = 3;
  PicMain.AutoRedraw = true;
  PicMain.AutoSize = false;
  PicMain.Appearance = 0;
  PicMain.BorderStyle = 0;
  PicMain.Visible = true;
  // 5. Row list and columns.
  InitRowsAndColumns();
  // 6. Font: a new default object, followed by PicMain's font attribute by attribute.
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
  // 7. Row height from PicMain's font.
  mRowHeight = platform::TextHeightU(PicMain.hDC(), u"Ay", false) + 6;
  // 8. Colours.
  mBackColor = kInitBackColor;
  mFontColor = kInitFontColor;
  mBorderColor = kInitBorderColor;
  mHeaderBckColor = kInitHeaderBckColor;
  mSelectionColor = platform::ContrastColor(kInitBackColor, kInitFontColor);
  PicMain.SetBackColor(mBackColor);
  PicMain.SetForeColor(mFontColor);
  // 9. Switches.
  mHasHorizBorder = model::kTrue;
  mHasCheckBox = model::kTrue;
  mHasColumnheader = model::kTrue;
  // 10. Scrolling.
  mHScrollSmallChange = 1;
  mVScrollSmallChange = 1;
  mHScrollMin = mHScrollMax = mHScrollValue = 0;
  mVScrollMin = mVScrollMax = mVScrollValue = 0;
  mHScrollLargeChange = 10;
  mVScrollLargeChange = 10;
  mMouseAction = 0;
  // 11. TimerMouse: disabled first, so setting the interval starts nothing.
  TimerMouse = host_.Clock().CreateTimer();
  TimerMouse->SetEnabled(false);
  TimerMouse->SetInterval(kMouseTimerInterval);
  // 12. Selection.
  mMultiselect = model::kFalse;
  mSelectedIndex = -1;
  mSelectedNode = model::kNone;
  // 13. The window procedure Unhook will put back.
  mOrigWndproc = platform::GetWindowLongA(PicMain.hWnd(), platform::GWL_WNDPROC);
  // The surface's input and the timer's ticks reach the interaction code.
  ConnectInput();
}

Gridmantle::~Gridmantle() {
  if (created_) {
    // A failing step ends the teardown there: no Terminate without Unhook and CLEAR.
    try {
      Unhook();
      CLEAR(model::kFalse);
      Raise(EventId::Terminate, {});
    } catch (...) {
    }
  }
  // The font object may outlive us in the host's hands: stop listening to it.
  if (mFont && font_subscription_ != 0) mFont->Unsubscribe(font_subscription_);
  if (TimerMouse) TimerMouse->OnTick = nullptr;
  PicMain.on.Resize = nullptr;
}

void Gridmantle::Unhook() {
  const platform::HWND hwnd = PicMain.hWnd();
  const std::int32_t current = platform::GetWindowLongA(hwnd, platform::GWL_WNDPROC);
  if (current != mOrigWndproc && mOrigWndproc != 0)
    platform::SetWindowLongA(hwnd, platform::GWL_WNDPROC, mOrigWndproc);
}

// ---- hooks of the list model -------------------------------------------------

// Direct calls: these run once per inserted cell.
std::int32_t Gridmantle::MeasureWidth(std::u16string_view text) {
  if (!HasLineBreak(text)) return MeasureLineWidth(text);
  return platform::TextWidthU(PicMain.hDC(), text, false);
}

// What TextWidthU(PicMain.hDC(), line, False) comes to for one line: DrawTextW
// takes the widest line's advance in the device context's font, never less
// than 0, as the right edge from left 0, and the width adds 1. Going to the
// font directly skips the handle lookup and the search for line ends.
std::int32_t Gridmantle::MeasureLineWidth(std::u16string_view line) {
  if (line.size() <= kMaxLineUnits) {  // what DrawTextW takes at once
    if (platform::RealFont* font = MeasureFont()) {
      const std::int32_t advance = font->Advance(line.empty() ? std::u16string_view(u"", 0) : line);
      return std::max<std::int32_t>(advance, 0) + 1;
    }
  }
  return platform::TextWidthU(PicMain.hDC(), line, false);
}

platform::RealFont* Gridmantle::LineFont() { return MeasureFont(); }

platform::RealFont* Gridmantle::MeasureFont() {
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
std::int32_t Gridmantle::MeasureHeight(std::u16string_view text) {
  return platform::TextHeightU(PicMain.hDC(), text, false);
}
bool Gridmantle::SurfaceFontBold() { return PicMain.FontAttributes().Bold; }
void Gridmantle::SetSurfaceFontBold(bool bold) { PicMain.SetFontBold(bold); }
void Gridmantle::Repaint() { UserControl_Resize(); }
void Gridmantle::PropertyChanged(std::u16string_view name) { host_.PropertyChanged(name); }

// ---- repaint and host notifications ------------------------------------------

void Gridmantle::UserControl_Resize() {
  // Events raised while repainting may make the host drop its reference.
  const std::shared_ptr<Gridmantle> keep_alive = weak_from_this().lock();
  ++paints_;
  render::Repaint(*this,
                  render::RepaintSurfaces{UserControl, PicMain, PicCheckBox, PicScrollButtons, PicProgButt,
                                          PicScrollCorner},
                  *this);
}

// PicMain changed its size: only the repaint's first step does that.
void Gridmantle::PicMain_Resize() { Raise(EventId::Resize, {}); }

void Gridmantle::UserControl_Show() { UserControl_Resize(); }

void Gridmantle::SetExtent(std::int32_t width, std::int32_t height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  UserControl.Resize(width, height);
  UserControl_Resize();  // whose first step makes PicMain cover the control
}

// ---- members that are not the model's ----------------------------------------

std::int32_t Gridmantle::TextWidthU(std::int32_t hDC, std::u16string_view sString, Bool16 SingleLine) {
  return platform::TextWidthU(static_cast<platform::HDC>(hDC), sString, SingleLine == model::kTrue);
}

std::int32_t Gridmantle::TextHeightU(std::int32_t hDC, std::u16string_view sString, Bool16 SingleLine) {
  return platform::TextHeightU(static_cast<platform::HDC>(hDC), sString, SingleLine == model::kTrue);
}

// The scroll values the repaint keeps in line.
std::int32_t Gridmantle::HSCROLL_VALUE() { return mHScrollValue; }
std::int32_t Gridmantle::HSCROLL_MAX() { return mHScrollMax; }
std::int32_t Gridmantle::VSCROLL_VALUE() { return mVScrollValue; }
std::int32_t Gridmantle::VSCROLL_MAX() { return mVScrollMax; }

// ---- events --------------------------------------------------------------------

void Gridmantle::Raise(EventId id, std::span<const Variant> args) {
  if (terminated_) return;
  if (id == EventId::Terminate) terminated_ = true;
  // The host's handler may drop its reference; the typed callback still runs on a live object.
  const std::shared_ptr<Gridmantle> keep_alive = weak_from_this().lock();
  host_.RaiseEvent(id, args);
  CallTypedEvent(id, args);
}

void Gridmantle::CallTypedEvent(EventId id, std::span<const Variant> args) {
  // Arguments in the order of the event table; a missing one reads as 0.
  auto i4 = [&](std::size_t k) { return k < args.size() ? static_cast<std::int32_t>(args[k].i) : 0; };
  auto i2 = [&](std::size_t k) { return k < args.size() ? static_cast<std::int16_t>(args[k].i) : std::int16_t{0}; };
  auto r4 = [&](std::size_t k) { return k < args.size() ? static_cast<float>(args[k].d) : 0.0f; };
  auto call0 = [](const std::function<void()>& f) { if (f) f(); };
  auto mouse = [&](const auto& f) { if (f) f(i2(0), i2(1), r4(2), r4(3)); };
  switch (id) {
    case EventId::ItemClick: if (events.ItemClick) events.ItemClick(i4(0), i2(1)); break;
    case EventId::ItemCheck: if (events.ItemCheck) events.ItemCheck(i4(0), i2(1)); break;
    case EventId::ColumnClick: if (events.ColumnClick) events.ColumnClick(i4(0)); break;
    case EventId::ColumnArrange: if (events.ColumnArrange) events.ColumnArrange(i4(0), i4(1)); break;
    case EventId::ColumnResizing: if (events.ColumnResizing) events.ColumnResizing(i4(0), i4(1)); break;
    case EventId::StartHorizScroll: call0(events.StartHorizScroll); break;
    case EventId::EndHorizScroll: call0(events.EndHorizScroll); break;
    case EventId::StartVertScroll: call0(events.StartVertScroll); break;
    case EventId::EndVertScroll: call0(events.EndVertScroll); break;
    case EventId::KeyDown: if (events.KeyDown) events.KeyDown(i2(0), i2(1)); break;
    case EventId::KeyPress: if (events.KeyPress) events.KeyPress(i2(0)); break;
    case EventId::KeyUp: if (events.KeyUp) events.KeyUp(i2(0), i2(1)); break;
    case EventId::DblClick: call0(events.DblClick); break;
    case EventId::MouseDown: mouse(events.MouseDown); break;
    case EventId::MouseUp: mouse(events.MouseUp); break;
    case EventId::MouseMove: mouse(events.MouseMove); break;
    case EventId::Resize: call0(events.Resize); break;
    case EventId::Terminate: call0(events.Terminate); break;
  }
}

}  // namespace gm
