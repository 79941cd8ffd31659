// The dispatch interface: the member table in slot order, lookup by name or
// DISPID, and invocation with automation-style argument coercion. The status
// of a call is 0 for success or the number of the run-time error.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "control/variant.h"

namespace gm {

class Gridmantle;

enum class MemberKind : std::uint8_t { Method, Get, Put, PutRef };

enum class ParamType : std::uint8_t { Void, I2, I4, R4, Bool, String, StringArray, Color, Font, CompareMethod };

struct ParamInfo {
  const char* name;
  ParamType type;
  bool inout;        // passed by reference
  bool optional;
  Variant def;       // the default of an optional parameter (Missing when it has none)
};

struct MemberInfo {
  int slot;          // 1-based position in the interface
  const char* name;  // spelt as in the member table
  MemberKind kind;
  std::int32_t dispid;
  std::vector<ParamInfo> params;
  ParamType result;
};

const std::vector<MemberInfo>& MemberTable();
// Case-insensitive; nullptr when the interface has no such member of that kind.
const MemberInfo* FindMember(std::string_view name, MemberKind kind);
const MemberInfo* FindMember(std::int32_t dispid, MemberKind kind);

// Calls a member. `args` are in calling order; trailing optional arguments
// may be left out or passed as Missing. In/out arguments are written back
// into `args` (also after an error). Returns 0 or the run-time error number
// (438 unknown member, 450 wrong number of arguments, 13 an argument that
// cannot be converted, 6 a value outside the parameter's range, else the
// member's own error). The control is kept alive for the duration of the call.
//
// How arguments convert:
// - Missing, and Null for an optional parameter, take the default; an
//   optional parameter without a declared default (Missing in `def`) takes
//   0 / "". A required parameter: Missing -> 450, Null -> 13 (Null for a
//   Font is the reference that is not set).
// - Integer parameters (I2, I4, CompareMethod) take any number, a Boolean
//   (-1 / 0), Empty (0) or a numeric text (blanks around it, sign, fraction,
//   exponent, "&H1F" / "&O17", "True" / "False"; "0x1F" is not numeric text);
//   fractions round to the nearest, halves to even; out of range -> 6.
// - Bool parameters are 16-bit integers: 1 stays 1 and is not True.
// - Color takes signed or unsigned 32-bit values.
// - String takes a text, or a number as its decimal text (Booleans as
//   "True" / "False"). StringArray must be an array, Font a font or Null.
// Results: Bool as the member's value (-1 for True), Color as a signed I4.
std::int32_t Invoke(Gridmantle& control, const MemberInfo& member, std::vector<Variant>& args, Variant* result);
std::int32_t InvokeByName(Gridmantle& control, std::string_view name, MemberKind kind, std::vector<Variant>& args,
                          Variant* result);
std::int32_t InvokeByDispid(Gridmantle& control, std::int32_t dispid, MemberKind kind, std::vector<Variant>& args,
                            Variant* result);

// The event interface: 18 events, DISPIDs 1 to 18.
struct EventInfo {
  std::int32_t dispid;
  const char* name;
  std::vector<std::pair<const char*, ParamType>> params;
};
const std::vector<EventInfo>& EventTable();

}  // namespace gm
