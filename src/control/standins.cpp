// Stand-ins for the members and notifications whose work comes with later
// changes (CSV files). Each member fails with run-time error 445, "Object
// doesn't support this action", so a host sees honestly that it is not
// there yet. Whoever builds one removes it from here.
#include "control/gridmantle.h"
#include "model/errors.h"

namespace gm {

namespace {
[[noreturn]] void NotYet() { throw RuntimeError(kErrNotSupported); }
}  // namespace

// CSV files.
Bool16 Gridmantle::SaveCSV(std::u16string_view, Bool16, Bool16) { NotYet(); }
Bool16 Gridmantle::LoadCSV(std::u16string_view, std::int32_t, Bool16) { NotYet(); }

}  // namespace gm
