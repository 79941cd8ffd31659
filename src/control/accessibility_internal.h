// For tests of the accessibility view's cost: how many row links the walks
// of every view in the process have followed.
#pragma once
#include <cstdint>

#include <gridmantle/accessibility.h>

namespace gm::accessibility::internal {

std::int64_t StepsWalked();

}  // namespace gm::accessibility::internal
