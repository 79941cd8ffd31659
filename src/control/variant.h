// The value that crosses the dispatch interface; it lives with the model's
// other interface types, so that the layers under the control can take it.
#pragma once
#include "model/variant.h"

namespace gm {
using model::Variant;
}  // namespace gm
