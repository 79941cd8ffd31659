// Calling members through the dispatch interface: statuses, coercion of
// arguments, defaults of omitted arguments, in/out arguments, Boolean
// results, AutoRefresh, and the control's life across a call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/dispatch.h"
#include "control/control.h"
#include "control/recording_host.h"
#include "text/text_engine.h"

namespace gm {
namespace {

using V = Variant;
using K = MemberKind;

V Arr(std::initializer_list<std::u16string> items) { return V::Array(model::StringArray(items)); }
V Null() {
  V v;
  v.type = V::Type::kNull;
  return v;
}
V Missing() { return V::MissingArg(); }

class Invoke : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetFixedMetrics(true);
    c = Control::Create(host);
  }

  std::int32_t Call(const char* name, K kind, std::vector<V> args, V* result = nullptr) {
    V ignored;
    return InvokeByName(*c, name, kind, args, result ? result : &ignored);
  }
  std::int32_t Call(const char* name, std::vector<V> args, V* result = nullptr) {
    return Call(name, K::kMethod, std::move(args), result);
  }

  test::RecordingHost host;
  std::shared_ptr<Control> c;
};

TEST_F(Invoke, StatusOfBadCalls) {
  model::StringArray row{u"row"};
  c->Model().InsertItem(row);
  struct Case {
    const char* name;
    K kind;
    std::vector<V> args;
    std::int32_t status;
  };
  const Case cases[] = {
      // Unknown names and kinds.
      {"Nonsense", K::kMethod, {}, 438},
      {"ItemCount", K::kPut, {V::I4(1)}, 438},
      {"CLEAR", K::kGet, {}, 438},
      {"BackColor", K::kPutRef, {V::I4(1)}, 438},
      // Wrong number of arguments.
      {"ItemCount", K::kGet, {V::I4(1)}, 450},
      {"CLEAR", K::kMethod, {V::Boolean(false), V::Boolean(false)}, 450},
      {"RemoveItem", K::kMethod, {}, 450},
      {"RemoveItem", K::kMethod, {Missing()}, 450},
      {"GetItemCol", K::kMethod, {V::I4(0), V::I4(0)}, 450},
      {"SetItemSelected", K::kMethod, {V::I4(0), Missing(), V::Boolean(false)}, 450},
      {"ColumnCount", K::kPut, {}, 450},
      // Types that do not convert.
      {"RemoveItem", K::kMethod, {Arr({u"1"})}, 13},
      {"RemoveItem", K::kMethod, {V::Str(u"abc")}, 13},
      {"RemoveItem", K::kMethod, {V::Str(u"")}, 13},
      {"RemoveItem", K::kMethod, {V::Str(u"0x1F")}, 13},
      {"RemoveItem", K::kMethod, {V::Str(u"1 2")}, 13},
      {"RemoveItem", K::kMethod, {Null()}, 13},
      {"RemoveItem", K::kMethod, {V::FontRef(platform::Font::CreateDefault())}, 13},
      {"InsertItem", K::kMethod, {V::Str(u"a")}, 13},
      {"InsertItem", K::kMethod, {V::I4(0)}, 13},
      {"GetColumnheaderValue", K::kMethod, {V::Str(u"zero")}, 13},
      {"SetColumnheaderValue", K::kMethod, {V::I4(0), Arr({u"x"})}, 13},
      {"font", K::kPutRef, {V::I4(1)}, 13},
      {"font", K::kPutRef, {V::Str(u"DejaVu Sans")}, 13},
      // Values outside the parameter's range.
      {"RemoveItem", K::kMethod, {V::R8(2147483648.0)}, 6},
      {"RemoveItem", K::kMethod, {V::Str(u"-2147483649")}, 6},
      {"RemoveItem", K::kMethod, {V::R8(1e300)}, 6},
      {"CLEAR", K::kMethod, {V::I4(40000)}, 6},
      {"CLEAR", K::kMethod, {V::R8(-32768.6)}, 6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " #" + std::to_string(&k - cases));
    std::vector<V> args = k.args;
    V result = V::I4(123);
    EXPECT_EQ(InvokeByName(*c, k.name, k.kind, args, &result), k.status);
    EXPECT_EQ(result.type, V::Type::kEmpty);
  }
  // None of them reached a member.
  EXPECT_EQ(c->Model().ItemCount(), 1);
  EXPECT_EQ(c->PaintCount(), 0);
  EXPECT_TRUE(host.log.empty());
}

TEST_F(Invoke, ByDispidFindsTheSameMembers) {
  std::vector<V> args;
  V r;
  EXPECT_EQ(InvokeByDispid(*c, 0x68030000, K::kGet, args, &r), 0);  // ItemCount
  EXPECT_EQ(r.type, V::Type::kI4);
  EXPECT_EQ(r.i, 0);
  EXPECT_EQ(InvokeByDispid(*c, 0x68030000, K::kMethod, args, &r), 438);
  EXPECT_EQ(InvokeByDispid(*c, 0x7fff, K::kMethod, args, &r), 438);
  std::vector<V> two{V::I4(2)};
  EXPECT_EQ(InvokeByDispid(*c, 0x6803000c, K::kPut, two, &r), 0);  // ColumnCount let
  EXPECT_EQ(c->Model().ColumnCount(), 2);
}

// The looks' run-time properties on the second interface: Scale a float,
// RightToLeft a Boolean, by DISPID and by name.
TEST_F(Invoke, ScaleAndRightToLeftOnTheSecondInterface) {
  std::vector<V> none;
  V r;
  ASSERT_EQ(InvokeByDispid(*c, 0x60040020, K::kGet, none, &r), 0);
  EXPECT_EQ(r.type, V::Type::kR4);
  EXPECT_EQ(r.d, 1.0);
  std::vector<V> two{V::Str(u"2")};  // text converts as a host converts it
  EXPECT_EQ(InvokeByDispid(*c, 0x60040020, K::kPut, two, &r), 0);
  EXPECT_EQ(c->Scale(), 2.0f);
  std::vector<V> bad{V::R4(4.5f)};
  EXPECT_EQ(InvokeByName(*c, "scale", K::kPut, bad, &r), 380);
  EXPECT_EQ(c->Scale(), 2.0f);
  std::vector<V> text{V::Str(u"big")};
  EXPECT_EQ(InvokeByName(*c, "Scale", K::kPut, text, &r), 13);

  ASSERT_EQ(InvokeByDispid(*c, 0x60040021, K::kGet, none, &r), 0);
  EXPECT_EQ(r.type, V::Type::kBool);
  EXPECT_EQ(r.i, 0);
  std::vector<V> on{V::Boolean(true)};
  EXPECT_EQ(InvokeByName(*c, "RightToLeft", K::kPut, on, &r), 0);
  ASSERT_EQ(InvokeByDispid(*c, 0x60040021, K::kGet, none, &r), 0);
  EXPECT_EQ(r.i, -1);
  EXPECT_EQ(InvokeByDispid(*c, 0x60040021, K::kMethod, none, &r), 438);  // a property only
}

TEST_F(Invoke, IntegerArgumentsConvertLikeAnAutomationHost) {
  // SetColumnheaderWidth stores a width of 0 or more as given, so the
  // converted value can be read back.
  struct Case {
    V arg;
    std::int64_t width;
  };
  const Case cases[] = {
      {V::I2(9), 9},          {V::I4(70000 % 2048), 70000 % 2048},
      {V::R8(2.5), 2},        {V::R8(3.5), 4},
      {V::R8(10.49), 10},     {V::R4(6.5f), 6},
      {V::R8(7.5000001), 8},  {V::Str(u"12"), 12},
      {V::Str(u" 3 "), 3},    {V::Str(u"+7"), 7},
      {V::Str(u"4.5"), 4},    {V::Str(u"1e2"), 100},
      {V::Str(u"&H1F"), 31},  {V::Str(u"&h1f"), 31},
      {V::Str(u"&O17"), 15},  {V{}, 0},
      {V::Boolean(false), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(&k - cases);
    V r;
    ASSERT_EQ(Call("SetColumnheaderWidth", {V::I4(0), k.arg}, &r), 0);
    EXPECT_EQ(c->Model().GetColumnheaderWidth(0), k.width);
  }
  // Booleans are -1 / 0 as numbers: True as a row index is row -1, no row.
  V r;
  ASSERT_EQ(Call("GetColumnheaderWidth", {V::Boolean(true)}, &r), 0);
  EXPECT_EQ(r.i, c->Model().GetColumnheaderWidth(-1));
  ASSERT_EQ(Call("GetColumnheaderWidth", {V::Str(u"&HFFFFFFFF")}, &r), 0);  // eight digits: -1
  EXPECT_EQ(r.i, c->Model().GetColumnheaderWidth(-1));
}

TEST_F(Invoke, StringArgumentsFromNumbersAreTheirText) {
  struct Case {
    V arg;
    std::u16string text;
  };
  const Case cases[] = {
      {V::I4(42), u"42"},    {V::I2(-7), u"-7"},       {V::R8(2.5), u"2.5"},  {V::R8(1.0 / 3), u"0.333333333333333"},
      {V::R4(0.1f), u"0.1"}, {V::Boolean(true), u"True"}, {V{}, u""},            {V::Str(u"as is"), u"as is"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(&k - cases);
    ASSERT_EQ(Call("SetColumnheaderValue", {V::I4(0), k.arg}), 0);
    EXPECT_EQ(c->Model().GetColumnheaderValue(0), k.text);
  }
}

TEST_F(Invoke, OmittedOptionalArgumentsTakeTheirDefaults) {
  // InsertItem: RowID -1 appends, AutoRefresh False, CheckVal 0.
  ASSERT_EQ(Call("InsertItem", {Arr({u"a"})}), 0);
  ASSERT_EQ(Call("InsertItem", {Arr({u"b"}), Missing(), Null(), Missing()}), 0);
  ASSERT_EQ(Call("InsertItem", {Arr({u"c"}), Null()}), 0);
  EXPECT_EQ(c->Model().ItemCount(), 3);
  EXPECT_EQ(c->PaintCount(), 0);
  for (int row = 0; row < 3; ++row) {
    std::u16string text;
    ASSERT_EQ(c->Model().GetItemCol(row, 0, text), model::kTrue);
    EXPECT_EQ(text, std::u16string(1, static_cast<char16_t>(u'a' + row)));
    EXPECT_EQ(c->Model().GetItemCheckbox(row), model::kFalse);
  }

  // FindString: FullCompact True; CompMeth has no declared default, so an
  // omitted one is 0, binary comparison.
  V r;
  ASSERT_EQ(Call("FindString", {V::I4(0), V::I4(0), V::Str(u"B")}, &r), 0);
  EXPECT_EQ(r.i, -1);
  ASSERT_EQ(Call("FindString", {V::I4(0), V::I4(0), V::Str(u"B"), Missing(), V::I4(1)}, &r), 0);
  EXPECT_EQ(r.i, 1);
  ASSERT_EQ(Call("FindString", {V::I4(0), V::I4(0), V::Str(u"b"), Null(), Null()}, &r), 0);
  EXPECT_EQ(r.i, 1);

  // SetColumnheaderWidth: an omitted width is -1, the automatic width, same as passing -1.
  ASSERT_EQ(Call("SetColumnheaderWidth", {V::I4(0), V::I4(-1)}), 0);
  const std::int32_t automatic = c->Model().GetColumnheaderWidth(0);
  ASSERT_EQ(Call("SetColumnheaderWidth", {V::I4(0), V::I4(5)}), 0);
  ASSERT_EQ(Call("SetColumnheaderWidth", {V::I4(0)}), 0);
  EXPECT_EQ(c->Model().GetColumnheaderWidth(0), automatic);
  EXPECT_EQ(c->PaintCount(), 0);
}

TEST_F(Invoke, InOutArgumentsAreWrittenBack) {
  c->Model().ColumnCount(3);
  std::vector<V> args{Arr({u"a", u"b"})};
  V r;
  ASSERT_EQ(InvokeByName(*c, "InsertItem", K::kMethod, args, &r), 0);
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0].type, V::Type::kStringArray);

  // GetItem re-creates Cols with one element per column.
  std::vector<V> get{V::I4(0), Arr({u"old"})};
  ASSERT_EQ(InvokeByName(*c, "GetItem", K::kMethod, get, &r), 0);
  EXPECT_EQ(r.i, -1);
  ASSERT_EQ(get[1].type, V::Type::kStringArray);
  EXPECT_EQ(get[1].arr.Items, (std::vector<std::u16string>{u"a", u"b", u""}));

  // GetItemCol: OutStr comes back as a string, even when it went in as a number.
  std::vector<V> col{V::I4(0), V::I4(1), V::I4(5)};
  ASSERT_EQ(InvokeByName(*c, "GetItemCol", K::kMethod, col, &r), 0);
  ASSERT_EQ(col[2].type, V::Type::kString);
  EXPECT_EQ(col[2].s, u"b");
  // Inputs by value are left as they were.
  EXPECT_EQ(col[0].type, V::Type::kI4);
  EXPECT_EQ(col[1].i, 1);

  // A failed row leaves OutStr untouched, converted.
  std::vector<V> miss{V::I4(7), V::I4(1), V::I4(5)};
  ASSERT_EQ(InvokeByName(*c, "GetItemCol", K::kMethod, miss, &r), 0);
  EXPECT_EQ(r.i, 0);
  EXPECT_EQ(miss[2].type, V::Type::kString);
  EXPECT_EQ(miss[2].s, u"5");
}

TEST_F(Invoke, BooleanResultsAreMinusOneForTrue) {
  c->Model().ColumnCount(2);
  struct Case {
    const char* name;
    std::vector<V> args;
  };
  const Case cases[] = {
      {"InsertItem", {Arr({u"a", u"b"})}},
      {"InsertItem", {Arr({u"c", u"d"}), V::I4(0), V::Boolean(false), V::I4(2)}},
      {"EditItemCol", {V::I4(0), V::I4(1), V::Str(u"x")}},
      {"EditItem", {V::I4(1), Arr({u"p", u"q"})}},
      {"GetItemCol", {V::I4(0), V::I4(1), V::Str(u"")}},
      {"GetItem", {V::I4(0), Arr({})}},
      {"SetItemCheckbox", {V::I4(1), V::I4(-1)}},
      {"GetItemCheckbox", {V::I4(1)}},
      {"SetItemSelected", {V::I4(0), V::Boolean(true)}},
      {"GetItemSelected", {V::I4(0)}},
      {"SetColumnheaderValue", {V::I4(1), V::Str(u"H")}},
      {"SetColumnheaderWidth", {V::I4(1), V::I4(40)}},
      {"SetColumnPassword", {V::I4(1), V::I4(-1)}},
      {"GetColumnPassword", {V::I4(1)}},
      {"RemoveCol", {V::I4(1)}},
      {"RemoveItem", {V::I4(0)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    V r;
    ASSERT_EQ(Call(k.name, k.args, &r), 0);
    EXPECT_EQ(r.type, V::Type::kBool);
    EXPECT_EQ(r.i, -1);
  }
  V r;
  ASSERT_EQ(Call("GetItemSelected", {V::I4(99)}, &r), 0);
  EXPECT_EQ(r.type, V::Type::kBool);
  EXPECT_EQ(r.i, 0);
}

TEST_F(Invoke, OnlyAutoRefreshMinusOneRepaints) {
  struct Value {
    V v;
    bool repaints;
  };
  const Value values[] = {
      {V::I4(-1), true},        {V::Boolean(true), true},    {V::I2(-1), true},        {V::R8(-1.0), true},
      {V::Str(u"-1"), true},    {V::Str(u"True"), true},  {V::I4(1), false},        {V::I2(1), false},
      {V::R8(1.0), false},      {V::Str(u"1"), false},    {V::I4(2), false},        {V::I4(-2), false},
      {V::Boolean(false), false},  {Missing(), false},       {Null(), false},          {V::R8(-0.4), false},
  };
  // Members whose last argument is AutoRefresh; each call is valid whatever the value.
  struct Member {
    const char* name;
    std::vector<V> before;
  };
  const Member members[] = {
      {"InsertItem", {Arr({u"x"}), V::I4(-1)}},
      {"SetColumnheaderValue", {V::I4(0), V::Str(u"h")}},
      {"SetDefWidthAllCol", {}},
      {"SortByCol", {V::I4(0), V::Boolean(true)}},
      {"SetAllItemSelectCheckbox", {V::I4(3), V::I4(3)}},
      {"CLEAR", {}},
  };
  for (const Member& m : members) {
    for (const Value& v : values) {
      SCOPED_TRACE(std::string(m.name) + " value #" + std::to_string(&v - values));
      std::vector<V> args = m.before;
      args.push_back(v.v);
      const auto paints = c->PaintCount();
      ASSERT_EQ(Call(m.name, args), 0);
      EXPECT_EQ(c->PaintCount() - paints, v.repaints ? 1 : 0);
    }
  }
}

// A host that lets go of the control inside a notification of a running
// member: the member runs to its end, then the control goes, once.
TEST_F(Invoke, HostReleasingTheControlInsideAMember) {
  model::StringArray row{u"a"};
  c->Model().InsertItem(row);
  std::weak_ptr<Control> watch = c;
  host.on_property_changed = [&](std::u16string_view) {
    c.reset();  // the host's last reference
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(host.Count(EventId::kTerminate), 0);
  };
  Control& control = *watch.lock();
  std::vector<V> args{V::I4(3)};
  V r;
  EXPECT_EQ(InvokeByName(control, "ColumnCount", K::kPut, args, &r), 0);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(host.Count(EventId::kTerminate), 1);
  // The notification came between the two repaints of the let; Terminate after all of it.
  ASSERT_GE(host.log.size(), 2u);
  EXPECT_EQ(host.log[host.log.size() - 2], "propertychanged ColumnCount");
  EXPECT_EQ(host.log.back(), "event Terminate");
}

}  // namespace
}  // namespace gm
