// The dispatch interface: the member table in slot order, lookup, and
// invocation with automation-style coercion.
//
// Flow of Invoke: count check (450) -> each argument coerced to its
// parameter type, omitted optionals take their default (13 / 6 on a bad
// value) -> the member's thunk runs on the coerced values -> in/out values
// are copied back into the caller's arguments -> status.
#include "control/dispatch.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <unordered_map>

#include "control/control.h"
#include "model/errors.h"
#include "platform/ascii.h"

namespace gm {

namespace {

using Args = std::vector<Variant>;
using Thunk = Variant (*)(Control&, Args&);
using K = MemberKind;
using T = ParamType;

// ---- parameter descriptions -------------------------------------------------

ParamInfo Req(const char* name, ParamType type) { return {name, type, false, false, Variant::MissingArg()}; }
// A required argument whose coerced copy is handed to the member by reference; Invoke moves that
// copy back into the caller's vector afterwards, so the caller sees the changes.
ParamInfo InOut(const char* name, ParamType type) { return {name, type, true, false, Variant::MissingArg()}; }
// The default need not have exactly the parameter's type, since DefaultOf passes it through Coerce
// at each call. Being optional also changes how Null is read: Omitted counts it as left out.
ParamInfo Opt(const char* name, ParamType type, Variant def) { return {name, type, false, true, std::move(def)}; }
// Optional without a declared default: an omitted argument is the type's zero.
ParamInfo OptNoDefault(const char* name, ParamType type) { return {name, type, false, true, Variant::MissingArg()}; }
// Shorthand for the frequent flag parameter that may be left out. It takes the parameter's name,
// not a value: False("AutoRefresh") declares an optional Boolean called AutoRefresh that defaults
// to false.
ParamInfo False(const char* name) { return Opt(name, T::kBool, Variant::Boolean(false)); }
ParamInfo True(const char* name) { return Opt(name, T::kBool, Variant::Boolean(true)); }

// ---- reading coerced arguments, making results ------------------------------

std::int32_t I4(const Variant& v) { return static_cast<std::int32_t>(v.i); }
// The narrowing loses nothing, because Coerce has already held a kBool argument within the 16-bit
// range. A 1 arrives as 1 and a -1 as -1.
Bool16 B(const Variant& v) { return static_cast<Bool16>(v.i); }
// Turns the signed value that Coerce stores for kColor back into its unsigned bit pattern:
// -2147483643 becomes 0x80000005 again.
std::uint32_t Col(const Variant& v) { return static_cast<std::uint32_t>(v.i); }

// Booleans are passed on as the member returned them, so that a member
// returning 1 for True shows as 1, not hidden by a normalisation here.
Variant RBool(Bool16 v) {
  Variant x;
  x.type = Variant::Type::kBool;
  x.i = v;
  return x;
}
Variant RI4(std::int32_t v) { return Variant::I4(v); }
Variant RI2(std::int16_t v) { return Variant::I2(v); }
// Colours read back as a host's 32-bit signed Long: system colours are negative.
Variant RColor(std::uint32_t v) { return Variant::I4(static_cast<std::int32_t>(v)); }
Variant RStr(std::u16string v) { return Variant::Str(std::move(v)); }
// Shares ownership of the font with the caller; a null pointer is passed on as an unset reference.
Variant RFont(std::shared_ptr<platform::Font> f) { return Variant::FontRef(std::move(f)); }
Variant RVoid() { return Variant{}; }

// One row while a table is being built; MakeTables then splits it into the parallel members and
// thunks vectors. The lambdas in the rows capture nothing, which is what lets them convert to the
// plain function pointer Thunk.
struct Entry {
  MemberInfo info;
  Thunk fn;
};

// Position decides the slot number, so a row put in the middle would renumber all rows after it.
// Within a row, a[n] in the lambda is the n-th entry of the parameter list; there is no bounds
// check, because Invoke sizes the value vector from that same list. Reordering or removing a
// parameter therefore means changing the indexes in its lambda too.
std::vector<Entry> BuildTable() {
  std::vector<Entry> t;
  int slot = 0;
  auto add = [&](const char* name, MemberKind kind, std::int32_t dispid, std::vector<ParamInfo> params,
                 ParamType result, Thunk fn) {
    // The increment comes before the use, so CLEAR gets slot 1 while lying at index 0. Every
    // lookup by slot subtracts 1 for that reason.
    t.push_back({MemberInfo{++slot, name, kind, dispid, std::move(params), result}, fn});
  };
  // 1-10
  add("CLEAR", K::kMethod, 0x6003001c, {False("AutoRefresh")}, T::kVoid,
      [](Control& c, Args& a) { c.Model().CLEAR(B(a[0])); return RVoid(); });
  add("SortByCol", K::kMethod, 0x6003001e, {Req("ColID", T::kI4), True("IsIncrement"), False("AutoRefresh")}, T::kVoid,
      [](Control& c, Args& a) { c.Model().SortByCol(I4(a[0]), B(a[1]), B(a[2])); return RVoid(); });
  add("RemoveCol", K::kMethod, 0x60030020, {Req("ColID", T::kI4), False("AutoRefresh")}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().RemoveCol(I4(a[0]), B(a[1]))); });
  // The member gets a[2].s itself and not a copy, so text it writes there is what Invoke hands
  // back to the caller.
  add("EditItemCol", K::kMethod, 0x60030021,
      {Req("RowID", T::kI4), Req("ColID", T::kI4), InOut("Str_data", T::kString), False("AutoRefresh")}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().EditItemCol(I4(a[0]), I4(a[1]), a[2].s, B(a[3]))); });
  add("EditItem", K::kMethod, 0x60030022, {Req("RowID", T::kI4), InOut("Cols", T::kStringArray), False("AutoRefresh")},
      T::kBool, [](Control& c, Args& a) { return RBool(c.Model().EditItem(I4(a[0]), a[1].arr, B(a[2]))); });
  add("GetItemCol", K::kMethod, 0x60030023, {Req("RowID", T::kI4), Req("ColID", T::kI4), InOut("OutStr", T::kString)},
      T::kBool, [](Control& c, Args& a) { return RBool(c.Model().GetItemCol(I4(a[0]), I4(a[1]), a[2].s)); });
  add("GetItem", K::kMethod, 0x60030024, {Req("RowID", T::kI4), InOut("Cols", T::kStringArray)}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().GetItem(I4(a[0]), a[1].arr)); });
  // CompMeth has no declared default, so leaving it out gives 0 through DefaultOf. FullCompact
  // does declare one and becomes true.
  add("FindString", K::kMethod, 0x60030026,
      {Req("FromRowID", T::kI4), Req("ColID", T::kI4), Req("FindStr", T::kString), True("FullCompact"),
       OptNoDefault("CompMeth", T::kCompareMethod)},
      T::kI4,
      [](Control& c, Args& a) { return RI4(c.Model().FindString(I4(a[0]), I4(a[1]), a[2].s, B(a[3]), I4(a[4]))); });
  // Cols comes first and is required, and everything after it may be left out. A call with the
  // array alone runs as InsertItem(Cols, -1, false, 0).
  add("InsertItem", K::kMethod, 0x60030027,
      {InOut("Cols", T::kStringArray), Opt("RowID", T::kI4, Variant::I4(-1)), False("AutoRefresh"),
       Opt("CheckVal", T::kI4, Variant::I4(0))},
      T::kBool, [](Control& c, Args& a) { return RBool(c.Model().InsertItem(a[0].arr, I4(a[1]), B(a[2]), I4(a[3]))); });
  add("SetDefaultColsMaxWidth", K::kMethod, 0x60030028, {}, T::kVoid,
      [](Control& c, Args&) { c.Model().SetDefaultColsMaxWidth(); return RVoid(); });
  // 11-20
  add("RemoveItem", K::kMethod, 0x60030029, {Req("RowID", T::kI4), False("AutoRefresh")}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().RemoveItem(I4(a[0]), B(a[1]))); });
  add("TrackVisible", K::kMethod, 0x6003002d, {Req("RowID", T::kI4), False("AutoRefresh")}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().TrackVisible(I4(a[0]), B(a[1]))); });
  add("GetItemCheckbox", K::kMethod, 0x6003002e, {Req("RowID", T::kI4)}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().GetItemCheckbox(I4(a[0]))); });
  add("SetItemCheckbox", K::kMethod, 0x6003002f, {Req("RowID", T::kI4), Req("IsCheck", T::kBool), False("AutoRefresh")},
      T::kBool, [](Control& c, Args& a) { return RBool(c.Model().SetItemCheckbox(I4(a[0]), B(a[1]), B(a[2]))); });
  // With no arguments at all, both states reach the model as 3 and nothing is refreshed.
  add("SetAllItemSelectCheckbox", K::kMethod, 0x60030030,
      {Opt("SelectState", T::kI4, Variant::I4(3)), Opt("CheckState", T::kI4, Variant::I4(3)), False("AutoRefresh")},
      T::kVoid, [](Control& c, Args& a) {
        c.Model().SetAllItemSelectCheckbox(I4(a[0]), I4(a[1]), B(a[2]));
        return RVoid();
      });
  add("GetFirstSelectedItemID", K::kMethod, 0x60030031, {}, T::kI4,
      [](Control& c, Args&) { return RI4(c.Model().GetFirstSelectedItemID()); });
  add("GetItemSelected", K::kMethod, 0x60030032, {Req("RowID", T::kI4)}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().GetItemSelected(I4(a[0]))); });
  add("SetItemSelected", K::kMethod, 0x60030033, {Req("RowID", T::kI4), Req("IsCheck", T::kBool), False("AutoRefresh")},
      T::kBool, [](Control& c, Args& a) { return RBool(c.Model().SetItemSelected(I4(a[0]), B(a[1]), B(a[2]))); });
  // Scrolling goes to the control itself and not to its model, unlike the row and column members
  // above. The lambda is the place where that choice is made for each member.
  add("Scroll_Horiz", K::kMethod, 0x60030034, {Req("IsIncrement", T::kBool), False("IsLarge"), False("AutoRefresh")},
      T::kVoid, [](Control& c, Args& a) { c.Scroll_Horiz(B(a[0]), B(a[1]), B(a[2])); return RVoid(); });
  add("Scroll_Vert", K::kMethod, 0x60030035, {Req("IsIncrement", T::kBool), False("IsLarge"), False("AutoRefresh")},
      T::kVoid, [](Control& c, Args& a) { c.Scroll_Vert(B(a[0]), B(a[1]), B(a[2])); return RVoid(); });
  // 21-30
  add("TextWidthU", K::kMethod, 0x60030038, {Req("hDC", T::kI4), Req("sString", T::kString), False("SingleLine")},
      T::kI4, [](Control& c, Args& a) { return RI4(c.TextWidthU(I4(a[0]), a[1].s, B(a[2]))); });
  add("TextHeightU", K::kMethod, 0x60030039, {Req("hDC", T::kI4), Req("sString", T::kString), False("SingleLine")},
      T::kI4, [](Control& c, Args& a) { return RI4(c.TextHeightU(I4(a[0]), a[1].s, B(a[2]))); });
  add("version", K::kGet, 0x68030018, {}, T::kString, [](Control& c, Args&) { return RStr(c.version()); });
  add("Major", K::kGet, 0x68030017, {}, T::kI2, [](Control& c, Args&) { return RI2(c.Major()); });
  add("Minor", K::kGet, 0x68030016, {}, T::kI2, [](Control& c, Args&) { return RI2(c.Minor()); });
  add("Revision", K::kGet, 0x68030015, {}, T::kI2, [](Control& c, Args&) { return RI2(c.Revision()); });
  add("Creator", K::kGet, 0x68030014, {}, T::kString, [](Control& c, Args&) { return RStr(c.Creator()); });
  add("Email", K::kGet, 0x68030013, {}, T::kString, [](Control& c, Args&) { return RStr(c.Email()); });
  add("WebPage", K::kGet, 0x68030012, {}, T::kString, [](Control& c, Args&) { return RStr(c.WebPage()); });
  // A property that can be read and written takes two slots with one name and one DISPID: here
  // slot 30 for the get and slot 31 for the put. A lookup therefore needs the member kind as well
  // to tell them apart.
  add("HeaderBckColor", K::kGet, 0x68030011, {}, T::kColor,
      [](Control& c, Args&) { return RColor(c.HeaderBckColor()); });
  // 31-40
  add("HeaderBckColor", K::kPut, 0x68030011, {Req("value", T::kColor)}, T::kVoid,
      [](Control& c, Args& a) { c.HeaderBckColor(Col(a[0])); return RVoid(); });
  add("BorderColor", K::kGet, 0x68030010, {}, T::kColor, [](Control& c, Args&) { return RColor(c.BorderColor()); });
  add("BorderColor", K::kPut, 0x68030010, {Req("value", T::kColor)}, T::kVoid,
      [](Control& c, Args& a) { c.BorderColor(Col(a[0])); return RVoid(); });
  add("FontColor", K::kGet, 0x6803000f, {}, T::kColor, [](Control& c, Args&) { return RColor(c.FontColor()); });
  add("FontColor", K::kPut, 0x6803000f, {Req("value", T::kColor)}, T::kVoid,
      [](Control& c, Args& a) { c.FontColor(Col(a[0])); return RVoid(); });
  add("BackColor", K::kGet, 0x6803000e, {}, T::kColor, [](Control& c, Args&) { return RColor(c.BackColor()); });
  add("BackColor", K::kPut, 0x6803000e, {Req("value", T::kColor)}, T::kVoid,
      [](Control& c, Args& a) { c.BackColor(Col(a[0])); return RVoid(); });
  add("Multiselect", K::kGet, 0x6803000d, {}, T::kBool, [](Control& c, Args&) { return RBool(c.Multiselect()); });
  add("Multiselect", K::kPut, 0x6803000d, {Req("value", T::kBool)}, T::kVoid,
      [](Control& c, Args& a) { c.Multiselect(B(a[0])); return RVoid(); });
  add("ColumnCount", K::kGet, 0x6803000c, {}, T::kI4, [](Control& c, Args&) { return RI4(c.Model().ColumnCount()); });
  // 41-50
  add("ColumnCount", K::kPut, 0x6803000c, {Req("value", T::kI4)}, T::kVoid,
      [](Control& c, Args& a) { c.Model().ColumnCount(I4(a[0])); return RVoid(); });
  add("Hwnd", K::kGet, 0x6803000b, {}, T::kI4, [](Control& c, Args&) { return RI4(c.Hwnd()); });
  add("hDC", K::kGet, 0x6803000a, {}, T::kI4, [](Control& c, Args&) { return RI4(c.hDC()); });
  add("OrigWndproc", K::kGet, 0x68030009, {}, T::kI4, [](Control& c, Args&) { return RI4(c.OrigWndproc()); });
  add("HSCROLL_VALUE", K::kGet, 0x68030008, {}, T::kI4, [](Control& c, Args&) { return RI4(c.HSCROLL_VALUE()); });
  add("HSCROLL_MAX", K::kGet, 0x68030007, {}, T::kI4, [](Control& c, Args&) { return RI4(c.HSCROLL_MAX()); });
  add("VSCROLL_VALUE", K::kGet, 0x68030006, {}, T::kI4, [](Control& c, Args&) { return RI4(c.VSCROLL_VALUE()); });
  add("VSCROLL_MAX", K::kGet, 0x68030005, {}, T::kI4, [](Control& c, Args&) { return RI4(c.VSCROLL_MAX()); });
  add("Refresh", K::kMethod, 0x6003003e, {}, T::kVoid, [](Control& c, Args&) { c.Model().Refresh(); return RVoid(); });
  add("SetColumnheaderValue", K::kMethod, 0x6003003f,
      {Req("ColumnIndex", T::kI4), Req("ColumnValue", T::kString), False("AutoRefresh")}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().SetColumnheaderValue(I4(a[0]), a[1].s, B(a[2]))); });
  // 51-60
  add("GetColumnheaderValue", K::kMethod, 0x60030040, {Req("ColumnIndex", T::kI4)}, T::kString,
      [](Control& c, Args& a) { return RStr(c.Model().GetColumnheaderValue(I4(a[0]))); });
  add("SetDefWidthAllCol", K::kMethod, 0x60030041, {False("AutoRefresh")}, T::kVoid,
      [](Control& c, Args& a) { c.Model().SetDefWidthAllCol(B(a[0])); return RVoid(); });
  add("SetColumnheaderWidth", K::kMethod, 0x60030042,
      {Req("ColumnIndex", T::kI4), Opt("ColumnWidthPX", T::kI4, Variant::I4(-1)), False("AutoRefresh")}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().SetColumnheaderWidth(I4(a[0]), I4(a[1]), B(a[2]))); });
  add("GetColumnheaderWidth", K::kMethod, 0x60030043, {Req("ColumnIndex", T::kI4)}, T::kI4,
      [](Control& c, Args& a) { return RI4(c.Model().GetColumnheaderWidth(I4(a[0]))); });
  add("RefreshColumnsMaxWidth", K::kMethod, 0x60030044, {}, T::kVoid,
      [](Control& c, Args&) { c.Model().RefreshColumnsMaxWidth(); return RVoid(); });
  add("SetColumnPassword", K::kMethod, 0x60030045,
      {Req("ColumnIndex", T::kI4), False("IsPassword"), False("AutoRefresh")}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().SetColumnPassword(I4(a[0]), B(a[1]), B(a[2]))); });
  add("GetColumnPassword", K::kMethod, 0x60030046, {Req("ColumnIndex", T::kI4)}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().GetColumnPassword(I4(a[0]))); });
  add("HasColumnheader", K::kGet, 0x68030004, {}, T::kBool,
      [](Control& c, Args&) { return RBool(c.HasColumnheader()); });
  add("HasColumnheader", K::kPut, 0x68030004, {Req("value", T::kBool)}, T::kVoid,
      [](Control& c, Args& a) { c.HasColumnheader(B(a[0])); return RVoid(); });
  add("HasCheckBox", K::kGet, 0x68030003, {}, T::kBool, [](Control& c, Args&) { return RBool(c.HasCheckBox()); });
  // 61-70
  add("HasCheckBox", K::kPut, 0x68030003, {Req("value", T::kBool)}, T::kVoid,
      [](Control& c, Args& a) { c.HasCheckBox(B(a[0])); return RVoid(); });
  add("HasHorizBorder", K::kGet, 0x68030002, {}, T::kBool,
      [](Control& c, Args&) { return RBool(c.HasHorizBorder()); });
  add("HasHorizBorder", K::kPut, 0x68030002, {Req("value", T::kBool)}, T::kVoid,
      [](Control& c, Args& a) { c.HasHorizBorder(B(a[0])); return RVoid(); });
  // Hands out a shared reference, so the host can hold the font for longer than this call.
  add("font", K::kGet, 0x68030001, {}, T::kFont, [](Control& c, Args&) { return RFont(c.font()); });
  // Registered as kPutRef, where the other writable properties use kPut. A lookup of "font" with
  // kPut finds nothing and ends in kErrNoSuchMember. The pointer may be null here, since Coerce
  // turns a Null argument into an unset font reference.
  add("font", K::kPutRef, 0x68030001, {Req("value", T::kFont)}, T::kVoid,
      [](Control& c, Args& a) { c.font(a[0].font); return RVoid(); });
  add("ItemCount", K::kGet, 0x68030000, {}, T::kI4, [](Control& c, Args&) { return RI4(c.Model().ItemCount()); });
  add("Unhook", K::kMethod, 0x6003005b, {}, T::kVoid, [](Control& c, Args&) { c.Unhook(); return RVoid(); });
  add("WheelWindowProc", K::kMethod, 0x6003005c,
      {Req("Hwnd", T::kI4), Req("uMsg", T::kI4), Req("wParam", T::kI4), Req("lParam", T::kI4), False("IsLarge"),
       False("AutoRefresh")},
      T::kI4, [](Control& c, Args& a) {
        // The window message values are passed on as signed 32-bit integers, so an argument above
        // 2147483647 is refused by Coerce with an overflow before this runs.
        return RI4(c.WheelWindowProc(I4(a[0]), I4(a[1]), I4(a[2]), I4(a[3]), B(a[4]), B(a[5])));
      });
  add("SaveCSV", K::kMethod, 0x60030061, {Req("FN", T::kString), False("IsUnicode"), False("IsBOM")}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.SaveCSV(a[0].s, B(a[1]), B(a[2]))); });
  // Buff_Size sits in the middle, so a host that wants to set IsUnicode alone has to pass a
  // missing argument (or Null) in its place to get the 32768.
  add("LoadCSV", K::kMethod, 0x60030062,
      {Req("FN", T::kString), Opt("Buff_Size", T::kI4, Variant::I4(32768)), False("IsUnicode")}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.LoadCSV(a[0].s, I4(a[1]), B(a[2]))); });
  return t;
}

// The extension interface `_Gridmantle2`: members added after the first 70.
// Each gets a DISPID of its own from 0x60040000 on (the README lists them);
// a property's get and put share one. Groups are kept apart so that work on
// one does not touch another's lines.
std::vector<Entry> BuildExtensionTable() {
  // Slots start again at 1 here, so a slot number means nothing without its interface: slot 1 is
  // CLEAR in the first table and the get of KeyboardSelection in this one.
  std::vector<Entry> t;
  int slot = 0;
  [[maybe_unused]] auto add = [&](const char* name, MemberKind kind, std::int32_t dispid, std::vector<ParamInfo> params,
                                  ParamType result, Thunk fn) {
    // The trailing 2 marks the interface. Invoke picks the table by it, so without it a member
    // found here would be looked up by its slot in the first table.
    t.push_back({MemberInfo{++slot, name, kind, dispid, std::move(params), result, 2}, fn});
  };

  // -- keyboard and focus: 0x60040001 - 0x6004000f
  add("KeyboardSelection", K::kGet, 0x60040001, {}, T::kBool,
      [](Control& c, Args&) { return RBool(c.KeyboardSelection()); });
  add("KeyboardSelection", K::kPut, 0x60040001, {Req("value", T::kBool)}, T::kVoid,
      [](Control& c, Args& a) { c.KeyboardSelection(B(a[0])); return RVoid(); });
  add("FocusedItem", K::kGet, 0x60040002, {}, T::kI4, [](Control& c, Args&) { return RI4(c.FocusedItem()); });
  add("FocusedItem", K::kPut, 0x60040002, {Req("value", T::kI4)}, T::kVoid,
      [](Control& c, Args& a) { c.FocusedItem(I4(a[0])); return RVoid(); });
  add("TypeAheadColumn", K::kGet, 0x60040003, {}, T::kI4,
      [](Control& c, Args&) { return RI4(c.TypeAheadColumn()); });
  add("TypeAheadColumn", K::kPut, 0x60040003, {Req("value", T::kI4)}, T::kVoid,
      [](Control& c, Args& a) { c.TypeAheadColumn(I4(a[0])); return RVoid(); });
  add("CopySelection", K::kMethod, 0x60040004, {False("WithHeader")}, T::kString,
      [](Control& c, Args& a) { return RStr(c.CopySelection(B(a[0]))); });

  // -- rows where they lie: 0x60040010 - 0x6004001f
  add("OpenCSV", K::kMethod, 0x60040010, {Req("FN", T::kString), False("IsUnicode")}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.OpenCSV(a[0].s, B(a[1]))); });

  // -- looks (scale, direction, ellipsis, sort indicator): 0x60040020 - 0x6004002f
  add("Scale", K::kGet, 0x60040020, {}, T::kR4, [](Control& c, Args&) { return Variant::R4(c.Scale()); });
  // The cast to float is exact, because Coerce has already rounded a kR4 argument to single
  // precision and refused what does not fit.
  add("Scale", K::kPut, 0x60040020, {Req("value", T::kR4)}, T::kVoid,
      [](Control& c, Args& a) { c.Scale(static_cast<float>(a[0].d)); return RVoid(); });
  add("RightToLeft", K::kGet, 0x60040021, {}, T::kBool, [](Control& c, Args&) { return RBool(c.RightToLeft()); });
  add("RightToLeft", K::kPut, 0x60040021, {Req("value", T::kBool)}, T::kVoid,
      [](Control& c, Args& a) { c.RightToLeft(B(a[0])); return RVoid(); });
  add("SetColumnEllipsis", K::kMethod, 0x60040022, {Req("ColumnIndex", T::kI4), Req("Mode", T::kI4)}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().SetColumnEllipsis(I4(a[0]), I4(a[1]))); });
  add("CellToolTips", K::kGet, 0x60040023, {}, T::kBool, [](Control& c, Args&) { return RBool(c.CellToolTips()); });
  add("CellToolTips", K::kPut, 0x60040023, {Req("value", T::kBool)}, T::kVoid,
      [](Control& c, Args& a) { c.CellToolTips(B(a[0])); return RVoid(); });
  add("SetSortIndicator", K::kMethod, 0x60040024, {Req("ColumnIndex", T::kI4), Req("Order", T::kI4)}, T::kBool,
      [](Control& c, Args& a) { return RBool(c.Model().SetSortIndicator(I4(a[0]), I4(a[1]))); });

  // -- hosts and toolkits: 0x60040030 - 0x6004003f

  return t;
}

// The lookup form of one interface. For every k, members[k] and thunks[k] belong to the same
// member and members[k].slot is k + 1; MakeTables sets this up and nothing changes it later. The
// maps hold slot numbers and not pointers, so they stay right while the vectors grow.
struct Tables {
  std::vector<MemberInfo> members;
  std::vector<Thunk> thunks;  // by slot - 1
  // A list for each name, because a property's get and put share it: "bordercolor" leads to two
  // slots.
  std::unordered_map<std::string, std::vector<int>> by_name;  // lower-case name -> slots
  std::unordered_map<std::int32_t, std::vector<int>> by_dispid;
};

// Used both when the keys are stored and when a name is looked up; the two must fold case in the
// same way or a name would not be found. Member names are plain ASCII, so folding ASCII letters is
// enough.
std::string Lower(std::string_view s) { return platform::AsciiLowered(s); }

// Expects the entries in slot order starting from 1, as both build functions produce them, because
// the vectors are filled by position while the maps record the slot number.
Tables MakeTables(std::vector<Entry> entries) {
  Tables t;
  for (auto& e : entries) {
    t.by_name[Lower(e.info.name)].push_back(e.info.slot);
    t.by_dispid[e.info.dispid].push_back(e.info.slot);
    t.thunks.push_back(e.fn);
    // Must come last in the loop: it moves the info out of the entry, and the lines above still
    // read its name, DISPID and slot.
    t.members.push_back(std::move(e.info));
  }
  return t;
}

// Built on the first call, with the once-only initialisation C++ guarantees for a local static,
// and not changed afterwards. That is why FindMember can return pointers into it which callers may
// keep.
const Tables& GetTables() {
  static const Tables tables = MakeTables(BuildTable());
  return tables;
}

// Kept apart from the first table, so that adding a member here leaves the slots of the first
// interface alone.
const Tables& GetExtensionTables() {
  static const Tables tables = MakeTables(BuildExtensionTable());
  return tables;
}

// Every number other than 2 gives the first table, so Invoke rejects unknown interfaces before it
// asks.
const Tables& TablesOf(int iface) { return iface == 2 ? GetExtensionTables() : GetTables(); }

// Picks the slot of the wanted kind among those sharing a name or DISPID. For the slots 30 and 31
// of HeaderBckColor, kPut passes over 30 and returns the member at index 30, which is slot 31.
// Null slots mean the key was not in the map, and the answer is null as well.
const MemberInfo* FindIn(const Tables& t, const std::vector<int>* slots, MemberKind kind) {
  if (!slots) return nullptr;
  for (int slot : *slots)
    if (t.members[slot - 1].kind == kind) return &t.members[slot - 1];
  return nullptr;
}

// ---- coercion ---------------------------------------------------------------

[[noreturn]] void Fail(std::int32_t number) { throw RuntimeError(number); }

// A number as an automation host sees it: exact integer or floating point.
struct Number {
  // Tells which of the two fields below counts; the other stays 0. Keeping integers out of the
  // double preserves all 64 bits, and a default-made Number is the integer 0.
  bool is_float = false;
  std::int64_t i = 0;
  double d = 0;
};

// Just space and tab: a line break around a number makes the text fail to convert.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Numeric text: blanks around it, an optional sign, decimal digits with an
// optional fraction and exponent, or the classic &H (hex) / &O (octal)
// prefixes; "True" / "False" read as -1 / 0. Anything else (also "0x1F",
// whose prefix automation hosts do not know) does not convert.
Number ParseNumber(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  // Empty or blank text is an error, while a Variant of type kEmpty converts to 0 in ToNumber.
  if (s.empty()) Fail(kErrTypeMismatch);
  std::string a;
  for (char16_t c : s) {
    // Checked before the narrowing below, which would otherwise turn a foreign character into a
    // digit: U+0131 cut to eight bits is 0x31, the digit 1.
    if (c > 0x7F) Fail(kErrTypeMismatch);
    a.push_back(static_cast<char>(c));
  }
  std::string low = Lower(a);
  // Works on the lowered copy, so "TRUE" and "true" read alike. The words are matched whole, after
  // the blanks are gone.
  if (low == "true") return Number{false, -1, 0};
  if (low == "false") return Number{false, 0, 0};
  // At least one digit must follow the prefix. A bare "&H" skips this branch and fails below as
  // decimal text without digits, and so does "-&H10", since no sign is accepted before the prefix.
  if (low.size() > 2 && low[0] == '&' && (low[1] == 'h' || low[1] == 'o')) {
    const int base = low[1] == 'h' ? 16 : 8;
    std::uint64_t v = 0;
    for (std::size_t k = 2; k < low.size(); ++k) {
      const char c = low[k];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else Fail(kErrTypeMismatch);
      // Matters for octal: "&O18" gets past the test for 0 to 9 above and is stopped here at the
      // 8.
      if (digit >= base) Fail(kErrTypeMismatch);
      v = v * base + digit;
      // Tested after every digit, so v is at most 0xFFFFFFFF before the next multiplication and
      // cannot wrap in 64 bits, however long the text is. Leading zeros do no harm: &H0000000001
      // is 1.
      if (v > 0xFFFFFFFFull) Fail(kErrOverflow);
    }
    // Eight hex digits are a 32-bit pattern: &HFFFFFFFF is -1.
    if (v > 0x7FFFFFFFull) return Number{false, static_cast<std::int64_t>(v) - 0x100000000ll, 0};
    // Values up to 0x7FFFFFFF stay positive: &H1F gives 1 * 16 + 15 = 31, and &O17 gives 15.
    return Number{false, static_cast<std::int64_t>(v), 0};
  }
  // Validate the decimal form by hand: strtod alone accepts hex, inf, nan.
  std::size_t k = 0;
  // Reading a[0] is fine because blank-only text was refused above, so there is at least one
  // character.
  if (a[k] == '+' || a[k] == '-') ++k;
  // The digits on both sides of the point are counted together, so "5." and ".5" both pass while
  // ".", "+" and "" after a sign do not.
  std::size_t int_digits = 0, frac_digits = 0;
  while (k < a.size() && std::isdigit(static_cast<unsigned char>(a[k]))) ++k, ++int_digits;
  // Set by a point or an exponent, even if the value is whole: "1e3" and "1000." come out as
  // floating point, "1000" as an exact integer.
  bool is_float = false;
  if (k < a.size() && a[k] == '.') {
    is_float = true;
    ++k;
    while (k < a.size() && std::isdigit(static_cast<unsigned char>(a[k]))) ++k, ++frac_digits;
  }
  if (int_digits + frac_digits == 0) Fail(kErrTypeMismatch);
  if (k < a.size() && (a[k] == 'e' || a[k] == 'E')) {
    is_float = true;
    ++k;
    if (k < a.size() && (a[k] == '+' || a[k] == '-')) ++k;
    std::size_t exp_digits = 0;
    while (k < a.size() && std::isdigit(static_cast<unsigned char>(a[k]))) ++k, ++exp_digits;
    // An exponent mark without digits is refused here. strtod would accept "1e" by stopping before
    // the e, and the mistake would pass unseen.
    if (exp_digits == 0) Fail(kErrTypeMismatch);
  }
  // Whatever the steps above did not consume makes the whole text invalid. In "0x1F" the scan
  // stops at the x, in "1 2" at the inner blank.
  if (k != a.size()) Fail(kErrTypeMismatch);
  if (!is_float) {
    // strtoll does not clear errno when it succeeds, so an older ERANGE left there would make a
    // good number look too large.
    errno = 0;
    const long long v = std::strtoll(a.c_str(), nullptr, 10);
    // A whole number beyond 64 bits does not fail here but falls through to strtod.
    // "100000000000000000000" becomes 1E+20, which a kR4 parameter can take and an integer
    // parameter refuses with an overflow.
    if (errno != ERANGE) return Number{false, v, 0};
  }
  return Number{true, 0, std::strtod(a.c_str(), nullptr)};
}

// An empty value counts as 0, but Null, a missing argument, arrays and fonts have no numeric
// reading and end in a type mismatch.
Number ToNumber(const Variant& v) {
  switch (v.type) {
    case Variant::Type::kEmpty: return Number{};
    case Variant::Type::kI2:
    case Variant::Type::kI4:
    case Variant::Type::kBool: return Number{false, v.i, 0};
    case Variant::Type::kR4:
    case Variant::Type::kR8: return Number{true, 0, v.d};
    case Variant::Type::kString: return ParseNumber(v.s);
    default: Fail(kErrTypeMismatch);
  }
}

// An integer in [lo, hi]; floating point rounds to the nearest, halves to even.
std::int64_t ToInteger(const Variant& v, std::int64_t lo, std::int64_t hi) {
  const Number n = ToNumber(v);
  std::int64_t out;
  if (n.is_float) {
    // Not-a-number has to be caught by name: it compares false with both bounds below, so it would
    // slip through to a cast whose result is undefined.
    if (!std::isfinite(n.d)) Fail(kErrOverflow);
    // 2.5 gives 2 and 3.5 gives 4, where rounding halves upwards would give 3 and 4.
    const double r = std::nearbyint(n.d);  // default rounding mode: halves to even
    // The range is tested on the rounded value and before the cast. For a 16-bit parameter 32767.4
    // rounds to 32767 and passes, while 32767.5 rounds to 32768 and overflows. Casting first would
    // be undefined for a double too large for 64 bits.
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) Fail(kErrOverflow);
    out = static_cast<std::int64_t>(r);
  } else {
    out = n.i;
  }
  // This is the range check for the integer path; a value from the floating point path has passed
  // the same bounds already.
  if (out < lo || out > hi) Fail(kErrOverflow);
  return out;
}

// Widens byte by byte, which is right for ASCII alone. ToText uses it for the number text snprintf
// produces.
std::u16string Ascii(const char* s) {
  std::u16string out;
  while (*s) out.push_back(static_cast<char16_t>(*s++));
  return out;
}

// Null, arrays, fonts and missing values have no text form and fail with a type mismatch; an empty
// value becomes an empty string.
std::u16string ToText(const Variant& v) {
  char buf[64];
  switch (v.type) {
    case Variant::Type::kString: return v.s;
    case Variant::Type::kEmpty: return u"";
    case Variant::Type::kI2:
    case Variant::Type::kI4: std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.i)); return Ascii(buf);
    // Any value but 0 reads as "True", so a Boolean kept as 1 shows the same text as -1.
    case Variant::Type::kBool: return v.i != 0 ? u"True" : u"False";
    // The significant digits a host shows for single and double precision.
    case Variant::Type::kR4: std::snprintf(buf, sizeof buf, "%.7G", v.d); return Ascii(buf);
    // Fifteen digits hide the binary remainder: 0.1 prints as 0.1, where seventeen digits would
    // print 0.10000000000000001.
    case Variant::Type::kR8: std::snprintf(buf, sizeof buf, "%.15G", v.d); return Ascii(buf);
    default: Fail(kErrTypeMismatch);
  }
}

// Gives a new value of exactly the parameter's type or throws a RuntimeError, which Invoke turns
// into its status. The caller's argument is left as it was, and the thunks can read the field that
// belongs to the type without looking at the type again.
Variant Coerce(const Variant& v, ParamType type) {
  switch (type) {
    case T::kI2: return Variant::I2(static_cast<std::int16_t>(ToInteger(v, INT16_MIN, INT16_MAX)));
    case T::kI4:
    // A compare method is held to the 32-bit range here and to nothing narrower; whether the
    // number names a known method is left to the member.
    case T::kCompareMethod: return Variant::I4(static_cast<std::int32_t>(ToInteger(v, INT32_MIN, INT32_MAX)));
    case T::kBool: {
      // bool16 is a 16-bit value, not squeezed to -1 / 0: AutoRefresh 1 must
      // stay 1 so that the member can tell it from True.
      Variant x;
      x.type = Variant::Type::kBool;
      // The text "True" gives -1, the number 1 stays 1, and 65535 is an overflow and not another
      // spelling of -1.
      x.i = ToInteger(v, INT16_MIN, INT16_MAX);
      return x;
    }
    case T::kColor: {
      // Signed or unsigned 32-bit: 0x80000005 and -2147483643 are the same colour.
      const std::int64_t c = ToInteger(v, INT32_MIN, UINT32_MAX);
      // Going through the unsigned type folds both spellings onto one bit pattern: 2147483653
      // (0x80000005) and -2147483643 both end as -2147483643.
      return Variant::I4(static_cast<std::int32_t>(static_cast<std::uint32_t>(c)));
    }
    case T::kR4: {
      const Number n = ToNumber(v);
      const double d = n.is_float ? n.d : static_cast<double>(n.i);
      // Written as a negated test on purpose of its effect: not-a-number compares false with
      // everything, so it fails here together with infinity and values too large for a float.
      if (!(std::fabs(d) <= FLT_MAX)) Fail(kErrOverflow);
      return Variant::R4(static_cast<float>(d));
    }
    case T::kString: return Variant::Str(ToText(v));
    case T::kStringArray:
      // Nothing is converted into an array; a single string is refused. The array is returned as a
      // copy, so a member's edits reach the caller when Invoke copies them back, not before.
      if (v.type != Variant::Type::kStringArray) Fail(kErrTypeMismatch);
      return v;
    case T::kFont:
      // Null is the reference that is not set; the member decides about it.
      if (v.type == Variant::Type::kNull) return Variant::FontRef(nullptr);
      if (v.type != Variant::Type::kFont) Fail(kErrTypeMismatch);
      return v;
    case T::kVoid: break;
  }
  // Reached for kVoid, which describes a missing result and cannot be the type of an argument.
  // Fail does not return, so no value is needed after it.
  Fail(kErrTypeMismatch);
}

// The value an omitted optional argument takes.
Variant DefaultOf(const ParamInfo& p) {
  // A default of type kMissing is the mark OptNoDefault leaves for "none declared"; anything else
  // is the declared default.
  if (p.def.type != Variant::Type::kMissing) return Coerce(p.def, p.type);
  switch (p.type) {
    case T::kString: return Variant::Str(u"");
    case T::kStringArray: return Variant::Array({});
    case T::kFont: return Variant::FontRef(nullptr);
    // Numbers, Booleans and colours all start from 0, coerced so that the Variant still carries
    // the parameter's own type.
    default: return Coerce(Variant::I4(0), p.type);
  }
}

// Invoke asks this twice with the same arguments: first to refuse a missing required one, then to
// choose between the default and the coerced value. Both passes must agree, which is why the rule
// has one home.
bool Omitted(const std::vector<Variant>& args, std::size_t k, const ParamInfo& p) {
  // An argument is left out either by a vector that is too short or by an explicit missing value,
  // which is how a host skips one in the middle.
  if (k >= args.size() || args[k].type == Variant::Type::kMissing) return true;
  // Null stands for "left out" if the parameter is optional. For a required one it goes on to
  // Coerce, which accepts it for a font and refuses it for the other types.
  return p.optional && args[k].type == Variant::Type::kNull;
}

}  // namespace

// ---- public -------------------------------------------------------------------

const std::vector<MemberInfo>& MemberTable() { return GetTables().members; }
const std::vector<MemberInfo>& ExtensionMemberTable() { return GetExtensionTables().members; }

// The name is matched without regard to ASCII case, in the first interface and then in the
// extension. Returns null if neither has that name with that kind; otherwise the pointer refers to
// a static table and is not the caller's to free.
const MemberInfo* FindMember(std::string_view name, MemberKind kind) {
  const std::string key = Lower(name);
  for (const Tables* t : {&GetTables(), &GetExtensionTables()}) {
    const auto it = t->by_name.find(key);
    if (const MemberInfo* m = FindIn(*t, it == t->by_name.end() ? nullptr : &it->second, kind)) return m;
  }
  return nullptr;
}

// Same search by number. The two interfaces use separate DISPID ranges, with the extension from
// 0x60040000 on, so a number found in one table is not also in the other.
const MemberInfo* FindMember(std::int32_t dispid, MemberKind kind) {
  for (const Tables* t : {&GetTables(), &GetExtensionTables()}) {
    const auto it = t->by_dispid.find(dispid);
    if (const MemberInfo* m = FindIn(*t, it == t->by_dispid.end() ? nullptr : &it->second, kind)) return m;
  }
  return nullptr;
}

std::int32_t Invoke(Control& control, const MemberInfo& member, std::vector<Variant>& args, Variant* result) {
  // First local, so released last: a host that drops the control inside an
  // event of this member destroys it only after everything below is done.
  const std::shared_ptr<Control> keep_alive = control.weak_from_this().lock();

  // Cleared before any check, so each early return below leaves an empty result and not the value
  // of an earlier call.
  if (result) *result = Variant{};
  if (member.iface != 1 && member.iface != 2) return kErrNoSuchMember;
  const Tables& t = TablesOf(member.iface);
  // The member description comes from the caller, so its slot is checked before it is used as an
  // index.
  if (member.slot < 1 || member.slot > static_cast<int>(t.members.size())) return kErrNoSuchMember;
  const MemberInfo& m = t.members[member.slot - 1];
  // The slot must still point to the member described; a MemberInfo put together by hand with
  // another DISPID or kind is refused. From here on the table's own entry is used, not the
  // caller's copy.
  if (m.dispid != member.dispid || m.kind != member.kind) return kErrNoSuchMember;

  const auto& params = m.params;
  // Too many arguments are an error, but fewer are fine as long as the ones left out are optional,
  // which the loop below checks. Both come before any coercion, so a wrong count wins over a bad
  // value.
  if (args.size() > params.size()) return kErrWrongArgCount;
  for (std::size_t k = 0; k < params.size(); ++k)
    if (!params[k].optional && Omitted(args, k, params[k])) return kErrWrongArgCount;

  // Coerced values live in a vector of their own, with one element for each parameter, including
  // those the caller left out. The thunks rely on that size.
  std::vector<Variant> values(params.size());
  try {
    for (std::size_t k = 0; k < params.size(); ++k)
      values[k] = Omitted(args, k, params[k]) ? DefaultOf(params[k]) : Coerce(args[k], params[k].type);
  } catch (const RuntimeError& e) {
    // The first bad argument ends the call. The member has not run and the caller's arguments are
    // untouched, in/out ones included.
    return e.number();
  }

  std::int32_t status = 0;
  Variant out;
  try {
    // Can repaint and raise RowsCounted or FileChanged, so host code may run before the member
    // does. A member called from there finds nothing left to settle, or settling under way, and
    // Settle returns at once.
    control.Settle();  // a member sees the whole of a file OpenCSV is still reading
    out = t.thunks[m.slot - 1](control, values);
    control.TellFileChanged();  // a row the member read was not in the file any more
  } catch (const RuntimeError& e) {
    // Whatever is thrown between Settle and TellFileChanged ends here as a status number, so these
    // exceptions do not travel on into the host.
    status = e.number();
  } catch (const std::bad_alloc&) {
    // Has to stand before the handler for std::exception, from which bad_alloc derives; the other
    // way round, lack of memory would be reported as 51.
    status = kErrOutOfMemory;
  } catch (const std::exception&) {
    status = 51;  // "Internal error": a fault the member did not report as a run-time error
  }
  // In/out arguments carry whatever the member left in them, also after an error.
  for (std::size_t k = 0; k < params.size() && k < args.size(); ++k)
    if (params[k].inout) args[k] = std::move(values[k]);
  // Handed over on success alone; after an error the result keeps the empty value set at the
  // start.
  if (status == 0 && result) *result = std::move(out);
  return status;
}

// Clears the result itself, because an unknown name returns before Invoke gets the chance to do
// so.
std::int32_t InvokeByName(Control& control, std::string_view name, MemberKind kind, std::vector<Variant>& args,
                          Variant* result) {
  if (result) *result = Variant{};
  const MemberInfo* m = FindMember(name, kind);
  if (!m) return kErrNoSuchMember;
  return Invoke(control, *m, args, result);
}

std::int32_t InvokeByDispid(Control& control, std::int32_t dispid, MemberKind kind, std::vector<Variant>& args,
                            Variant* result) {
  if (result) *result = Variant{};
  const MemberInfo* m = FindMember(dispid, kind);
  if (!m) return kErrNoSuchMember;
  return Invoke(control, *m, args, result);
}

// Describes the events a host can receive: number, name and parameters in the order they are
// passed. The list is built once and not changed afterwards.
const std::vector<EventInfo>& EventTable() {
  static const std::vector<EventInfo> events = {
      {1, "ItemClick", {{"ItemIndex", T::kI4}, {"IsSelected", T::kBool}}},
      {2, "ItemCheck", {{"ItemIndex", T::kI4}, {"IsChecked", T::kBool}}},
      {3, "ColumnClick", {{"ColumnIndex", T::kI4}}},
      {4, "ColumnArrange", {{"ColumnIndex", T::kI4}, {"newWidth", T::kI4}}},
      {5, "ColumnResizing", {{"ColumnIndex", T::kI4}, {"newWidth", T::kI4}}},
      {6, "StartHorizScroll", {}},
      {7, "EndHorizScroll", {}},
      {8, "StartVertScroll", {}},
      {9, "EndVertScroll", {}},
      {10, "KeyDown", {{"KeyCode", T::kI2}, {"Shift", T::kI2}}},
      {11, "KeyPress", {{"KeyAscii", T::kI2}}},
      {12, "KeyUp", {{"KeyCode", T::kI2}, {"Shift", T::kI2}}},
      {13, "DblClick", {}},
      {14, "MouseDown", {{"Button", T::kI2}, {"Shift", T::kI2}, {"x", T::kR4}, {"y", T::kR4}}},
      {15, "MouseUp", {{"Button", T::kI2}, {"Shift", T::kI2}, {"x", T::kR4}, {"y", T::kR4}}},
      {16, "MouseMove", {{"Button", T::kI2}, {"Shift", T::kI2}, {"x", T::kR4}, {"y", T::kR4}}},
      {17, "Resize", {}},
      {18, "Terminate", {}},
  };
  return events;
}

// The numbers go on from the 18 of EventTable. Parameter order has to match the arrays given to
// Raise: RaiseRowsCounted sends the row count and then the done flag, and TellFileChanged sends
// the row count alone.
const std::vector<EventInfo>& ExtensionEventTable() {
  static const std::vector<EventInfo> events = {
      {19, "ItemFocus", {{"ItemIndex", T::kI4}}},
      {20, "RowsCounted", {{"Count", T::kI4}, {"Done", T::kBool}}},
      {21, "FileChanged", {{"Count", T::kI4}}},
  };
  return events;
}

}  // namespace gm
