// The repaint's interaction steps, forwarded to the mouse and scrolling
// code. Until that code is in, a held button scrolls nothing and a press on
// a row resolves nothing.
#include "control/gridmantle.h"

namespace gm {

void Gridmantle::ApplyScrollMouse(model::ListModel&) {}

void Gridmantle::ResolveRowPress(model::ListModel&, const render::PassGeometry&, render::RowPress&, std::int32_t,
                                 model::NodeRef, std::int32_t) {}

void Gridmantle::RaiseRowPressEvents(model::ListModel&, const render::RowPress&) {}

}  // namespace gm
