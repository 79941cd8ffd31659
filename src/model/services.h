// What the model asks of the control: measuring in the drawing surface's
// (PicMain's) font, repaints and the host's PropertyChanged. The control
// implements it and hands it to the model at construction. The other layers
// that call up declare their own: persist (persist/context.h), the repaint
// (render/interaction_steps.h) and input (input/events.h).
#pragma once
#include <cstdint>
#include <string_view>

namespace gm::platform {
class CellWidths;
}

namespace gm::model {

class ModelServices {
 public:
  // ---- measuring, in the drawing surface's (PicMain's) font
  virtual std::int32_t MeasureWidth(std::u16string_view text) = 0;   // TextWidthU(surface, text, False)
  virtual std::int32_t MeasureHeight(std::u16string_view text) = 0;  // TextHeightU(surface, text, False)
  // The widths of stored cells, in the same font; it lives as long as the
  // services do.
  virtual platform::CellWidths& Widths() = 0;
  virtual bool SurfaceFontBold() = 0;
  virtual void SetSurfaceFontBold(bool bold) = 0;

  // ---- what changed
  virtual void Repaint() = 0;  // the full repaint
  virtual void PropertyChanged(std::u16string_view name) = 0;  // to the host

 protected:
  ~ModelServices() = default;
};

}  // namespace gm::model
