// A control that asks nothing of anyone, for tests of the layers below the
// control: every service does nothing or answers the plainest value. A test
// model derives from it first and from the model second (so the services
// are whole before the model is made with them), and overrides what it
// watches.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "model/control_services.h"
#include "model/list_model.h"

namespace gm::test {

class NullControl : public model::ControlServices {
 public:
  std::int32_t MeasureWidth(std::u16string_view) override { return 0; }
  std::int32_t MeasureHeight(std::u16string_view) override { return 0; }
  std::int32_t MeasureLineWidth(std::u16string_view line) override { return MeasureWidth(line); }
  platform::RealFont* LineFont() override { return nullptr; }
  bool SurfaceFontBold() override { return false; }
  void SetSurfaceFontBold(bool) override {}
  void Repaint() override {}
  void PropertyChanged(std::u16string_view) override {}
  void FontChanged(std::u16string_view) override {}
  void ApplyScrollMouse(model::ListModel&) override {}
  void ResolveRowPress(model::ListModel&, const render::PassGeometry&, render::RowPress&, std::int32_t, model::NodeRef,
                       std::int32_t) override {}
  void RaiseRowPressEvents(model::ListModel&, const render::RowPress&) override {}
  void RaiseMouseDown(std::int16_t, std::int16_t, float, float) override {}
  void RaiseMouseUp(std::int16_t, std::int16_t, float, float) override {}
  void RaiseMouseMove(std::int16_t, std::int16_t, float, float) override {}
  void RaiseDblClick() override {}
  void RaiseItemClick(std::int32_t, model::Bool16) override {}
  void RaiseItemCheck(std::int32_t, model::Bool16) override {}
  void RaiseColumnClick(std::int32_t) override {}
  void RaiseColumnArrange(std::int32_t, std::int32_t) override {}
  void RaiseColumnResizing(std::int32_t, std::int32_t) override {}
  void RaiseStartHorizScroll() override {}
  void RaiseEndHorizScroll() override {}
  void RaiseStartVertScroll() override {}
  void RaiseEndVertScroll() override {}
  void RaiseKeyDown(std::int16_t, std::int16_t) override {}
  void RaiseKeyPress(std::int16_t) override {}
  void RaiseKeyUp(std::int16_t, std::int16_t) override {}
  bool HostToolTipText(std::u16string*) override { return false; }

 protected:
  ~NullControl() = default;
};

}  // namespace gm::test
