// The automation host's peek: a name of the control's state (a state
// member, a field of a record, a row, the surface, the timer, the font) and
// its value as the script prints it, read through the read-only view.
#pragma once
#include <string>

#include "gridmantle/gridmantle.h"

namespace gm::app::scripting {

// Throws ParseError when `name` is nothing peek knows.
void CheckPeekName(const std::string& name);
// The line peek prints: `NAME = VALUE`, or `NAME ! 9` for a row or column
// beyond the list. `name` passed CheckPeekName.
std::string PeekLine(Gridmantle& ctl, const std::string& name);

}  // namespace gm::app::scripting
