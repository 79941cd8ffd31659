// Everything the layers below the control ask of it, in one interface: the
// model measures in the drawing surface's font and asks for repaints and
// PropertyChanged, persist passes on the font object's notification,
// the repaint carries the interaction steps, and input raises the events.
// The control implements it once; each layer is handed it as a reference
// (the model at construction, persist in its Context, the repaint and the
// input handlers as an argument) and calls nothing else above itself.
//
//   who calls              what
//   model                  Measure*, LineFont, (Set)SurfaceFontBold, Repaint, PropertyChanged
//   persist                Repaint, PropertyChanged, FontChanged (mFont's notification)
//   render (the repaint)   ApplyScrollMouse, ResolveRowPress, RaiseRowPressEvents
//   input                  Raise*, HostToolTipText, SetClipboardText (and Repaint through the model's Refresh)
//
// Declared here, at the lowest layer that calls it; the render types of the
// row-press steps are only named, so the model includes nothing above it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gridmantle/types.h"
#include "model/rowstore.h"

namespace gm::platform {
class RealFont;
}
namespace gm::render {
struct PassGeometry;
struct RowPress;
}

namespace gm::model {

class ListModel;

class ControlServices {
 public:
  // ---- measuring, in the drawing surface's (PicMain's) font
  virtual std::int32_t MeasureWidth(std::u16string_view text) = 0;   // TextWidthU(surface, text, False)
  virtual std::int32_t MeasureHeight(std::u16string_view text) = 0;  // TextHeightU(surface, text, False)
  // MeasureWidth of a text known to hold no CR or LF (every stored cell is
  // measured so), which the control can measure without looking for lines.
  virtual std::int32_t MeasureLineWidth(std::u16string_view line) = 0;
  // A font that measures one-line texts (of at most kMaxLineUnits) as
  // MeasureLineWidth does, as max(Advance(line), 0) + 1, as long as the
  // surface's font and the text engine stay as they are; nullptr to measure
  // through MeasureLineWidth.
  virtual platform::RealFont* LineFont() = 0;
  // Where not nullptr: a counter such that LineFont gives the same font as
  // long as it and platform::TextEngineEpoch() stay as they are (and that
  // font is not nullptr), so that it need not be asked again for every row.
  // It lives as long as the control.
  virtual const std::uint64_t* LineFontGeneration() { return nullptr; }
  static constexpr std::size_t kMaxLineUnits = 0x7FFFFFFF;
  virtual bool SurfaceFontBold() = 0;
  virtual void SetSurfaceFontBold(bool bold) = 0;

  // ---- what changed
  virtual void Repaint() = 0;  // the full repaint
  virtual void PropertyChanged(std::u16string_view name) = 0;  // to the host
  // The change notification of the font object the control holds: which attribute changed.
  virtual void FontChanged(std::u16string_view attribute) = 0;

  // ---- the interaction steps the repaint carries (see render/interaction_steps.h)
  // Applies a held primary button to a scroll bar; changes only
  // mHScrollValue or mVScrollValue. Called after the scroll limits are set.
  virtual void ApplyScrollMouse(ListModel& m) = 0;
  // Tests a pending plain press against the row `index` (node `row`, top y
  // `top`) within the pass geometry `pass`; may change that row's Flags and
  // the selection members, and records the hit in `press`.
  virtual void ResolveRowPress(ListModel& m, const render::PassGeometry& pass, render::RowPress& press,
                               std::int32_t index, NodeRef row, std::int32_t top) = 0;
  // Raises ItemClick and then ItemCheck for what `press` recorded; nothing
  // when press.Row < 0.
  virtual void RaiseRowPressEvents(ListModel& m, const render::RowPress& press) = 0;

  // ---- events to the host, raised by the interaction code
  virtual void RaiseMouseDown(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
  virtual void RaiseMouseUp(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
  virtual void RaiseMouseMove(std::int16_t Button, std::int16_t Shift, float x, float y) = 0;
  virtual void RaiseDblClick() = 0;
  virtual void RaiseItemClick(std::int32_t ItemIndex, Bool16 IsSelected) = 0;
  virtual void RaiseItemCheck(std::int32_t ItemIndex, Bool16 IsChecked) = 0;
  virtual void RaiseColumnClick(std::int32_t ColumnIndex) = 0;
  virtual void RaiseColumnArrange(std::int32_t ColumnIndex, std::int32_t newWidth) = 0;
  virtual void RaiseColumnResizing(std::int32_t ColumnIndex, std::int32_t newWidth) = 0;
  virtual void RaiseStartHorizScroll() = 0;
  virtual void RaiseEndHorizScroll() = 0;
  virtual void RaiseStartVertScroll() = 0;
  virtual void RaiseEndVertScroll() = 0;
  virtual void RaiseKeyDown(std::int16_t KeyCode, std::int16_t Shift) = 0;
  virtual void RaiseKeyPress(std::int16_t KeyAscii) = 0;
  virtual void RaiseKeyUp(std::int16_t KeyCode, std::int16_t Shift) = 0;
  // Keyboard selection's event and copy; model-only tests need neither.
  virtual void RaiseItemFocus(std::int32_t ItemIndex) { (void)ItemIndex; }
  // Hands copied rows to the host's clipboard.
  virtual void SetClipboardText(std::u16string_view text) { (void)text; }
  // The extender property ToolTipText the host set on the control; false
  // when the host cannot give it.
  virtual bool HostToolTipText(std::u16string* out) = 0;

 protected:
  ~ControlServices() = default;
};

}  // namespace gm::model
