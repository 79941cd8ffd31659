// The member table and the event table against the published interface,
// written out here as text rows so that the expectation does not share a
// data structure with the implementation.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "control/dispatch.h"
#include "control/host.h"

namespace gm {
namespace {

// Slot order. Columns: name | kind | DISPID | parameters | result.
// A parameter: NAME TYPE, then "(in/out)", "= DEFAULT" or "(optional)".
const char* const kMembers[] = {
    "CLEAR | method | 0x6003001c | AutoRefresh bool16 = False | -",
    "SortByCol | method | 0x6003001e | ColID int32, IsIncrement bool16 = True, AutoRefresh bool16 = False | -",
    "RemoveCol | method | 0x60030020 | ColID int32, AutoRefresh bool16 = False | bool16",
    "EditItemCol | method | 0x60030021 | RowID int32, ColID int32, Str_data string (in/out), AutoRefresh bool16 = False | bool16",
    "EditItem | method | 0x60030022 | RowID int32, Cols string array (in/out), AutoRefresh bool16 = False | bool16",
    "GetItemCol | method | 0x60030023 | RowID int32, ColID int32, OutStr string (in/out) | bool16",
    "GetItem | method | 0x60030024 | RowID int32, Cols string array (in/out) | bool16",
    "FindString | method | 0x60030026 | FromRowID int32, ColID int32, FindStr string, FullCompact bool16 = True, CompMeth compare method (optional) | int32",
    "InsertItem | method | 0x60030027 | Cols string array (in/out), RowID int32 = -1, AutoRefresh bool16 = False, CheckVal int32 = 0 | bool16",
    "SetDefaultColsMaxWidth | method | 0x60030028 | | -",
    "RemoveItem | method | 0x60030029 | RowID int32, AutoRefresh bool16 = False | bool16",
    "TrackVisible | method | 0x6003002d | RowID int32, AutoRefresh bool16 = False | bool16",
    "GetItemCheckbox | method | 0x6003002e | RowID int32 | bool16",
    "SetItemCheckbox | method | 0x6003002f | RowID int32, IsCheck bool16, AutoRefresh bool16 = False | bool16",
    "SetAllItemSelectCheckbox | method | 0x60030030 | SelectState int32 = 3, CheckState int32 = 3, AutoRefresh bool16 = False | -",
    "GetFirstSelectedItemID | method | 0x60030031 | | int32",
    "GetItemSelected | method | 0x60030032 | RowID int32 | bool16",
    "SetItemSelected | method | 0x60030033 | RowID int32, IsCheck bool16, AutoRefresh bool16 = False | bool16",
    "Scroll_Horiz | method | 0x60030034 | IsIncrement bool16, IsLarge bool16 = False, AutoRefresh bool16 = False | -",
    "Scroll_Vert | method | 0x60030035 | IsIncrement bool16, IsLarge bool16 = False, AutoRefresh bool16 = False | -",
    "TextWidthU | method | 0x60030038 | hDC int32, sString string, SingleLine bool16 = False | int32",
    "TextHeightU | method | 0x60030039 | hDC int32, sString string, SingleLine bool16 = False | int32",
    "version | get | 0x68030018 | | string",
    "Major | get | 0x68030017 | | int16",
    "Minor | get | 0x68030016 | | int16",
    "Revision | get | 0x68030015 | | int16",
    "Creator | get | 0x68030014 | | string",
    "Email | get | 0x68030013 | | string",
    "WebPage | get | 0x68030012 | | string",
    "HeaderBckColor | get | 0x68030011 | | colour",
    "HeaderBckColor | put | 0x68030011 | value colour | -",
    "BorderColor | get | 0x68030010 | | colour",
    "BorderColor | put | 0x68030010 | value colour | -",
    "FontColor | get | 0x6803000f | | colour",
    "FontColor | put | 0x6803000f | value colour | -",
    "BackColor | get | 0x6803000e | | colour",
    "BackColor | put | 0x6803000e | value colour | -",
    "Multiselect | get | 0x6803000d | | bool16",
    "Multiselect | put | 0x6803000d | value bool16 | -",
    "ColumnCount | get | 0x6803000c | | int32",
    "ColumnCount | put | 0x6803000c | value int32 | -",
    "Hwnd | get | 0x6803000b | | int32",
    "hDC | get | 0x6803000a | | int32",
    "OrigWndproc | get | 0x68030009 | | int32",
    "HSCROLL_VALUE | get | 0x68030008 | | int32",
    "HSCROLL_MAX | get | 0x68030007 | | int32",
    "VSCROLL_VALUE | get | 0x68030006 | | int32",
    "VSCROLL_MAX | get | 0x68030005 | | int32",
    "Refresh | method | 0x6003003e | | -",
    "SetColumnheaderValue | method | 0x6003003f | ColumnIndex int32, ColumnValue string, AutoRefresh bool16 = False | bool16",
    "GetColumnheaderValue | method | 0x60030040 | ColumnIndex int32 | string",
    "SetDefWidthAllCol | method | 0x60030041 | AutoRefresh bool16 = False | -",
    "SetColumnheaderWidth | method | 0x60030042 | ColumnIndex int32, ColumnWidthPX int32 = -1, AutoRefresh bool16 = False | bool16",
    "GetColumnheaderWidth | method | 0x60030043 | ColumnIndex int32 | int32",
    "RefreshColumnsMaxWidth | method | 0x60030044 | | -",
    "SetColumnPassword | method | 0x60030045 | ColumnIndex int32, IsPassword bool16 = False, AutoRefresh bool16 = False | bool16",
    "GetColumnPassword | method | 0x60030046 | ColumnIndex int32 | bool16",
    "HasColumnheader | get | 0x68030004 | | bool16",
    "HasColumnheader | put | 0x68030004 | value bool16 | -",
    "HasCheckBox | get | 0x68030003 | | bool16",
    "HasCheckBox | put | 0x68030003 | value bool16 | -",
    "HasHorizBorder | get | 0x68030002 | | bool16",
    "HasHorizBorder | put | 0x68030002 | value bool16 | -",
    "font | get | 0x68030001 | | font",
    "font | putref | 0x68030001 | value font | -",
    "ItemCount | get | 0x68030000 | | int32",
    "Unhook | method | 0x6003005b | | -",
    "WheelWindowProc | method | 0x6003005c | Hwnd int32, uMsg int32, wParam int32, lParam int32, IsLarge bool16 = False, AutoRefresh bool16 = False | int32",
    "SaveCSV | method | 0x60030061 | FN string, IsUnicode bool16 = False, IsBOM bool16 = False | bool16",
    "LoadCSV | method | 0x60030062 | FN string, Buff_Size int32 = 32768, IsUnicode bool16 = False | bool16",
};

// DISPID | name | parameters
const char* const kEvents[] = {
    "1 | ItemClick | ItemIndex int32, IsSelected bool16",
    "2 | ItemCheck | ItemIndex int32, IsChecked bool16",
    "3 | ColumnClick | ColumnIndex int32",
    "4 | ColumnArrange | ColumnIndex int32, newWidth int32",
    "5 | ColumnResizing | ColumnIndex int32, newWidth int32",
    "6 | StartHorizScroll |",
    "7 | EndHorizScroll |",
    "8 | StartVertScroll |",
    "9 | EndVertScroll |",
    "10 | KeyDown | KeyCode int16, Shift int16",
    "11 | KeyPress | KeyAscii int16",
    "12 | KeyUp | KeyCode int16, Shift int16",
    "13 | DblClick |",
    "14 | MouseDown | Button int16, Shift int16, x float32, y float32",
    "15 | MouseUp | Button int16, Shift int16, x float32, y float32",
    "16 | MouseMove | Button int16, Shift int16, x float32, y float32",
    "17 | Resize |",
    "18 | Terminate |",
};

// Strips spaces only, not tabs or other white space. A field made of nothing but spaces becomes
// empty, which is how a row says that a member has no parameters.
std::string Trim(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Cuts at each separator and trims every piece. There is no quoting or escaping, so a name, type
// or default in the rows cannot contain the separator itself.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == sep) {
      out.push_back(Trim(cur));
      cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  // The last piece is added even when it is empty. So "13 | DblClick |" gives three fields, the
  // third empty, and an empty string gives one empty field rather than none.
  out.push_back(Trim(cur));
  return out;
}

// Maps the type words of the expected rows to ParamType by exact match. The caller must already
// have removed any "(in/out)", "(optional)" or default, or the word is not recognised.
ParamType TypeOf(const std::string& name) {
  if (name == "int32") return ParamType::kI4;
  if (name == "int16") return ParamType::kI2;
  if (name == "float32") return ParamType::kR4;
  if (name == "bool16") return ParamType::kBool;
  if (name == "string") return ParamType::kString;
  if (name == "string array") return ParamType::kStringArray;
  if (name == "colour") return ParamType::kColor;
  if (name == "font") return ParamType::kFont;
  if (name == "compare method") return ParamType::kCompareMethod;
  if (name == "-") return ParamType::kVoid;
  // Reports a misspelt row as a test failure and carries on with kVoid, so the remaining rows are
  // still checked.
  ADD_FAILURE() << "unknown type in the expected table: " << name;
  return ParamType::kVoid;
}

// Maps the kind column to MemberKind; whatever is not get, put or putref is taken as a method.
MemberKind KindOf(const std::string& name) {
  if (name == "get") return MemberKind::kGet;
  if (name == "put") return MemberKind::kPut;
  if (name == "putref") return MemberKind::kPutRef;
  // An EXPECT is needed here because GoogleTest's ASSERT macros return without a value and do not
  // compile in a function that returns one.
  EXPECT_EQ(name, "method");
  return MemberKind::kMethod;
}

// One parameter as read from a row. A non-empty def goes with optional set, but optional can also
// stand without a def, as for CompMeth of FindString. The type has no initial value, so
// ParseParams sets it before storing the entry.
struct ExpectedParam {
  std::string name;
  ParamType type;
  bool inout = false;
  bool optional = false;
  std::string def;  // as written; empty when there is none
};

// Reads a comma-separated parameter list. For "IsIncrement bool16 = True" the name is cut at the
// first space, then the default True is taken off, and "bool16" is left as the type. Cutting only
// at the first space lets a type have two words, as in "Cols string array (in/out)".
std::vector<ExpectedParam> ParseParams(const std::string& text) {
  std::vector<ExpectedParam> out;
  // Split returns one empty field for an empty text, which would otherwise be read as a parameter
  // with no name and an unknown type.
  if (text.empty()) return out;
  for (std::string p : Split(text, ',')) {
    ExpectedParam e;
    e.name = p.substr(0, p.find(' '));
    std::string rest = Trim(p.substr(e.name.size()));
    // The three forms exclude each other: a parameter is in/out, optional without a default,
    // optional with one, or plain. The first that matches wins, so a row that combined two would
    // lose the second.
    if (auto k = rest.find("(in/out)"); k != std::string::npos) {
      e.inout = true;
      rest = Trim(rest.substr(0, k));
    } else if (auto k2 = rest.find("(optional)"); k2 != std::string::npos) {
      e.optional = true;
      rest = Trim(rest.substr(0, k2));
    } else if (auto k3 = rest.find(" = "); k3 != std::string::npos) {
      e.optional = true;
      // Skips the three characters of " = ". In "int32 = -1" the match is at 5, so the default
      // starts at 8 and reads "-1".
      e.def = Trim(rest.substr(k3 + 3));
      rest = Trim(rest.substr(0, k3));
    }
    // By now only the type words are left in rest, which the exact comparison in TypeOf depends
    // on.
    e.type = TypeOf(rest);
    out.push_back(e);
  }
  return out;
}

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF, and plain char may be signed.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Walks both tables in step, so order matters as well as content: a member that is moved, added or
// dropped in one table needs the same change in the other.
TEST(MemberTable, MatchesThePublishedInterface) {
  const auto& table = MemberTable();
  // Fatal, because the loop indexes the table by the row count of kMembers.
  ASSERT_EQ(table.size(), std::size(kMembers));
  for (std::size_t k = 0; k < std::size(kMembers); ++k) {
    SCOPED_TRACE(kMembers[k]);
    const auto cols = Split(kMembers[k], '|');
    // Guards the reads up to cols[4]. A row keeps its five fields even without parameters, since
    // the space between two bars still counts as a field.
    ASSERT_EQ(cols.size(), 5u);
    // A reference and not a copy, because its address is compared with what the lookups return.
    const MemberInfo& m = table[k];
    // Slots count from 1 in row order, so CLEAR in row 0 has slot 1.
    EXPECT_EQ(m.slot, static_cast<int>(k) + 1);
    EXPECT_STREQ(m.name, cols[0].c_str());
    EXPECT_EQ(m.kind, KindOf(cols[1]));
    // Base 16 lets stoul accept the 0x prefix.
    EXPECT_EQ(m.dispid, static_cast<std::int32_t>(std::stoul(cols[2], nullptr, 16)));
    EXPECT_EQ(m.result, TypeOf(cols[4]));

    const auto params = ParseParams(cols[3]);
    // Fatal, so that m.params[j] below stays in range.
    ASSERT_EQ(m.params.size(), params.size());
    for (std::size_t j = 0; j < params.size(); ++j) {
      const ExpectedParam& e = params[j];
      const ParamInfo& p = m.params[j];
      SCOPED_TRACE(e.name);
      EXPECT_STREQ(p.name, e.name.c_str());
      EXPECT_EQ(p.type, e.type);
      EXPECT_EQ(p.inout, e.inout);
      EXPECT_EQ(p.optional, e.optional);
      // Without a written default the entry must hold kMissing, whether the parameter is required,
      // in/out or optional like CompMeth.
      if (e.def.empty()) {
        EXPECT_EQ(p.def.type, Variant::Type::kMissing);
      } else if (e.type == ParamType::kBool) {
        EXPECT_EQ(p.def.type, Variant::Type::kBool);
        // True is held as -1 and not 1, so a default of 1 in the table would fail even though it
        // also tests as true.
        EXPECT_EQ(p.def.i, e.def == "True" ? -1 : 0);
        // The line above reads every word but "True" as 0, so this catches a misspelt default in
        // the row.
        EXPECT_TRUE(e.def == "True" || e.def == "False");
      } else {
        EXPECT_EQ(p.def.type, Variant::Type::kI4);
        EXPECT_EQ(p.def.i, std::stoll(e.def));
      }
    }

    // Found by name in any case, and by DISPID, for its kind.
    EXPECT_EQ(FindMember(m.name, m.kind), &m);
    // Pointers are compared, so the lookup must hand out the table's own entry and not a copy. It
    // also means that no two entries may share both name and kind, since the later one would never
    // be found.
    EXPECT_EQ(FindMember(Upper(m.name), m.kind), &m);
    EXPECT_EQ(FindMember(m.dispid, m.kind), &m);
  }
}

// A name alone is not enough to find a member; the kind asked for has to exist too.
TEST(MemberTable, LookupRespectsTheKind) {
  struct Case {
    const char* name;
    MemberKind kind;
    bool found;
  };
  // Besides wrong kinds, these hold the limits of the match: case is ignored, but "CLEAR " with a
  // trailing space and the empty name find nothing. The font property has get and putref and no
  // put, while BackColor has put and no putref.
  const Case cases[] = {
      {"ItemCount", MemberKind::kGet, true},    {"ItemCount", MemberKind::kPut, false},
      {"itemcount", MemberKind::kMethod, false}, {"CLEAR", MemberKind::kGet, false},
      {"clear", MemberKind::kMethod, true},      {"BackColor", MemberKind::kPut, true},
      {"BackColor", MemberKind::kPutRef, false}, {"font", MemberKind::kPut, false},
      {"FONT", MemberKind::kPutRef, true},       {"Nonsense", MemberKind::kMethod, false},
      {"", MemberKind::kMethod, false},          {"CLEAR ", MemberKind::kMethod, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MemberInfo* m = FindMember(c.name, c.kind);
    EXPECT_EQ(m != nullptr, c.found);
    // Rows that expect no member give a null pointer here, and the EXPECT above does not stop the
    // loop.
    if (m) {
      EXPECT_EQ(m->kind, c.kind);
    }
  }
  // Property get and put share a DISPID and differ by kind.
  const MemberInfo* get = FindMember(0x6803000e, MemberKind::kGet);
  const MemberInfo* put = FindMember(0x6803000e, MemberKind::kPut);
  // Fatal, because both pointers are dereferenced below.
  ASSERT_TRUE(get && put);
  EXPECT_NE(get, put);
  // The pair sits side by side in the table, get first: BackColor has slots 36 and 37.
  EXPECT_EQ(get->slot + 1, put->slot);
  EXPECT_EQ(FindMember(0x6803000e, MemberKind::kMethod), nullptr);
  // This DISPID is in no row, so the lookup must return null and not some nearest entry.
  EXPECT_EQ(FindMember(0x12345, MemberKind::kMethod), nullptr);
}

// Checks the events row by row, in order, like the members. Only the name and type of a parameter
// are compared, as the event rows use no in/out marks or defaults.
TEST(EventTable, MatchesThePublishedInterface) {
  const auto& table = EventTable();
  ASSERT_EQ(table.size(), std::size(kEvents));
  for (std::size_t k = 0; k < std::size(kEvents); ++k) {
    SCOPED_TRACE(kEvents[k]);
    // Every row has two bars, so Split gives three fields and cols[2] exists even for an event
    // without parameters, such as "17 | Resize |".
    const auto cols = Split(kEvents[k], '|');
    const EventInfo& e = table[k];
    EXPECT_EQ(e.dispid, std::stoi(cols[0]));
    EXPECT_STREQ(e.name, cols[1].c_str());
    // The DISPID is cast straight to EventId, so the enumerators must have the same values as the
    // DISPIDs: 4 has to be the one named ColumnArrange.
    EXPECT_STREQ(EventName(static_cast<EventId>(e.dispid)), cols[1].c_str());
    const auto params = ParseParams(cols[2]);
    // Fatal for the same reason as with the members: the loop indexes e.params by the expected
    // count.
    ASSERT_EQ(e.params.size(), params.size());
    for (std::size_t j = 0; j < params.size(); ++j) {
      EXPECT_STREQ(e.params[j].first, params[j].name.c_str());
      EXPECT_EQ(e.params[j].second, params[j].type);
    }
  }
}

}  // namespace
}  // namespace gm
