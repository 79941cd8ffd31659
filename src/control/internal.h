// For this project's own programs and tests only, never installed: the
// control object behind a public gm::Gridmantle. Tools that only read state
// (the automation host's peek, the benchmarks) take the const view.
#pragma once
#include "control/control.h"
#include "gridmantle/gridmantle.h"

namespace gm {

// The object itself, for tests that must reach its insides.
Control& Internals(Gridmantle& control);
// The read-only view of the state, the surfaces and the const members.
inline const Control& StateView(Gridmantle& control) { return Internals(control); }
// The node of row `index` (kNone when there is none), found as every row
// lookup finds it: the walk moves the lookup cursor, a cache of the list.
inline model::NodeRef LocateRow(Gridmantle& control, std::int32_t index) {
  return Internals(control).Model().FindRowNode(index);
}

}  // namespace gm
