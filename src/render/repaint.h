// The full repaint: lays the control out from its state and redraws the
// whole of PicMain. The control's UserControl_Resize calls it.
#pragma once
#include "render/interaction_steps.h"
#include "model/list_model.h"
#include "platform/surface.h"
#include "render/geometry.h"
#include "render/interaction_steps.h"

namespace gm::render {

// The control's surfaces as the repaint uses them.
struct RepaintSurfaces {
  platform::Surface& UserControl;  // PicMain is made to cover its inner area
  platform::Surface& PicMain;
  platform::Surface& PicCheckBox;
  platform::Surface& PicScrollButtons;
  platform::Surface& PicProgButt;
  platform::Surface& PicScrollCorner;
};

// One full pass; `steps` is the control, asked for the interaction steps the
// pass carries (render/interaction_steps.h). PicMain raises its Resize event
// from the first step when its size changes, before anything is drawn.
// Errors of the surface or of a host handler end the pass where they happen
// and propagate. `uniform`, when given and the pass ends, is set to the box
// of PicMain in which every pixel row is one colour (empty when the pass
// vouches for none), so a compare with the frame before reads less.
void Repaint(model::ListModel& m, const RepaintSurfaces& s, InteractionSteps& steps,
             platform::UniformRows* uniform = nullptr);

}  // namespace gm::render
