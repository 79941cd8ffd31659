// What the model asks of the control: measuring in the drawing surface's
// (PicMain's) font, repaints and the host's PropertyChanged. The control
// implements it and hands it to the model at construction. The other layers
// that call up declare their own: persist (persist/context.h), the repaint
// (render/interaction_steps.h) and input (input/events.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gm::platform {
class RealFont;
}

namespace gm::model {

class ModelServices {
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

 protected:
  ~ModelServices() = default;
};

}  // namespace gm::model
