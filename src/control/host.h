// What the control requires of its host is the public gm::Host.
#pragma once
#include "gridmantle/host.h"
