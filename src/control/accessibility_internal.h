// For tests of the accessibility view's cost: how many row links its walks
// have followed since it was attached.
#pragma once
#include <cstdint>

#include <gridmantle/accessibility.h>

namespace gm::accessibility::internal {

std::int64_t StepsWalked(const Table& table);

}  // namespace gm::accessibility::internal
