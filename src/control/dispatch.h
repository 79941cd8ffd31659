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
// into `args`. Returns 0 or the run-time error number (438 unknown member,
// 450 wrong number of arguments, 13 an argument that cannot be converted).
// The control is kept alive for the duration of the call.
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
