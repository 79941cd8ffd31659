/// @file
/// The dispatch interface: the member table in slot order, lookup by name or
/// DISPID, and invocation with automation-style argument coercion, for hosts
/// that call the control by name (scripting bridges, the automation host).
/// The status of a call is 0 for success or the number of the run-time error.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "gridmantle/variant.h"

namespace gm {

class Gridmantle;

/// How a member is called.
enum class MemberKind : std::uint8_t {
  kMethod,  ///< a method
  kGet,     ///< a property read
  kPut,     ///< a property write by value
  kPutRef,  ///< a property write by reference (the font)
};

/// The interface type of a parameter or result.
enum class ParamType : std::uint8_t {
  kVoid,           ///< no result
  kI2,             ///< int16
  kI4,             ///< int32
  kR4,             ///< float32
  kBool,           ///< bool16 (-1 True, 0 False)
  kString,         ///< UTF-16 text
  kStringArray,    ///< string array
  kColor,          ///< colour, 0x00BBGGRR
  kFont,           ///< font object reference
  kCompareMethod,  ///< int32: 0 binary, 1 text comparison
};

/// One parameter of a member.
struct ParamInfo {
  const char* name;  ///< spelt as in the member table
  ParamType type;    ///< its type
  bool inout;        ///< passed by reference: Invoke writes it back
  bool optional;     ///< may be left out
  Variant def;       ///< the default of an optional parameter (Missing when it has none)
};

/// One member of the interface.
struct MemberInfo {
  int slot;                      ///< 1-based position in the interface
  const char* name;              ///< spelt as in the member table
  MemberKind kind;               ///< how it is called
  std::int32_t dispid;           ///< its DISPID
  std::vector<ParamInfo> params;  ///< the parameters in calling order
  ParamType result;              ///< the result's type (kVoid for none)
  int iface = 1;                 ///< 1: the first interface (`_Gridmantle`); 2: the extension interface
};

/// @return the 70 members of the first interface (`_Gridmantle`) in slot order
const std::vector<MemberInfo>& MemberTable();
/// The extension interface (`_Gridmantle2`): the members added after the
/// first 70, each with a DISPID of its own (0x60040000 and up), so that the
/// first interface's slots and DISPIDs never move. FindMember(), Invoke() and
/// the calls by name and DISPID take its members as they take the others.
/// @return its members in slot order (slots counted from 1 within it)
const std::vector<MemberInfo>& ExtensionMemberTable();
/// Finds a member of either interface by name, ignoring case.
/// @param name the member's name
/// @param kind how it is to be called
/// @return the member, or nullptr when the interface has no such member of that kind
const MemberInfo* FindMember(std::string_view name, MemberKind kind);
/// Finds a member of either interface by DISPID.
/// @param dispid the member's DISPID
/// @param kind how it is to be called
/// @return the member, or nullptr when the interface has no such member of that kind
const MemberInfo* FindMember(std::int32_t dispid, MemberKind kind);

/// Calls a member; never throws a run-time error, it returns its number.
///
/// Trailing optional arguments may be left out or passed as Missing; Missing
/// and Null for an optional parameter take the default. Integer parameters
/// take any number, a Boolean, Empty (0) or a numeric text, rounding
/// fractions to the nearest, halves to even; Bool parameters are 16-bit
/// integers (1 stays 1 and is not True); Color takes signed or unsigned
/// 32-bit values; String takes a text or a number as its decimal text;
/// StringArray must be an array, Font a font or Null. Results: Bool as -1 or
/// 0, Color as a signed I4. The control is kept alive for the call.
/// @param control the control
/// @param member the member, from MemberTable() or FindMember()
/// @param args the arguments in calling order; in/out arguments are written
///        back (also after an error)
/// @param result receives the result (may be nullptr)
/// @return 0, or the run-time error: 438 unknown member, 450 wrong number of
///         arguments, 13 an argument that cannot be converted, 6 a value outside
///         the parameter's range, else the member's own error
std::int32_t Invoke(Gridmantle& control, const MemberInfo& member, std::vector<Variant>& args, Variant* result);
/// Invoke() on the member of that name (ignoring case) and kind.
/// @param control the control
/// @param name the member's name
/// @param kind how it is called
/// @param args the arguments, as for Invoke()
/// @param result receives the result (may be nullptr)
/// @return as Invoke(); 438 when there is no such member
std::int32_t InvokeByName(Gridmantle& control, std::string_view name, MemberKind kind, std::vector<Variant>& args,
                          Variant* result);
/// Invoke() on the member of that DISPID and kind.
/// @param control the control
/// @param dispid the member's DISPID
/// @param kind how it is called
/// @param args the arguments, as for Invoke()
/// @param result receives the result (may be nullptr)
/// @return as Invoke(); 438 when there is no such member
std::int32_t InvokeByDispid(Gridmantle& control, std::int32_t dispid, MemberKind kind, std::vector<Variant>& args,
                            Variant* result);

/// One event of the event interface.
struct EventInfo {
  std::int32_t dispid;                                    ///< as EventId: 1 to 18, extension events from 19
  const char* name;                                       ///< spelt as in the event table
  std::vector<std::pair<const char*, ParamType>> params;  ///< its parameters' names and types
};
/// @return the 18 events of the first event interface in DISPID order
const std::vector<EventInfo>& EventTable();
/// @return the extension interface's events (DISPIDs from 19 on) in DISPID order
const std::vector<EventInfo>& ExtensionEventTable();

}  // namespace gm
