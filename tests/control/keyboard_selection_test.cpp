// Keyboard selection as a C++ host and the accessibility view meet it: the
// focus the view reads and is told of, the typed ItemFocus callback, the
// host's clipboard, the members by DISPID, and rows named where they are
// after the host's KeyDown handler changed the list.
#include <gtest/gtest.h>

#include <gridmantle/accessibility.h>

#include <string>
#include <utility>
#include <vector>

#include "control/internal.h"
#include "control/recording_host.h"
#include "text/text_engine.h"

namespace gm {
namespace {

struct FocusRecorder : accessibility::Listener {
  void TableChanged(const accessibility::Change&) override {}
  void FocusChanged(std::int32_t row, std::int32_t column) override {
    log.push_back(std::to_string(row) + " " + std::to_string(column));
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};

class ClipboardHost : public test::RecordingHost {
 public:
  void SetClipboardText(std::u16string_view text) override { copies.emplace_back(text); }
  std::vector<std::u16string> copies;
};

using Lines = std::vector<std::string>;

// Fixed metrics, 300 x 200: nine whole rows of twenty show.
class KeyboardSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetFixedMetrics(true);
    c = Gridmantle::Create(host);
    c->ColumnCount(2);
    c->SetColumnPassword(1, kTrue);
    for (int i = 0; i < 20; ++i) {
      const std::u16string n(1, static_cast<char16_t>(u'a' + i));
      c->InsertItem(model::StringArray{n, u"secret"});
    }
    c->SetDefWidthAllCol();
    c->SetExtent(300, 200);
    t = accessibility::Table::Attach(c);
    t->SetListener(&rec);
    c->KeyboardSelection(kTrue);
  }
  void Key(std::int16_t code, std::int16_t shift = 0) { c->PicMain.FireKeyDown(code, shift); }

  ClipboardHost host;
  std::shared_ptr<Gridmantle> c;
  std::unique_ptr<accessibility::Table> t;
  FocusRecorder rec;
};

TEST_F(KeyboardSelection, TheViewReadsAndIsToldOfTheFocus) {
  EXPECT_TRUE(t->KeyboardSelection());
  EXPECT_FALSE(t->HasFocus());
  c->UserControl_GotFocus();
  EXPECT_TRUE(t->HasFocus());
  c->SetItemSelected(4, kTrue);
  EXPECT_EQ(t->FocusRow(), 4);  // no focus row yet: the selected row
  Key(vk::kDown);
  Key(vk::kDown, kCtrlMask);
  EXPECT_EQ(t->FocusRow(), 1);
  EXPECT_EQ(rec.Take(), (Lines{"0 -1", "1 -1"}));
  // The header: the column comes with the row that keeps the focus.
  Key(vk::kTab, kCtrlMask);
  Key(vk::kRight);
  EXPECT_EQ(t->FocusColumn(), 1);
  Key(vk::kEscape);
  EXPECT_EQ(t->FocusColumn(), -1);
  EXPECT_EQ(rec.Take(), (Lines{"1 0", "1 1", "1 -1"}));
  // The host's put and a click tell of it too; a put of the same row does not.
  c->FocusedItem(6);
  c->FocusedItem(6);
  c->PicMain.FireMouseDown(kButtonPrimary, 0, 50, 19 + 2 * 19 + 5);
  c->PicMain.FireMouseUp(kButtonPrimary, 0, 50, 19 + 2 * 19 + 5);
  EXPECT_EQ(rec.Take(), (Lines{"6 -1", "2 -1"}));
  EXPECT_EQ(t->FocusRow(), 2);
  c->UserControl_LostFocus();
  EXPECT_FALSE(t->HasFocus());
  // Off, the view reads the selected row as before.
  c->KeyboardSelection(kFalse);
  EXPECT_FALSE(t->KeyboardSelection());
  c->SetItemSelected(9, kTrue);
  EXPECT_EQ(t->FocusRow(), 9);
}

TEST_F(KeyboardSelection, TheTypedCallbackAndTheClipboard) {
  std::vector<std::int32_t> focused;
  c->events.OnItemFocus = [&](std::int32_t row) { focused.push_back(row); };
  Key(vk::kEnd);
  Key(vk::kUp);
  Key(vk::kUp, kCtrlMask);
  EXPECT_EQ(focused, (std::vector<std::int32_t>{19, 18, 17}));
  EXPECT_EQ(c->FocusedItem(), 17);
  EXPECT_EQ(c->GetFirstSelectedItemID(), 18);
  Key(vk::Letter('C'), kCtrlMask);
  Key(vk::kInsert, kCtrlMask);
  EXPECT_EQ(host.copies, (std::vector<std::u16string>{u"s\t*****\n", u"s\t*****\n"}));
  EXPECT_EQ(c->CopySelection(kTrue), u"\t\ns\t*****\n");
}

TEST_F(KeyboardSelection, TheMembersByDispid) {
  std::vector<Variant> none, one{Variant::I4(5)};
  Variant r;
  ASSERT_EQ(InvokeByDispid(*c, 0x60040002, MemberKind::kPut, one, nullptr), 0);
  ASSERT_EQ(InvokeByDispid(*c, 0x60040002, MemberKind::kGet, none, &r), 0);
  EXPECT_EQ(r.i, 5);
  ASSERT_EQ(InvokeByDispid(*c, 0x60040001, MemberKind::kGet, none, &r), 0);
  EXPECT_EQ(r.i, -1);
  std::vector<Variant> off{Variant::I4(-1)};
  ASSERT_EQ(InvokeByDispid(*c, 0x60040003, MemberKind::kPut, off, nullptr), 0);
  EXPECT_EQ(c->TypeAheadColumn(), -1);
  ASSERT_EQ(InvokeByDispid(*c, 0x60040004, MemberKind::kMethod, none, &r), 0);
  EXPECT_EQ(r.s, u"f\t*****\n");  // nothing selected: the row the host focused
  const MemberInfo* m = FindMember("copyselection", MemberKind::kMethod);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->iface, 2);
  EXPECT_EQ(m->dispid, 0x60040004);
  bool found = false;
  for (const EventInfo& e : ExtensionEventTable()) found |= e.dispid == 19 && std::string(e.name) == "ItemFocus";
  EXPECT_TRUE(found);
  EXPECT_STREQ(EventName(EventId::kItemFocus), "ItemFocus");
}

// The host's KeyDown handler runs between the key's effect and its events:
// a row it removes above the focus moves the rows ItemCheck and ItemFocus name.
TEST_F(KeyboardSelection, EventsNameTheirRowsWhereTheHandlerLeftThem) {
  c->FocusedItem(5);
  host.on_event = [&](EventId id) {
    if (id == EventId::kKeyDown) c->RemoveItem(0);
  };
  Key(vk::kSpace);
  host.on_event = nullptr;
  ASSERT_EQ(host.events.back().id, EventId::kItemCheck);
  EXPECT_EQ(host.events.back().args[0].i, 4);
  EXPECT_TRUE(c->GetItemCheckbox(4) == kTrue);
  host.on_event = [&](EventId id) {
    if (id == EventId::kKeyDown) c->RemoveItem(0);
  };
  Key(vk::kDown);
  host.on_event = nullptr;
  ASSERT_EQ(host.events.back().id, EventId::kItemFocus);
  EXPECT_EQ(host.events.back().args[0].i, 4);
  EXPECT_EQ(c->FocusedItem(), 4);
  // The checked row removed by the handler: no ItemCheck for a row that is gone.
  host.on_event = [&](EventId id) {
    if (id == EventId::kKeyDown) c->RemoveItem(c->FocusedItem());
  };
  Key(vk::kSpace);
  host.on_event = nullptr;
  EXPECT_EQ(host.events.back().id, EventId::kKeyDown);
  EXPECT_EQ(c->FocusedItem(), -1);
}

}  // namespace
}  // namespace gm
