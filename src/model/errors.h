// Run-time errors of the public members, carried by the one public
// exception type. A member stops where the error is raised; what it changed
// before stays.
#pragma once
#include "gridmantle/error.h"

namespace gm {
using RuntimeError = Error;
}  // namespace gm
