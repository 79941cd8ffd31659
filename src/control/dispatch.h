// The dispatch interface (gridmantle/dispatch.h) over the control object
// itself, for the public face and the tests. The status of a call is 0 for
// success or the number of the run-time error.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "control/variant.h"
#include "gridmantle/dispatch.h"

namespace gm {

class Control;

// As the public Invoke, InvokeByName and InvokeByDispid (argument
// conversion, write-back of in/out arguments, keep-alive), on the object.
std::int32_t Invoke(Control& control, const MemberInfo& member, std::vector<Variant>& args, Variant* result);
std::int32_t InvokeByName(Control& control, std::string_view name, MemberKind kind, std::vector<Variant>& args,
                          Variant* result);
std::int32_t InvokeByDispid(Control& control, std::int32_t dispid, MemberKind kind, std::vector<Variant>& args,
                            Variant* result);

}  // namespace gm
