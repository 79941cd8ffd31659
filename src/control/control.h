// The control object: it owns the list model (which holds the state), its
// child surfaces, its timer and its font, and has the public members that
// are not the model's. One instance owns everything it uses; nothing is
// shared between instances. Hosts meet it through its public face
// gm::Gridmantle (include/gridmantle), which owns one and forwards to it;
// this class, its model and its state are not installed.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "control/host.h"
#include "csv/csv.h"
#include "control/shown_frame.h"
#include "gridmantle/events.h"
#include "control/variant.h"
#include "input/parts.h"
#include "model/services.h"
#include "model/list_model.h"
#include "persist/context.h"
#include "platform/font.h"
#include "platform/surface.h"
#include "platform/timer.h"
#include "text/cell_widths.h"
#include "render/interaction_steps.h"

namespace gm::platform {
class RealFont;
}

namespace gm {

using model::Bool16;
using model::StringArray;

// What the layers below ask of the control, each through the small
// interface that layer declares, it implements once, below; each layer is
// handed `*this` as its interface.
class Control : protected model::ModelServices,
                protected platform::CellWidths::Source,
                protected persist::PersistServices,
                protected render::InteractionSteps,
                protected input::InputEvents,
                public std::enable_shared_from_this<Control> {
  // The widths of stored cells, measured in PicMain's font (CellWidths::Source).
  platform::CellWidths cell_widths_{*this};
  // The list model, asking this control for what it needs (ModelServices).
  // Declared first, so it is made before and destroyed after every other
  // part of the control, any of which may still reach it.
  model::ListModel model_{*this};

 public:
  // Creates an instance and runs the creation sequence. Throws RuntimeError
  // when a step fails.
  static std::shared_ptr<Control> Create(Host& host, PixelFormat format = kSurfacePixelFormat);
  virtual ~Control();  // the teardown

  // Notifications from the host.
  void UserControl_Show();
  void UserControl_Resize();  // the full repaint
  void UserControl_LostFocus();
  void UserControl_GotFocus();
  void PicMain_Resize();  // raises Resize
  void SetExtent(std::int32_t width, std::int32_t height);  // inner area in pixels; repaints
  void ReadProperties(PropertyBag& bag);
  void WriteProperties(PropertyBag& bag);

  // The list model and its state: the model's members (InsertItem, SortByCol,
  // ...) are called on it; the control's own follow.
  model::ListModel& Model() { return model_; }
  const model::ListModel& Model() const { return model_; }

  // Public members that are not the list model's.
  void Scroll_Horiz(Bool16 IsIncrement, Bool16 IsLarge = model::kFalse, Bool16 AutoRefresh = model::kFalse);
  void Scroll_Vert(Bool16 IsIncrement, Bool16 IsLarge = model::kFalse, Bool16 AutoRefresh = model::kFalse);
  std::int32_t TextWidthU(std::int32_t hDC, std::u16string_view sString, Bool16 SingleLine = model::kFalse);
  std::int32_t TextHeightU(std::int32_t hDC, std::u16string_view sString, Bool16 SingleLine = model::kFalse);
  std::u16string version();
  std::int16_t Major();
  std::int16_t Minor();
  std::int16_t Revision();
  std::u16string Creator();
  std::u16string Email();
  std::u16string WebPage();
  std::uint32_t HeaderBckColor();
  void HeaderBckColor(std::uint32_t value);
  std::uint32_t BorderColor();
  void BorderColor(std::uint32_t value);
  std::uint32_t FontColor();
  void FontColor(std::uint32_t value);
  std::uint32_t BackColor();
  void BackColor(std::uint32_t value);
  Bool16 Multiselect();
  void Multiselect(Bool16 value);
  std::int32_t Hwnd();
  std::int32_t hDC();
  std::int32_t OrigWndproc();
  std::int32_t HSCROLL_VALUE();
  std::int32_t HSCROLL_MAX();
  std::int32_t VSCROLL_VALUE();
  std::int32_t VSCROLL_MAX();
  Bool16 HasColumnheader();
  void HasColumnheader(Bool16 value);
  Bool16 HasCheckBox();
  void HasCheckBox(Bool16 value);
  Bool16 HasHorizBorder();
  void HasHorizBorder(Bool16 value);
  Bool16 CellToolTips();
  void CellToolTips(Bool16 value);
  // Run-time only: the scale of every fixed measure and the mirrored layout.
  float Scale();
  void Scale(float value);
  Bool16 RightToLeft();
  void RightToLeft(Bool16 value);
  std::shared_ptr<platform::Font> font();
  void font(const std::shared_ptr<platform::Font>& value);  // putref
  void Unhook();
  std::int32_t WheelWindowProc(std::int32_t Hwnd, std::int32_t uMsg, std::int32_t wParam, std::int32_t lParam,
                               Bool16 IsLarge = model::kFalse, Bool16 AutoRefresh = model::kFalse);
  Bool16 SaveCSV(std::u16string_view FN, Bool16 IsUnicode = model::kFalse, Bool16 IsBOM = model::kFalse);
  Bool16 LoadCSV(std::u16string_view FN, std::int32_t Buff_Size = 32768, Bool16 IsUnicode = model::kFalse);
  // LoadCSV(FN, 32768, IsUnicode) with the reading done on another thread:
  // the first rows are in the list at once, the rest follow on TimerOpen's
  // ticks (RowsCounted tells how far). Every member and every input first
  // waits for the rest (Settle), so each gives what it gives after LoadCSV.
  Bool16 OpenCSV(std::u16string_view FN, Bool16 IsUnicode = model::kFalse);
  // Appends every row OpenCSV still has to come; nothing without one.
  void Settle();
  // Whether OpenCSV is still reading.
  // OpenCSV's rows are still being counted (their widths may be measured
  // after: every member but the repaint waits for that, by Settle).
  bool Counting() const { return opened_ != nullptr && !opened_->Counted(); }
  // Once it is not: whether the last OpenCSV read its whole file (what LoadCSV would have given).
  bool OpenComplete() const { return open_complete_; }
  // Keyboard selection and copying (the extension interface; keyboard_members.cpp).
  Bool16 KeyboardSelection();
  void KeyboardSelection(Bool16 value);
  std::int32_t FocusedItem();
  void FocusedItem(std::int32_t value);
  std::int32_t TypeAheadColumn();
  void TypeAheadColumn(std::int32_t value);
  std::u16string CopySelection(Bool16 WithHeader = model::kFalse);

  // Typed callbacks, called after the host's event sink.
  Events events;

  // Children.
  platform::Surface UserControl;  // the control's own surface, hosting PicMain
  platform::Surface PicMain;
  platform::Surface PicCheckBox, PicScrollButtons, PicProgButt, PicScrollCorner;
  std::unique_ptr<platform::Timer> TimerMouse;
  std::unique_ptr<platform::Timer> TimerTypeAhead;  // ends type-ahead's prefix after a second without a key
  std::unique_ptr<platform::Timer> TimerOpen;       // appends what OpenCSV's reading thread has read
  std::shared_ptr<platform::Font> mFont;

  std::int64_t PaintCount() const { return paints_; }
  // PicMain's pixels as the host was last told of them (Host::RequestRepaint).
  const ShownFrame& Shown() const { return shown_; }
  Host& host() { return host_; }

 protected:
  explicit Control(Host& host);
  // Create for a class derived from the control (test probes): the same
  // creation sequence; Derived's constructor takes the host.
  template <class Derived>
  static std::shared_ptr<Derived> CreateAs(Host& host) {
    std::shared_ptr<Derived> control(new Derived(host));
    Control* base = control.get();
    base->CreationSequence();
    base->created_ = true;
    return control;
  }

  // ---- what the layers below ask of the control
  // model::ModelServices: measuring in PicMain's font, its Bold switch.
  std::int32_t MeasureWidth(std::u16string_view text) override;
  std::int32_t MeasureHeight(std::u16string_view text) override;
  platform::CellWidths& Widths() override { return cell_widths_; }
  bool SurfaceFontBold() override;
  void SetSurfaceFontBold(bool bold) override;
  // platform::CellWidths::Source: PicMain's font for the cells' widths.
  platform::RealFont* LineFont() override;
  std::int32_t MeasureLine(std::u16string_view line) override;
  const std::uint64_t* FontGeneration() override;
  // The full repaint (UserControl_Resize) and the host's PropertyChanged
  // (model::ModelServices and persist::PersistServices), and mFont's change
  // notification (persist::PersistServices).
  void Repaint() override;
  void PropertyChanged(std::u16string_view name) override;
  void FontChanged(std::u16string_view attribute) override;
  // render::InteractionSteps: the repaint's interaction steps, forwarded to
  // input (interaction_steps.cpp).
  void ApplyScrollMouse(model::ListModel& m) override;
  void ResolveRowPress(model::ListModel& m, const render::PassGeometry& pass, render::RowPress& press,
                       std::int32_t index, model::NodeRef row, std::int32_t top) override;
  void RaiseRowPressEvents(model::ListModel& m, const render::RowPress& press) override;
  // input::InputEvents: the interaction code's events and the host's
  // tooltip (interaction.cpp).
  void RaiseMouseDown(std::int16_t Button, std::int16_t Shift, float x, float y) override;
  void RaiseMouseUp(std::int16_t Button, std::int16_t Shift, float x, float y) override;
  void RaiseMouseMove(std::int16_t Button, std::int16_t Shift, float x, float y) override;
  void RaiseDblClick() override;
  void RaiseItemClick(std::int32_t ItemIndex, Bool16 IsSelected) override;
  void RaiseItemCheck(std::int32_t ItemIndex, Bool16 IsChecked) override;
  void RaiseColumnClick(std::int32_t ColumnIndex) override;
  void RaiseColumnArrange(std::int32_t ColumnIndex, std::int32_t newWidth) override;
  void RaiseColumnResizing(std::int32_t ColumnIndex, std::int32_t newWidth) override;
  void RaiseStartHorizScroll() override;
  void RaiseEndHorizScroll() override;
  void RaiseStartVertScroll() override;
  void RaiseEndVertScroll() override;
  void RaiseKeyDown(std::int16_t KeyCode, std::int16_t Shift) override;
  void RaiseKeyPress(std::int16_t KeyAscii) override;
  void RaiseKeyUp(std::int16_t KeyCode, std::int16_t Shift) override;
  void RaiseItemFocus(std::int32_t ItemIndex) override;
  void SetClipboardText(std::u16string_view text) override;
  bool HostToolTipText(std::u16string* out) override;

  // Raises an event: the host's sink first, then the typed callback. Nothing
  // is raised once Terminate has been.
  void Raise(EventId id, std::span<const Variant> args);

 private:
  void CreationSequence();
  // Connects PicMain's input events and TimerMouse's tick to the handlers.
  void ConnectInput();
  input::Parts InputParts() { return {model_, PicMain, *TimerMouse, *this, press_, keys_, *TimerTypeAhead}; }

  input::PressState press_;
  // OpenCSV's file while rows are still to come; the tick that takes them.
  std::unique_ptr<csv::OpenedFile> opened_;
  bool settling_ = false;
  bool open_complete_ = false;
  bool count_told_ = false;  // RowsCounted(Count, True) was raised for the open file
  void OpenTick();
  void RaiseRowsCounted(bool done);
 public:
  // Raises FileChanged once, when a read found OpenCSV's file changed.
  void TellFileChanged();
 private:
  input::KeyState keys_;

  void CallTypedEvent(EventId id, std::span<const Variant> args);
  // PicMain's realised font as DrawTextW measures in it; nullptr when it has none.
  platform::RealFont* MeasureFont();
  Host& host_;
  std::int64_t paints_ = 0;
  int repaint_depth_ = 0;  // repaints running: the outermost one tells the host
  ShownFrame shown_;
  int font_subscription_ = 0;
  persist::Context props_;  // what the property members hand to src/persist
  bool created_ = false;     // the creation sequence ran to its end: the teardown is owed
  bool terminated_ = false;  // Terminate was raised
  // MeasureFont's cache, valid for one font generation of PicMain and one text engine.
  platform::RealFont* measure_font_ = nullptr;
  std::uint64_t measure_font_generation_ = 0;
  std::uint64_t measure_font_epoch_ = 0;
};

}  // namespace gm
