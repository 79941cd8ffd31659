// The value that crosses the dispatch interface is the public gm::Variant;
// the layers under the control take it from here.
#pragma once
#include "gridmantle/variant.h"
#include "model/list_model.h"
#include "platform/font.h"

namespace gm::model {
using gm::Variant;
}  // namespace gm::model
