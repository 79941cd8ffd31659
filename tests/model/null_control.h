// A control that asks nothing of anyone, for tests of the model and the
// layers over it that need no control: every service the model asks for
// does nothing or answers the plainest value. A test
// model derives from it first and from the model second (so the services
// are whole before the model is made with them), and overrides what it
// watches.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "model/services.h"
#include "model/list_model.h"
#include "text/cell_widths.h"

namespace gm::test {

class NullControl : public model::ModelServices, public platform::CellWidths::Source {
 public:
  std::int32_t MeasureWidth(std::u16string_view) override { return 0; }
  std::int32_t MeasureHeight(std::u16string_view) override { return 0; }
  platform::CellWidths& Widths() override { return widths_; }
  // The cells' widths: without a font, each line measured as MeasureWidth does.
  platform::RealFont* LineFont() override { return nullptr; }
  std::int32_t MeasureLine(std::u16string_view line) override { return MeasureWidth(line); }
  bool SurfaceFontBold() override { return false; }
  void SetSurfaceFontBold(bool) override {}
  void Repaint() override {}
  void PropertyChanged(std::u16string_view) override {}

 protected:
  ~NullControl() = default;

 private:
  platform::CellWidths widths_{*this};
};

}  // namespace gm::test
