// The value that crosses the dispatch interface is the public gm::Variant.
#pragma once
#include "gridmantle/variant.h"
