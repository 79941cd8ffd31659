// The accessibility view: the table it reads, where its cells lie, actions
// that reach the host as the mouse's events, the changes it passes on, and
// its cost on a million rows.
#include <gtest/gtest.h>

#include <gridmantle/accessibility.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "control/accessibility_internal.h"
#include "control/internal.h"
#include "control/recording_host.h"
#include "text/text_engine.h"

namespace gm {
namespace {

using accessibility::ChangeKind;
using accessibility::Rect;
using accessibility::RowRange;
using accessibility::Table;

std::string Str(ChangeKind k) {
  switch (k) {
    case ChangeKind::RowsInserted: return "inserted";
    case ChangeKind::RowsRemoved: return "removed";
    case ChangeKind::RowsCleared: return "cleared";
    case ChangeKind::RowsSorted: return "sorted";
    case ChangeKind::TextChanged: return "text";
    case ChangeKind::SelectionChanged: return "selection";
    case ChangeKind::CheckChanged: return "check";
    case ChangeKind::ColumnsChanged: return "columns";
    case ChangeKind::VisibleRangeChanged: return "visible";
  }
  return "?";
}

struct Recorder : accessibility::Listener {
  void TableChanged(const accessibility::Change& c) override {
    log.push_back(Str(c.kind) + " " + std::to_string(c.row) + " " + std::to_string(c.count) + " " +
                  std::to_string(c.column));
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
  std::vector<std::string> log;
};
using Lines = std::vector<std::string>;

// Events from `from` on as "Name arg arg", mouse moves left out.
Lines Since(const test::RecordingHost& host, std::size_t from) {
  Lines out;
  for (std::size_t k = from; k < host.events.size(); ++k) {
    std::string s = EventName(host.events[k].id);
    for (const Variant& v : host.events[k].args) {
      const std::int64_t n = v.type == Variant::Type::kR4 ? static_cast<std::int64_t>(v.d) : v.i;
      s += ' ' + std::to_string(n);
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Fixed metrics: rows 19 pixels high, the header the first 19. 300 x 200,
// columns of 100, 60 and 80, twenty rows: the vertical bar shows, so the
// list area is x 0..282, y 19..199, and rows 0..9 are drawn (9 cut).
class Accessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetFixedMetrics(true);
    c = Gridmantle::Create(host);
    c->ColumnCount(3);
    const char16_t* names[] = {u"Name", u"City", u"Code"};
    const std::int32_t widths[] = {100, 60, 80};
    for (int k = 0; k < 3; ++k) {
      c->SetColumnheaderValue(k, names[k]);
      c->SetColumnheaderWidth(k, widths[k]);
    }
    for (int i = 0; i < 20; ++i) {
      model::StringArray row{Num(u"n", i), Num(u"c", i), Num(u"secret", i)};
      c->InsertItem(row);
    }
    c->SetExtent(300, 200);
    t = Table::Attach(c);
    t->SetListener(&rec);
  }
  static std::u16string Num(std::u16string prefix, int i) {
    for (char ch : std::to_string(i)) prefix.push_back(static_cast<char16_t>(ch));
    return prefix;
  }
  test::RecordingHost host;
  std::shared_ptr<Gridmantle> c;
  std::unique_ptr<Table> t;
  Recorder rec;
};

TEST_F(Accessibility, TheTableItsHeaderCellsAndMask) {
  EXPECT_EQ(t->RowCount(), 20);
  EXPECT_EQ(t->ColumnCount(), 3);
  EXPECT_TRUE(t->HeaderShown());
  EXPECT_EQ(t->ColumnName(1), u"City");
  EXPECT_EQ(t->ColumnWidth(2), 80);
  EXPECT_EQ(t->ColumnWidth(3), -1);
  EXPECT_EQ(t->CellText(7, 0), u"n7");
  EXPECT_EQ(t->CellText(19, 1), u"c19");
  EXPECT_EQ(t->CellText(20, 0), u"");
  EXPECT_EQ(t->CellText(0, 3), u"");
  // A text with line breaks reads as it is drawn, on one line.
  std::u16string two = u"a\r\nb\nc";
  c->EditItemCol(3, 1, two);
  EXPECT_EQ(t->CellText(3, 1), u"a b c");
  // A masked column gives the mask, never what is stored; unmasked again, the text.
  c->SetColumnPassword(2, model::kTrue);
  EXPECT_TRUE(t->ColumnMasked(2));
  EXPECT_EQ(t->CellText(4, 2), accessibility::kMaskText);
  c->SetColumnPassword(2, model::kFalse);
  EXPECT_EQ(t->CellText(4, 2), u"secret4");
  // Check boxes and the selection, set through the members.
  EXPECT_TRUE(t->HasCheckBoxes());
  c->SetItemCheckbox(5, model::kTrue);
  EXPECT_TRUE(t->Checked(5));
  EXPECT_FALSE(t->Checked(4));
  c->SetItemSelected(6, model::kTrue);
  EXPECT_TRUE(t->Selected(6));
  EXPECT_EQ(t->SelectedCount(), 1);
  EXPECT_EQ(t->SelectedRow(0), 6);
  EXPECT_EQ(t->SelectedRow(1), -1);
  EXPECT_EQ(t->FocusRow(), 6);
}

TEST_F(Accessibility, VisibleRowsAndWhereEachCellLies) {
  EXPECT_EQ(t->VisibleRows(), (RowRange{0, 10}));
  EXPECT_EQ(t->Bounds(), (Rect{0, 0, 300, 200}));
  EXPECT_EQ(t->HeaderBounds(1), (Rect{100, 0, 60, 19}));
  EXPECT_EQ(t->CellBounds(0, 0), (Rect{0, 19, 100, 19}));
  EXPECT_EQ(t->CellBounds(2, 1), (Rect{100, 57, 60, 19}));
  // The last row is cut by the bottom edge.
  EXPECT_EQ(t->CellBounds(1, 2), (Rect{160, 38, 80, 19}));
  EXPECT_EQ(t->CellBounds(9, 0), (Rect{0, 190, 100, 10}));
  EXPECT_TRUE(t->CellBounds(10, 0).Empty());
  EXPECT_EQ(t->CheckBoxBounds(1), (Rect{2, 40, 13, 13}));
  std::int32_t row = -1, col = -1;
  ASSERT_TRUE(t->CellAt(130, 60, &row, &col));
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 1);
  EXPECT_FALSE(t->CellAt(130, 5, &row, &col));   // the header
  EXPECT_FALSE(t->CellAt(290, 60, &row, &col));  // the bar

  c->TrackVisible(12, model::kTrue);
  const RowRange r = t->VisibleRows();
  ASSERT_TRUE(r.Contains(12));
  EXPECT_EQ(r.first + r.count, 20);
  EXPECT_EQ(t->CellBounds(12, 0), (Rect{0, 19 + (12 - r.first) * 19, 100, 19}));
  EXPECT_TRUE(t->CellBounds(0, 0).Empty());
  // Without the header the rows start at the top.
  c->HasColumnheader(model::kFalse);
  c->Refresh();
  EXPECT_FALSE(t->HeaderShown());
  EXPECT_TRUE(t->HeaderBounds(0).Empty());
  EXPECT_EQ(t->CellBounds(t->VisibleRows().first, 0).y, 0);
}

TEST_F(Accessibility, ActionsReachTheHostAsClicks) {
  std::size_t from = host.events.size();
  ASSERT_TRUE(t->SelectRow(3));
  EXPECT_EQ(Since(host, from), (Lines{"MouseDown 1 0 15 85", "ItemClick 3 -1", "MouseUp 1 0 15 85"}));
  EXPECT_TRUE(t->Selected(3));
  EXPECT_FALSE(t->Checked(3));  // clicked beside the box

  from = host.events.size();
  ASSERT_TRUE(t->ToggleCheck(4));
  // As a click on the box does in single selection: selected and checked.
  EXPECT_EQ(Since(host, from),
            (Lines{"MouseDown 1 0 8 103", "ItemClick 4 -1", "ItemCheck 4 -1", "MouseUp 1 0 8 103"}));
  EXPECT_TRUE(t->Checked(4));
  EXPECT_TRUE(t->Selected(4));
  ASSERT_TRUE(t->ToggleCheck(4));
  EXPECT_FALSE(t->Checked(4));

  from = host.events.size();
  ASSERT_TRUE(t->PressHeader(1));
  EXPECT_EQ(Since(host, from), (Lines{"MouseDown 1 0 129 9", "ColumnClick 1", "MouseUp 1 0 129 9"}));

  // A row below the visible ones is scrolled into view first, to the bottom.
  ASSERT_TRUE(t->SelectRow(15));
  EXPECT_TRUE(t->VisibleRows().Contains(15));
  EXPECT_TRUE(t->Selected(15));
  EXPECT_EQ(host.Count(EventId::kItemClick), 4);
  EXPECT_FALSE(t->DeselectRow(15));  // single selection: a click cannot unselect
  EXPECT_FALSE(t->SelectRow(20));
  EXPECT_FALSE(t->PressHeader(3));

  c->HasCheckBox(model::kFalse);
  c->HasColumnheader(model::kFalse);
  c->Refresh();
  EXPECT_FALSE(t->ToggleCheck(0));
  EXPECT_FALSE(t->PressHeader(0));
}

TEST_F(Accessibility, ActionsScrollColumnsIntoViewAndKeepClearOfBorders) {
  c->SetColumnheaderWidth(1, 400);  // the horizontal bar shows
  c->SetColumnheaderWidth(2, 5);    // too narrow to press clear of its borders
  c->Refresh();
  // Pressing column 2 cannot be done without grabbing a border: nothing is pressed.
  std::size_t from = host.events.size();
  EXPECT_FALSE(t->PressHeader(2));
  for (const std::string& e : Since(host, from)) EXPECT_EQ(e.find("Column"), std::string::npos) << e;

  // Scrolled to the right, column 0's box is off the surface: toggling scrolls back.
  for (int k = 0; k < 50; ++k) c->Scroll_Horiz(model::kTrue, model::kTrue);
  c->Refresh();
  ASSERT_GT(c->HSCROLL_VALUE(), 100);
  EXPECT_TRUE(t->CheckBoxBounds(0).Empty());
  from = host.events.size();
  ASSERT_TRUE(t->ToggleCheck(0));
  EXPECT_FALSE(t->CheckBoxBounds(0).Empty());
  EXPECT_TRUE(t->Checked(0));
  EXPECT_EQ(host.Count(EventId::kItemCheck), 1);

  // Column 1 pressed while scrolled to the right end: still its header.
  for (int k = 0; k < 50; ++k) c->Scroll_Horiz(model::kTrue, model::kTrue);
  c->Refresh();
  from = host.events.size();
  ASSERT_TRUE(t->PressHeader(1));
  const Lines got = Since(host, from);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1], "ColumnClick 1");
}

// Mirrored, the boxes are the left-to-right ones mirrored on the surface
// (its width 300), and the actions click where the mirrored cells are.
TEST_F(Accessibility, MirroredBoxesAndClicks) {
  c->RightToLeft(model::kTrue);
  EXPECT_EQ(t->HeaderBounds(1), (Rect{140, 0, 60, 19}));
  EXPECT_EQ(t->CellBounds(0, 0), (Rect{200, 19, 100, 19}));
  EXPECT_EQ(t->CellBounds(1, 2), (Rect{60, 38, 80, 19}));
  EXPECT_EQ(t->CheckBoxBounds(1), (Rect{285, 40, 13, 13}));
  std::int32_t row = -1, col = -1;
  ASSERT_TRUE(t->CellAt(290, 60, &row, &col));  // the right edge is column 0's
  EXPECT_EQ(row, 2);
  EXPECT_EQ(col, 0);
  EXPECT_FALSE(t->CellAt(10, 60, &row, &col));  // the bar, on the left

  std::size_t from = host.events.size();
  ASSERT_TRUE(t->ToggleCheck(4));
  EXPECT_EQ(Since(host, from),
            (Lines{"MouseDown 1 0 291 103", "ItemClick 4 -1", "ItemCheck 4 -1", "MouseUp 1 0 291 103"}));
  EXPECT_TRUE(t->Checked(4));
  from = host.events.size();
  ASSERT_TRUE(t->SelectRow(3));
  EXPECT_EQ(Since(host, from), (Lines{"MouseDown 1 0 284 85", "ItemClick 3 -1", "MouseUp 1 0 284 85"}));
  EXPECT_FALSE(t->Checked(3));
  from = host.events.size();
  ASSERT_TRUE(t->PressHeader(1));
  EXPECT_EQ(Since(host, from), (Lines{"MouseDown 1 0 170 9", "ColumnClick 1", "MouseUp 1 0 170 9"}));
}

TEST_F(Accessibility, MultipleSelectionClicksToggleSoActionsClickOnlyForAChange) {
  c->Multiselect(model::kTrue);
  c->Refresh();
  rec.Take();
  ASSERT_TRUE(t->SelectRow(2));
  ASSERT_TRUE(t->SelectRow(5));
  ASSERT_TRUE(t->SelectRow(5));  // already selected: no click
  EXPECT_EQ(host.Count(EventId::kItemClick), 2);
  EXPECT_TRUE(t->MultiSelect());
  EXPECT_EQ(t->SelectedCount(), 2);
  EXPECT_EQ(t->SelectedRow(1), 5);
  EXPECT_EQ(t->FocusRow(), 5);
  ASSERT_TRUE(t->DeselectRow(2));
  EXPECT_FALSE(t->Selected(2));
  EXPECT_EQ(t->SelectedCount(), 1);
  EXPECT_EQ(host.Count(EventId::kItemClick), 3);
  // In multiple selection the box only checks.
  ASSERT_TRUE(t->ToggleCheck(7));
  EXPECT_TRUE(t->Checked(7));
  EXPECT_FALSE(t->Selected(7));
  const Lines changes = rec.Take();
  EXPECT_NE(std::find(changes.begin(), changes.end(), "selection 2 1 -1"), changes.end());
  EXPECT_NE(std::find(changes.begin(), changes.end(), "check 7 1 -1"), changes.end());
  // Selecting every row through the member: one change for several rows.
  c->SetAllItemSelectCheckbox(1, 0);
  EXPECT_EQ(rec.Take(), (Lines{"selection -1 0 -1"}));
  EXPECT_EQ(t->SelectedCount(), 20);
}

TEST_F(Accessibility, ChangesReachTheListener) {
  struct Case {
    const char* what;
    std::function<void()> act;
    Lines expected;
  };
  std::u16string text = u"edited";
  model::StringArray row{u"new", u"row", u"x"};
  const std::vector<Case> cases = {
      {"insert", [&] { c->InsertItem(row, 2); }, {"inserted 2 1 -1"}},
      {"append", [&] { c->InsertItem(row); }, {"inserted 21 1 -1"}},
      {"remove", [&] { c->RemoveItem(0); }, {"removed 0 1 -1"}},
      {"edit a cell", [&] { c->EditItemCol(4, 1, text); }, {"text 4 1 1"}},
      {"edit a row", [&] { c->EditItem(4, row); }, {"text 4 1 -1"}},
      {"check", [&] { c->SetItemCheckbox(3, model::kTrue); }, {"check 3 1 -1"}},
      {"check again: no change", [&] { c->SetItemCheckbox(3, model::kTrue); }, {}},
      {"select", [&] { c->SetItemSelected(6, model::kTrue); }, {"selection 6 1 -1"}},
      {"select the same row: no change", [&] { c->SetItemSelected(6, model::kTrue); }, {}},
      {"sort", [&] { c->SortByCol(1, model::kTrue); }, {"sorted -1 0 1"}},
      {"header text", [&] { c->SetColumnheaderValue(0, u"Who"); }, {"columns -1 0 -1"}},
      {"scroll and repaint", [&] { c->TrackVisible(5, model::kTrue); }, {"visible 5 10 -1"}},
      {"repaint, nothing moved", [&] { c->Refresh(); }, {}},
      {"resize", [&] { c->SetExtent(300, 100); }, {"visible 5 5 -1"}},
      {"a click on a row", [&] { c->PicMain.FireMouseDown(1, 0, 150, 19 + 19 + 5); c->PicMain.FireMouseUp(1, 0, 150, 43); },
       {"selection 6 1 -1"}},
      {"a click below the rows", [&] { c->CLEAR(); rec.Take(); c->InsertItem(row); c->Refresh(); rec.Take();
         c->SetItemSelected(0, model::kTrue); rec.Take();
         c->PicMain.FireMouseDown(1, 0, 150, 80); c->PicMain.FireMouseUp(1, 0, 150, 80); },
       {"selection -1 0 -1"}},
      {"clear", [&] { c->CLEAR(); }, {"cleared -1 1 -1"}},
  };
  rec.Take();
  for (const Case& k : cases) {
    k.act();
    EXPECT_EQ(rec.Take(), k.expected) << k.what;
  }
}

TEST_F(Accessibility, OneViewAtATimeAndNoneAfterTheControl) {
  std::unique_ptr<Table> second = Table::Attach(c);
  EXPECT_FALSE(t->Attached());
  EXPECT_EQ(t->RowCount(), 0);
  EXPECT_TRUE(second->Attached());
  EXPECT_EQ(second->CellText(1, 0), u"n1");
  second.reset();  // detaches; the first stays detached
  EXPECT_FALSE(t->Attached());

  std::unique_ptr<Table> third = Table::Attach(c);
  Recorder late;
  third->SetListener(&late);
  c.reset();  // the teardown clears the list: the listener hears it, the table is empty
  EXPECT_EQ(late.Take(), (Lines{"cleared -1 20 -1"}));
  EXPECT_FALSE(third->Attached());
  EXPECT_EQ(third->RowCount(), 0);
  EXPECT_EQ(third->CellText(0, 0), u"");
  EXPECT_FALSE(third->SelectRow(0));
  EXPECT_TRUE(third->Bounds().Empty());
}

// A million rows: reading every visible cell walks a few links per row,
// wherever the view is, also right after a sort dropped the model's cursor.
TEST(AccessibilityCost, AMillionRowsCostWhatIsVisible) {
  platform::SetFixedMetrics(true);
  test::RecordingHost host;
  std::shared_ptr<Gridmantle> c = Gridmantle::Create(host);
  c->ColumnCount(2);
  constexpr int kRows = 1'000'000;
  // "r" and the digits, the lowest first, so that the sort below reorders.
  char16_t a[16] = {u'r'};
  for (int i = 0; i < kRows; ++i) {
    std::size_t n = 1;
    int v = i;
    do {
      a[n++] = static_cast<char16_t>(u'0' + v % 10);
      v /= 10;
    } while (v > 0);
    const std::u16string_view cols[] = {{a, n}, {a, n}};
    ASSERT_EQ(Internals(*c).Model().AppendItem(cols), model::kTrue);
  }
  c->SetColumnheaderWidth(0, 100);
  c->SetColumnheaderWidth(1, 100);
  c->SetExtent(400, 400);
  std::unique_ptr<Table> t = Table::Attach(c);
  ASSERT_EQ(t->RowCount(), kRows);

  auto read_visible = [&] {
    const RowRange r = t->VisibleRows();
    EXPECT_GT(r.count, 10);
    const std::int64_t before = accessibility::internal::StepsWalked();
    for (std::int32_t row = r.first; row < r.first + r.count; ++row) {
      for (std::int32_t col = 0; col < 2; ++col) EXPECT_FALSE(t->CellText(row, col).empty());
      t->Checked(row);
      t->Selected(row);
    }
    return accessibility::internal::StepsWalked() - before;
  };
  const std::int64_t per_view = 4 * 22 * 22;  // queries a row * rows * steps from the top row at most
  c->TrackVisible(kRows / 2, model::kTrue);
  EXPECT_EQ(t->VisibleRows().first, kRows / 2);
  EXPECT_EQ(t->CellText(kRows / 2, 0), u"r000005");  // digits low first
  EXPECT_LT(read_visible(), per_view);
  c->SortByCol(1, model::kFalse, model::kTrue);
  EXPECT_LT(read_visible(), per_view);
  EXPECT_TRUE(t->SelectRow(kRows / 2 + 3));
  EXPECT_TRUE(t->Selected(kRows / 2 + 3));
}

}  // namespace
}  // namespace gm
