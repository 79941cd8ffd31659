// The interaction of a whole control, driven through PicMain's events and
// the virtual clock: multi-selection presses (whose switch has no setter
// here yet, so the state is set directly), hosts that release the control
// from inside its events, and the window-message members.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/recording_host.h"
#include "platform/gdi.h"
#include "text/text_engine.h"

namespace gm {
namespace {

// The events of the host's record from `from` on, as "Name arg arg".
std::vector<std::string> Since(const test::RecordingHost& host, std::size_t from) {
  std::vector<std::string> out;
  for (std::size_t k = from; k < host.events.size(); ++k) {
    std::string s = EventName(host.events[k].id);
    for (const Variant& v : host.events[k].args) {
      const std::int64_t n = v.type == Variant::Type::kR4 ? static_cast<std::int64_t>(v.d) : v.i;
      s.push_back(' ');
      s.append(std::to_string(n));
    }
    out.push_back(std::move(s));
  }
  return out;
}
using Lines = std::vector<std::string>;

// 300 x 200, two columns of 100, five rows: row i spans y 19 + 19 i ..
// 37 + 19 i, its check box x 2..14 from 2 pixels below its top.
class Interaction : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetFixedMetrics(true);
    c = Control::Create(host);
    c->Model().ColumnCount(2);
    c->Model().SetColumnheaderWidth(0, 100);
    c->Model().SetColumnheaderWidth(1, 100);
    for (const char16_t* name : {u"r0", u"r1", u"r2", u"r3", u"r4"}) {
      model::StringArray cols{name, u"x"};
      c->Model().InsertItem(cols);
    }
    c->SetExtent(300, 200);
  }
  static float RowY(int i) { return static_cast<float>(19 + 19 * i + 5); }
  Lines Click(float x, float y) {
    const std::size_t from = host.events.size();
    c->PicMain.FireMouseDown(1, 0, x, y);
    c->PicMain.FireMouseUp(1, 0, x, y);
    Lines all = Since(host, from), rows;
    for (const std::string& s : all)
      if (s.rfind("Item", 0) == 0) rows.push_back(s);
    return rows;
  }
  test::RecordingHost host;
  std::shared_ptr<Control> c;
};

TEST_F(Interaction, MultiSelectionTogglesRowsAndRemembersTheLowestNewlySelected) {
  c->Model().mMultiselect = model::kTrue;
  EXPECT_EQ(Click(50, RowY(1)), (Lines{"ItemClick 1 -1"}));
  EXPECT_EQ(Click(50, RowY(3)), (Lines{"ItemClick 3 -1"}));
  EXPECT_EQ(c->Model().mSelectedIndex, 1);  // 3 is not below the remembered row
  EXPECT_EQ(Click(50, RowY(0)), (Lines{"ItemClick 0 -1"}));
  EXPECT_EQ(c->Model().mSelectedIndex, 0);
  // Deselecting the remembered row forgets it, though 1 and 3 stay selected.
  EXPECT_EQ(Click(50, RowY(0)), (Lines{"ItemClick 0 0"}));
  EXPECT_EQ(c->Model().mSelectedIndex, -1);
  EXPECT_EQ(c->Model().mSelectedNode, model::kNone);
  EXPECT_EQ(c->Model().GetFirstSelectedItemID(), 1);
  // Deselecting a row that is not the remembered one keeps what is remembered.
  EXPECT_EQ(Click(50, RowY(3)), (Lines{"ItemClick 3 0"}));
  EXPECT_EQ(c->Model().GetItemSelected(1), model::kTrue);
  // The box only checks in this mode.
  EXPECT_EQ(Click(5, RowY(2)), (Lines{"ItemCheck 2 -1"}));
  EXPECT_EQ(c->Model().GetItemSelected(2), model::kFalse);
  EXPECT_EQ(c->Model().GetItemCheckbox(2), model::kTrue);
  // Below the rows nothing is cleared in this mode.
  EXPECT_EQ(Click(50, 190), Lines{});
  EXPECT_EQ(c->Model().GetItemSelected(1), model::kTrue);
}

TEST_F(Interaction, DoubleClickInMultiSelectionEndsInTheFirstState) {
  c->Model().mMultiselect = model::kTrue;
  const std::size_t from = host.events.size();
  auto dbl = [&](float x, float y) {
    c->PicMain.FireMouseDown(1, 0, x, y);
    c->PicMain.FireMouseUp(1, 0, x, y);
    c->PicMain.FireDblClick();
    c->PicMain.FireMouseUp(1, 0, x, y);
  };
  dbl(50, RowY(2));
  EXPECT_EQ(c->Model().GetItemSelected(2), model::kFalse);
  dbl(5, RowY(4));
  EXPECT_EQ(c->Model().GetItemCheckbox(4), model::kFalse);
  EXPECT_EQ(Since(host, from),
            (Lines{"MouseDown 1 0 50 62", "ItemClick 2 -1", "MouseUp 1 0 50 62", "MouseDown 1 0 50 62",
                   "ItemClick 2 0", "DblClick", "MouseUp 1 0 50 62", "MouseDown 1 0 5 100", "ItemCheck 4 -1",
                   "MouseUp 1 0 5 100", "MouseDown 1 0 5 100", "ItemCheck 4 0", "DblClick", "MouseUp 1 0 5 100"}));
}

// Without the header the rows start at y 0 and a press there is a plain
// press, border or not; without check boxes the box's square only selects.
TEST_F(Interaction, WithoutHeaderOrCheckBoxesEveryPressIsOnARow) {
  c->Model().mHasColumnheader = model::kFalse;
  c->Model().Refresh();
  EXPECT_EQ(Click(50, 5), (Lines{"ItemClick 0 -1"}));
  c->PicMain.FireMouseDown(1, 0, 99, 5);  // column 0's border
  EXPECT_EQ(c->Model().mMouseAction, 1);
  EXPECT_EQ(c->Model().mResizeColumn, -1);
  EXPECT_FALSE(c->TimerMouse->Enabled());
  c->PicMain.FireMouseUp(1, 0, 99, 5);
  c->PicMain.FireMouseMove(0, 0, 99, 5);
  EXPECT_EQ(c->PicMain.MousePointer(), 0);
  // Row 1 now spans y 19..37; its box x 2..14, y 21..33.
  EXPECT_EQ(Click(5, 25), (Lines{"ItemClick 1 -1", "ItemCheck 1 -1"}));

  c->Model().mHasColumnheader = model::kTrue;
  c->Model().mHasCheckBox = model::kFalse;
  c->Model().Refresh();
  EXPECT_EQ(Click(5, RowY(2)), (Lines{"ItemClick 2 -1"}));
  EXPECT_EQ(c->Model().GetItemCheckbox(2), model::kFalse);
  c->Model().mMultiselect = model::kTrue;
  EXPECT_EQ(Click(5, RowY(3)), (Lines{"ItemClick 3 -1"}));
  EXPECT_EQ(c->Model().GetItemSelected(3), model::kTrue);
  EXPECT_EQ(c->Model().GetItemCheckbox(3), model::kFalse);
}

// The host drops its only reference from inside an event: the input that
// raised it finishes on a live control, the teardown follows when it returns.
TEST_F(Interaction, ReleasingTheControlFromItsEventsIsSafe) {
  struct Case {
    EventId on;
    float x, y;
    bool tick;  // the drop comes from a tick of TimerMouse
    Lines want;
  } cases[] = {
      {EventId::kItemClick, 5, RowY(1), false, {"MouseDown 1 0 5 43", "ItemClick 1 -1", "ItemCheck 1 -1", "Terminate"}},
      {EventId::kItemCheck, 5, RowY(1), false, {"MouseDown 1 0 5 43", "ItemClick 1 -1", "ItemCheck 1 -1", "Terminate"}},
      {EventId::kMouseDown, 50, RowY(1), false, {"MouseDown 1 0 50 43", "ItemClick 1 -1", "Terminate"}},
      {EventId::kColumnClick, 50, 5, false, {"MouseDown 1 0 50 5", "ColumnClick 0", "Terminate"}},
      {EventId::kColumnResizing, 99, 5, true, {"MouseDown 1 0 99 5", "MouseMove 1 0 150 5", "ColumnResizing 0 151", "Terminate"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(EventName(k.on));
    SetUp();
    host.events.clear();
    Control* raw = c.get();
    host.on_event = [&](EventId id) {
      if (id == k.on) c.reset();
    };
    raw->PicMain.FireMouseDown(1, 0, k.x, k.y);
    if (k.tick) {
      raw->PicMain.FireMouseMove(1, 0, 150, k.y);
      host.clock.Advance(10);
    }
    ASSERT_EQ(c, nullptr);
    EXPECT_EQ(Since(host, 0), k.want);
    host.on_event = nullptr;
  }
}

// A press on row 1's check box, with a host that changes the list from
// ItemClick: ItemCheck follows the pressed row (r1) to its index at that
// moment, and is not raised once r1 is gone, even when new rows have taken
// its place. The check mark stays on r1 only. The handler's own repaints
// resolve nothing again.
TEST_F(Interaction, ItemCheckFollowsThePressedRowThroughItemClickHandlers) {
  auto insert = [&](const char16_t* name, std::int32_t at) {
    model::StringArray cols{name, u"x"};
    c->Model().InsertItem(cols, at, model::kTrue);
  };
  struct Case {
    const char* what;
    EventId on;
    std::function<void()> handler;
    Lines want;
    std::vector<std::u16string> rows;  // the names afterwards
  } cases[] = {
      {"remove the pressed row", EventId::kItemClick, [&] { c->Model().RemoveItem(1, model::kTrue); },
       {"ItemClick 1 -1"}, {u"r0", u"r2", u"r3", u"r4"}},
      {"remove a row before it", EventId::kItemClick, [&] { c->Model().RemoveItem(0, model::kTrue); },
       {"ItemClick 1 -1", "ItemCheck 0 -1"}, {u"r1", u"r2", u"r3", u"r4"}},
      {"remove a row after it", EventId::kItemClick, [&] { c->Model().RemoveItem(2, model::kTrue); },
       {"ItemClick 1 -1", "ItemCheck 1 -1"}, {u"r0", u"r1", u"r3", u"r4"}},
      {"insert before it", EventId::kItemClick, [&] { insert(u"n", 1); },
       {"ItemClick 1 -1", "ItemCheck 2 -1"}, {u"r0", u"n", u"r1", u"r2", u"r3", u"r4"}},
      {"clear", EventId::kItemClick, [&] { c->Model().CLEAR(model::kTrue); }, {"ItemClick 1 -1"}, {}},
      {"clear and refill (the nodes are used again)", EventId::kItemClick,
       [&] {
         c->Model().CLEAR(model::kFalse);
         for (const char16_t* name : {u"s0", u"s1", u"s2"}) insert(name, -1);
       },
       {"ItemClick 1 -1"}, {u"s0", u"s1", u"s2"}},
      {"sort descending", EventId::kItemClick, [&] { c->Model().SortByCol(0, model::kFalse, model::kTrue); },
       {"ItemClick 1 -1", "ItemCheck 3 -1"}, {u"r4", u"r3", u"r2", u"r1", u"r0"}},
      {"clear from ItemCheck", EventId::kItemCheck, [&] { c->Model().CLEAR(model::kTrue); },
       {"ItemClick 1 -1", "ItemCheck 1 -1"}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SetUp();
    host.on_event = [&](EventId id) {
      if (id == k.on) k.handler();
    };
    EXPECT_EQ(Click(5, RowY(1)), k.want);
    host.on_event = nullptr;
    std::vector<std::u16string> names;
    for (std::int32_t i = 0; i < c->Model().ItemCount(); ++i) {
      std::u16string name;
      c->Model().GetItemCol(i, 0, name);
      names.push_back(name);
      EXPECT_EQ(c->Model().GetItemCheckbox(i), model::ToBool16(name == u"r1")) << i;
    }
    EXPECT_EQ(names, k.rows);
  }
}

TEST_F(Interaction, WindowMessageMembers) {
  EXPECT_EQ(static_cast<platform::HWND>(c->Hwnd()), c->PicMain.hWnd());
  EXPECT_NE(c->Hwnd(), 0);
  EXPECT_EQ(static_cast<platform::HDC>(c->hDC()), c->PicMain.hDC());
  const std::int32_t own = platform::GetWindowLongA(c->PicMain.hWnd(), platform::GWL_WNDPROC);
  EXPECT_EQ(c->OrigWndproc(), own);
  EXPECT_NE(own, 0);

  // 5 rows fit: stretch the list so the wheel has a range.
  c->SetExtent(300, 60);  // 2 rows fit: 0..3
  ASSERT_EQ(c->VSCROLL_MAX(), 3);
  const std::int64_t paints = c->PaintCount();
  const std::int32_t down = static_cast<std::int32_t>(0xFF880000u);  // distance -120, no keys
  struct Case {
    std::int32_t hwnd, msg, wparam;
    model::Bool16 large, refresh;
    std::int32_t result, value;
  } cases[] = {
      {c->Hwnd(), 522, down, 0, 0, 0, 1},          // a step, no repaint asked
      {c->Hwnd(), 522, down, -1, 0, 0, 3},         // IsLarge: the 2 visible rows
      {c->Hwnd(), 522, down, -1, 0, 0, 3},         // cut to the maximum
      {c->Hwnd(), 513, down, 0, -1, 0, 3},         // another message: 0, nothing
      {c->Hwnd() + 1, 522, 120 << 16, 0, -1, -1, 3},  // another window: -1, nothing
      {c->Hwnd(), 522, 120 << 16, 1, 0, 0, 2},     // IsLarge 1 is not True
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c->WheelWindowProc(k.hwnd, k.msg, k.wparam, 0, k.large, k.refresh), k.result);
    EXPECT_EQ(c->VSCROLL_VALUE(), k.value);
  }
  EXPECT_EQ(c->PaintCount(), paints);
  EXPECT_EQ(c->WheelWindowProc(c->Hwnd(), 522, 120 << 16, 0, 0, -1), 0);
  EXPECT_EQ(c->VSCROLL_VALUE(), 1);
  EXPECT_EQ(c->PaintCount(), paints + 1);
  // Nothing was installed, so Unhook leaves the window's procedure as it was.
  c->Unhook();
  EXPECT_EQ(platform::GetWindowLongA(c->PicMain.hWnd(), platform::GWL_WNDPROC), own);
}

}  // namespace
}  // namespace gm
