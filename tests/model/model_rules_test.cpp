// The list model's rules at their edges: the lookup cursor, selection
// shifting, texts and widths, columns, selection and check marks, the sort
// order, find, and allocation failure at each point where it is handled.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "model/list_model.h"
#include "model/null_control.h"
#include "model/test_measure.h"

namespace gm::model {
namespace {

using namespace std::string_literals;

// Both the model under test and the services it calls: the NullControl base is listed first, so it
// is already constructed when ListModel's constructor receives the reference to it. The overrides
// below replace measuring, font state, repainting and notification with fixed, recorded behaviour,
// which lets the tests state widths and event order exactly.
class TestModel : public test::NullControl, public ListModel {
 public:
  // InitRowsAndColumns runs in the constructor's body, when the counters and the log exist and
  // virtual calls reach the overrides of this class. It records nothing: a test that changes the
  // column count straight after construction finds only that change in the log.
  TestModel() : ListModel(static_cast<ModelServices&>(*this)) {
    InitRowsAndColumns();
    // The row height goes into mListHeight, so six rows are expected to give 6 * 19 = 114. The
    // check box setting widens the automatic width of column 0 and of no other column.
    mRowHeight = 19;
    mHasCheckBox = kTrue;
  }
  int repaints = 0;
  bool bold = false;
  std::vector<std::string> calls;  // repaints and notifications in order

 protected:
  // The result depends on the current bold flag, so a caller that measures a header must switch
  // the font first. The expected widths in the tests come to 7 per unit in regular and 8 in bold,
  // plus 1 + 6: "ab" gives 2 * 7 + 7 = 21, and a bold "Name" gives 4 * 8 + 7 = 39.
  std::int32_t MeasureWidth(std::u16string_view text) override {
    if (text == u"huge") return INT32_MAX - 2;  // its margin overflows
    return FixedWidth(text, bold);
  }
  std::int32_t MeasureHeight(std::u16string_view) override { return 13; }
  bool SurfaceFontBold() override { return bold; }
  void SetSurfaceFontBold(bool b) override { bold = b; }
  // Counted and logged separately, because tests reset one without the other: the counter answers
  // how often, the log answers in which order relative to notifications.
  void Repaint() override {
    ++repaints;
    calls.push_back("repaint");
  }
  void PropertyChanged(std::u16string_view name) override {
    calls.push_back("changed " + std::string(name.begin(), name.end()));
  }
};

// Widens one char at a time without decoding, so it fits ASCII only, which is what the snprintf
// names in these tests produce.
std::u16string U(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// Row -1 appends, and the check value is stored as the row's flags. A failed ASSERT in a void
// helper returns from the helper alone: the test is marked as failed, but the caller carries on
// with its next line.
void Add(TestModel& m, std::initializer_list<std::u16string> cells, std::int32_t row = -1, std::int32_t check = 0) {
  StringArray a(cells);
  ASSERT_EQ(m.InsertItem(a, row, kFalse, check), kTrue);
}

// Appends rows whose texts name their place, such as "r2c0". The column count is only ever raised,
// and raising it repaints twice, so a test that counts repaints after filling several columns has
// to reset the counter. With one column nothing is repainted.
void Fill(TestModel& m, int rows, int cols = 1) {
  if (m.ColumnCount() < cols) m.ColumnCount(cols);
  for (int r = 0; r < rows; ++r) {
    std::vector<std::u16string> cells;
    for (int c = 0; c < cols; ++c) {
      char name[32];
      std::snprintf(name, sizeof name, "r%dc%d", r, c);
      cells.push_back(U(name));
    }
    StringArray a(cells);
    ASSERT_EQ(m.InsertItem(a), kTrue);
  }
}

// The list read by walking the links, checking that Prev mirrors Next.
std::vector<NodeRef> Rows(TestModel& m) {
  // Reads the links directly and so leaves the lookup cursor where it was, which lets tests call
  // this between an operation and their checks of the cursor. Position i of the result is the node
  // of row i. For an empty list prev stays kNone, so mLastNode must be kNone as well.
  std::vector<NodeRef> out;
  NodeRef prev = kNone;
  for (NodeRef r = m.mFirstNode; r != kNone; r = m.Store().At(r).Next) {
    EXPECT_EQ(m.Store().At(r).Prev, prev);
    out.push_back(r);
    prev = r;
  }
  EXPECT_EQ(m.mLastNode, prev);
  EXPECT_EQ(out.size(), static_cast<std::size_t>(m.ItemCount()));
  return out;
}

// A row gets its serial from a counter when it is inserted, starting at 0, and keeps it through
// sorting and removal of other rows. In a freshly filled list the serials are therefore the
// original positions, and expected orders can be written as plain numbers.
std::vector<std::int32_t> Serials(TestModel& m) {
  std::vector<std::int32_t> out;
  for (NodeRef r : Rows(m)) out.push_back(m.Store().At(r).Serial);
  return out;
}

// Goes through the getter, not the links. The string is new for each row, so a text left over from
// the row before cannot pass for this one's.
std::vector<std::u16string> Column(TestModel& m, std::int32_t col) {
  std::vector<std::u16string> out;
  for (std::int32_t i = 0; i < m.ItemCount(); ++i) {
    std::u16string s;
    EXPECT_EQ(m.GetItemCol(i, col, s), kTrue);
    out.push_back(s);
  }
  return out;
}

// The row node itself holds column 0, hence the count starts at 1 and the first step uses At while
// the later ones use CellAt. A chain may be shorter than the column count: columns past its end
// have no cell and read as empty.
int ChainLength(TestModel& m, NodeRef row) {
  if (row == kNone) return 0;
  int n = 1;
  for (NodeRef c = m.Store().At(row).NextCell; c != kNone; c = m.Store().CellAt(c).NextCell) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Row list and the lookup cursor

TEST(RowList, FindRowNodeWalksFromTheNearestStartInTheRuleOrder) {
  using W = ListModel::WalkFrom;
  // The nearest start wins, measured as index from the first row, n - 1 - index from the last and
  // the absolute difference from the cursor. For {10, 3, 5} these are 5, 4 and 2, so the cursor is
  // used. For {10, 4, 2} the first row and the cursor are both 2 away, and the first row is taken.
  struct Case {
    int n, cursor, index;
    W from;
  } cases[] = {
      {10, 5, 5, W::kCursor}, {10, 5, 6, W::kCursor}, {10, 5, 4, W::kCursor},
      {10, 5, 1, W::kFirst},  {10, 5, 8, W::kLast},   {10, 4, 2, W::kFirst},  // tie: first row beats cursor
      {10, 7, 8, W::kLast},                                                // tie: last row beats cursor
      {10, 3, 5, W::kCursor}, {10, 1, 0, W::kFirst},  {10, -1, 4, W::kFirst},
      {10, -1, 5, W::kLast},  {9, -1, 4, W::kFirst},                        // tie: first row beats last
      {10, 12, 6, W::kLast},                                               // a cursor index past the end is no cursor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n=" << c.n << " cursor=" << c.cursor << " index=" << c.index);
    TestModel m;
    Fill(m, c.n);
    const std::vector<NodeRef> rows = Rows(m);
    if (c.cursor < 0) {
      // The cursor is a pair, a node and its index, and is set by hand here so that each case
      // starts from a known place. With no cursor both halves hold their empty values.
      m.mCursorNode = kNone, m.mCursorIndex = -1;
    } else if (c.cursor >= c.n) {
      // The node is a real row, but the index lies past the end. The lookup has to judge the pair
      // by its index, since walking from this node with this index would end on a wrong row.
      m.mCursorNode = rows[0], m.mCursorIndex = c.cursor;
    } else {
      m.mCursorNode = rows[static_cast<std::size_t>(c.cursor)], m.mCursorIndex = c.cursor;
    }
    EXPECT_EQ(m.FindRowNode(c.index), rows[static_cast<std::size_t>(c.index)]);
    // LastWalkFrom tells which start was used, which the returned node alone cannot show, as every
    // start leads to the same row. After a successful lookup the cursor rests on the row found.
    EXPECT_EQ(m.LastWalkFrom(), c.from);
    EXPECT_EQ(m.mCursorIndex, c.index);
    EXPECT_EQ(m.mCursorNode, rows[static_cast<std::size_t>(c.index)]);
  }
}

TEST(RowList, FindRowNodeOutsideTheListLeavesTheCursor) {
  TestModel m;
  Fill(m, 4);
  m.FindRowNode(2);
  const NodeRef cursor = m.mCursorNode;
  // For four rows, -1 and 4 are the closest misses on either side, and the two extremes cover
  // indexes at the limits of the type. A failed lookup must not disturb the cursor that the
  // earlier call left on row 2.
  for (int index : {-1, 4, INT_MIN, INT_MAX}) {
    EXPECT_EQ(m.FindRowNode(index), kNone);
    EXPECT_EQ(m.mCursorIndex, 2);
    EXPECT_EQ(m.mCursorNode, cursor);
  }
}

TEST(RowList, InsertPositionsAndTheCursorAfterwards) {
  // An index of an existing row inserts before that row; anything else, negative or past the end,
  // appends. With five rows, row 2 gives the serials 0 1 5 2 3 4, while 99 and INT_MIN both put
  // the new row at position 5.
  struct Case {
    int rows, row_id;
    int expect_index;  // where the new row ends up
  } cases[] = {{0, 5, 0}, {0, -3, 0}, {5, 5, 5}, {5, -1, 5}, {5, INT_MIN, 5}, {5, 99, 5}, {5, 0, 0}, {5, 2, 2}, {5, 4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rows=" << c.rows << " RowID=" << c.row_id);
    TestModel m;
    Fill(m, c.rows);
    std::vector<std::int32_t> before = Serials(m);
    Add(m, {u"new"}, c.row_id);
    // Fill handed out the serials 0 to rows - 1, so the new row's serial equals the old row count.
    before.insert(before.begin() + c.expect_index, c.rows);
    EXPECT_EQ(Serials(m), before);
    EXPECT_EQ(m.mCursorIndex, c.expect_index);
    EXPECT_EQ(m.mCursorNode, Rows(m)[static_cast<std::size_t>(c.expect_index)]);
    EXPECT_EQ(m.FindRowNode(c.expect_index), m.mCursorNode);
    // A cursor already on the wanted row is used ahead of the tie rules. When the row went in at
    // index 0, the first row is just as near, yet kCursor is still expected.
    EXPECT_EQ(m.LastWalkFrom(), ListModel::WalkFrom::kCursor);  // found without walking
    EXPECT_EQ(m.ItemCount(), c.rows + 1);
    EXPECT_EQ(m.mListHeight, (c.rows + 1) * 19);
    // The scroll maximum is the index of the last row, one less than the new row count.
    EXPECT_EQ(m.mVScrollMax, c.rows);
  }
}

TEST(RowList, RemoveUnlinksAndSetsTheCursor) {
  // Removing a row from the middle leaves the cursor on the row that took its index: with five
  // rows, removing row 2 puts it on the former row 3, now at index 2. Removing the first or the
  // last row leaves no cursor at all.
  struct Case {
    int rows, remove;
    int cursor;  // index of the cursor afterwards, -1 empty
  } cases[] = {{5, 2, 2}, {5, 0, -1}, {5, 4, -1}, {1, 0, -1}, {2, 1, -1}, {3, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rows=" << c.rows << " remove=" << c.remove);
    TestModel m;
    Fill(m, c.rows);
    std::vector<std::int32_t> serials = Serials(m);
    EXPECT_EQ(m.RemoveItem(c.remove), kTrue);
    serials.erase(serials.begin() + c.remove);
    EXPECT_EQ(Serials(m), serials);
    EXPECT_EQ(m.mCursorIndex, c.cursor);
    EXPECT_EQ(m.mCursorNode, c.cursor < 0 ? kNone : Rows(m)[static_cast<std::size_t>(c.cursor)]);
    // One row fewer, and the maximum is the last index, so it is rows - 2. Removing the only row
    // gives -1.
    EXPECT_EQ(m.mVScrollMax, c.rows - 2);
  }
}

TEST(RowList, RemovingTheLastRowResetsSerialsAndWidths) {
  TestModel m;
  // A scroll position is set beforehand so that its change is visible: once the list is empty it
  // is expected at -1, together with the scroll maximum.
  m.mVScrollValue = 3;
  Add(m, {u"wide text"});
  EXPECT_GT(m.mColumns[0].MaxWidth, 0);
  EXPECT_EQ(m.RemoveItem(0, kTrue), kTrue);
  EXPECT_EQ(m.ItemCount(), 0);
  // At -1 the next inserted row would get serial 0 again. The widest text is forgotten at the same
  // moment, and the store must hold neither nodes nor texts, so the removed row has given back
  // both.
  EXPECT_EQ(m.mLastRowSerial, -1);
  EXPECT_EQ(m.mColumns[0].MaxWidth, 0);
  EXPECT_EQ(m.mVScrollMax, -1);
  EXPECT_EQ(m.mVScrollValue, -1);
  EXPECT_EQ(m.mFirstNode, kNone);
  EXPECT_EQ(m.mLastNode, kNone);
  EXPECT_EQ(m.repaints, 1);
  EXPECT_EQ(m.Store().LiveNodes(), 0u);
  EXPECT_EQ(m.Store().LiveTexts(), 0u);
}

// The repaint is asked for in each call but must not happen, because nothing was removed. The
// cursor set on row 1 must survive as well.
TEST(RowList, RemoveOutsideTheListChangesNothing) {
  TestModel m;
  Fill(m, 3);
  m.FindRowNode(1);
  for (int id : {-1, 3}) {
    EXPECT_EQ(m.RemoveItem(id, kTrue), kFalse);
    EXPECT_EQ(m.ItemCount(), 3);
    EXPECT_EQ(m.mCursorIndex, 1);
  }
  EXPECT_EQ(m.repaints, 0);
}

TEST(RowList, SelectionFollowsInsertAndRemove) {
  // Single selection of row 2 (of 5); then one insert or remove.
  struct Case {
    const char* op;
    int row;
    int expect_index;   // mSelectedIndex afterwards
    bool same_row;      // mSelectedNode still the row first selected
  } cases[] = {
      {"insert", 0, 3, true}, {"insert", 2, 3, true}, {"insert", 3, 2, true}, {"insert", -1, 2, true},
      {"remove", 0, 1, true}, {"remove", 1, 1, true}, {"remove", 2, -1, false}, {"remove", 4, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " " << c.row);
    TestModel m;
    Fill(m, 5);
    ASSERT_EQ(m.SetItemSelected(2, kTrue), kTrue);
    const NodeRef selected = m.mSelectedNode;
    if (std::string(c.op) == "insert") {
      Add(m, {u"x"}, c.row);
    } else {
      ASSERT_EQ(m.RemoveItem(c.row), kTrue);
    }
    EXPECT_EQ(m.mSelectedIndex, c.expect_index);
    EXPECT_EQ(m.GetFirstSelectedItemID(), c.expect_index);
    // Only the index is adjusted when rows shift: the node reference names the same row before and
    // after.
    EXPECT_EQ(m.mSelectedNode, c.same_row ? selected : kNone);
    if (c.same_row) {
      EXPECT_EQ(m.GetItemSelected(c.expect_index), kTrue);
    }
  }
}

TEST(RowList, ClearKeepsColumnsAndRestartsSerials) {
  TestModel m;
  m.ColumnCount(2);
  m.SetColumnheaderValue(1, u"Head");
  m.SetColumnheaderWidth(0, 50);
  Fill(m, 4, 2);
  m.SetItemSelected(1, kTrue);
  // The change to two columns has already repainted twice. Resetting here leaves only the repaint
  // that CLEAR was asked for.
  m.repaints = 0;
  m.CLEAR(kTrue);
  EXPECT_EQ(m.ItemCount(), 0);
  EXPECT_EQ(m.mSelectedIndex, -1);
  EXPECT_EQ(m.mSelectedNode, kNone);
  EXPECT_EQ(m.mCursorIndex, -1);
  // CLEAR leaves the scroll maximum at 0, whereas removing the last remaining row leaves it at -1.
  // Header texts and set widths survive, but the widest measured text does not, since it belonged
  // to the rows that are gone.
  EXPECT_EQ(m.mVScrollMax, 0);
  EXPECT_EQ(m.GetColumnheaderValue(1), u"Head");
  EXPECT_EQ(m.GetColumnheaderWidth(0), 50);
  EXPECT_EQ(m.mColumns[1].MaxWidth, 0);
  EXPECT_EQ(m.repaints, 1);
  EXPECT_EQ(m.Store().LiveNodes(), 0u);
  Add(m, {u"a"});
  EXPECT_EQ(Serials(m), std::vector<std::int32_t>{0});
}

TEST(RowList, CheckValBecomesTheFlags) {
  TestModel m;
  // The check value is stored unfiltered: bit value 1 is the selection and 2 the check mark, so 3
  // carries both. Higher bits are kept too, which the third row shows.
  Add(m, {u"a"}, -1, 2);
  Add(m, {u"b"}, -1, 3);
  Add(m, {u"c"}, -1, 0x01000002);
  EXPECT_EQ(m.GetItemCheckbox(0), kTrue);
  EXPECT_EQ(m.GetItemSelected(1), kFalse);  // single selection ignores the bit
  // Switching the mode alters no row, only how the question is answered. With multiple selection
  // the stored bit counts, without it the remembered index does.
  m.mMultiselect = kTrue;
  EXPECT_EQ(m.GetItemSelected(1), kTrue);
  EXPECT_EQ(m.GetItemCheckbox(1), kTrue);
  EXPECT_EQ(m.Store().At(Rows(m)[2]).Flags, 0x01000002);
}

TEST(RowList, SerialOverflowIsAnError) {
  TestModel m;
  Add(m, {u"a"});
  // Brings the serial counter to its limit without inserting two billion rows, so that the next
  // insert has to overflow.
  m.mLastRowSerial = INT32_MAX;
  for (int row : {-1, 0}) {
    StringArray a{u"b"};
    try {
      m.InsertItem(a, row);
      // Reached only when nothing is thrown. Without it a missing error would let the loop pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), kErrOverflow);
    }
    // After the error the list is as it was, and the live node count shows that no node stays
    // behind, whether the insert was an append or went to the front.
    EXPECT_EQ(m.ItemCount(), 1);
    EXPECT_EQ(m.Store().LiveNodes(), 1u);
  }
}

// ---------------------------------------------------------------------------
// Cell texts

TEST(CellTexts, StoredAsGivenMeasuredAsOneLine) {
  // For measuring, a CR LF pair counts as one space and each other CR or LF as one space of its
  // own. So "a\r\nb" is 3 units wide and "a\n\rb" is 4, and "\r\r\n\n" splits into CR, CR LF and
  // LF, which makes 3. An empty text still measures 7.
  struct Case {
    std::u16string text;
    std::int32_t width;  // MaxWidth after storing it into an empty column
  } cases[] = {
      {u"a\r\nb", 3 * 7 + 1 + 6}, {u"a\n\rb", 4 * 7 + 1 + 6}, {u"\r\r\n\n", 3 * 7 + 1 + 6},
      {u"plain", 5 * 7 + 1 + 6},  {u"", 1 + 6},
  };
  for (const Case& c : cases) {
    TestModel m;
    StringArray a{c.text};
    m.InsertItem(a);
    std::u16string out;
    EXPECT_EQ(m.GetItemCol(0, 0, out), kTrue);
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(m.mColumns[0].MaxWidth, c.width);
    std::u16string text = c.text;
    // The same text through the edit path. The row first holds an empty text, which already brings
    // the column to 7, and since no case is narrower than that the final width must equal the one
    // from inserting.
    TestModel e;
    Add(e, {u""});
    e.EditItemCol(0, 0, text);
    EXPECT_EQ(e.mColumns[0].MaxWidth, c.width);
  }
  EXPECT_EQ(ListModel::SingleLineText(u"a\r\nb\rc\nd\n\r"), u"a b c d  ");
}

TEST(CellTexts, LineBreaksFoundAtEveryPosition) {
  // Lengths 1 to 9 with the break at each position cover both whole groups of units and the
  // leftover tail for a scan that looks at several units at once.
  for (std::size_t len = 1; len <= 9; ++len) {
    // None of these is a line break, though some come close: U+000B, U+000C and U+000E are
    // neighbours of LF and CR, and U+010D and U+0A0A contain a byte with the value of CR or LF. A
    // test made on bytes or with an inexact range would report them.
    for (char16_t filler : {u'a', u'\u000B', u'\u000C', u'\u000E', u'\u010D', u'\u0A0A', u'\uFFFF', u'\0'}) {
      const std::u16string plain(len, filler);
      EXPECT_FALSE(ListModel::HasLineBreak(plain)) << len;
      for (std::size_t at = 0; at < len; ++at) {
        for (char16_t br : {u'\r', u'\n'}) {
          std::u16string s = plain;
          s[at] = br;
          EXPECT_TRUE(ListModel::HasLineBreak(s)) << len << " " << at;
        }
      }
    }
  }
}

TEST(CellTexts, EditItemColFillsTheChainUpToTheColumn) {
  TestModel m;
  m.ColumnCount(5);
  m.repaints = 0;
  Add(m, {u"zero"});
  // One text was given, so the row starts with no cells beyond its own node. Writing to column 3
  // has to create columns 1 and 2 as empty cells first, because a cell's column is its place in
  // the chain, which gives a length of 4.
  EXPECT_EQ(ChainLength(m, m.FindRowNode(0)), 1);
  std::u16string text = u"three";
  EXPECT_EQ(m.EditItemCol(0, 3, text, kTrue), kTrue);
  EXPECT_EQ(ChainLength(m, m.FindRowNode(0)), 4);
  EXPECT_EQ(Column(m, 1), std::vector<std::u16string>{u""});
  EXPECT_EQ(Column(m, 2), std::vector<std::u16string>{u""});
  EXPECT_EQ(Column(m, 3), std::vector<std::u16string>{u"three"});
  EXPECT_EQ(Column(m, 4), std::vector<std::u16string>{u""});  // beyond the chain: empty, True
  EXPECT_EQ(m.repaints, 1);
}

TEST(CellTexts, OutOfRangeReadsAndWritesChangeNothing) {
  TestModel m;
  m.ColumnCount(2);
  m.repaints = 0;
  Add(m, {u"a", u"b"});
  std::u16string out = u"untouched";
  std::u16string text = u"x";
  // For one row and two columns, each pair is just outside in one direction. On failure the output
  // string and array keep their former contents, so a caller must look at the return value and not
  // at the text.
  struct Case { int row, col; } cases[] = {{0, 2}, {0, -1}, {1, 0}, {-1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(m.GetItemCol(c.row, c.col, out), kFalse);
    EXPECT_EQ(out, u"untouched");
    EXPECT_EQ(m.EditItemCol(c.row, c.col, text, kTrue), kFalse);
  }
  StringArray arr{u"keep"};
  EXPECT_EQ(m.GetItem(1, arr), kFalse);
  EXPECT_EQ(arr, (StringArray{u"keep"}));
  EXPECT_EQ(m.EditItem(-1, arr, kTrue), kFalse);
  EXPECT_EQ(m.repaints, 0);
  EXPECT_EQ(Column(m, 0), std::vector<std::u16string>{u"a"});
}

TEST(CellTexts, EditItemStoresAsManyColumnsAsBothHave) {
  // The number of texts stored is the smaller of the array's length and the column count. A
  // missing element leaves the old text, as "b" and "c" stay after {"A"}, while an empty element
  // is a real value and overwrites.
  struct Case {
    std::vector<std::u16string> given;
    std::vector<std::u16string> expect;
  } cases[] = {
      {{u"A"}, {u"A", u"b", u"c"}},
      {{u"A", u"B", u"C", u"D", u"E"}, {u"A", u"B", u"C"}},
      {{u"", u"B"}, {u"", u"B", u"c"}},
  };
  for (const Case& c : cases) {
    TestModel m;
    m.ColumnCount(3);
    Add(m, {u"a", u"b", u"c"});
    StringArray given(c.given);
    const StringArray copy = given;
    EXPECT_EQ(m.EditItem(0, given), kTrue);
    EXPECT_EQ(given, copy);  // never changed
    // The output array starts out longer than the row and with another lower bound, to show that
    // GetItem gives it new bounds, 0 up to the last column, and does not fill the existing
    // elements.
    StringArray out{u"old", u"old", u"old", u"old", u"old"};
    out.LBound = 3;
    EXPECT_EQ(m.GetItem(0, out), kTrue);
    EXPECT_EQ(out.LBound, 0);
    EXPECT_EQ(out.Items, c.expect);
  }
}

TEST(CellTexts, ArrayBoundsDecideWhatIsStored) {
  // Elements go to columns by their index in the array, not by their order. In the array based at
  // -1, "x" has index -1 and is skipped, "a" and "b" go to columns 0 and 1, and "c" at index 2 is
  // past the two columns. An array without a usable element 0 still makes a row, with empty texts.
  struct Case {
    StringArray given;
    std::vector<std::u16string> expect;
    int chain;
  } cases[] = {
      {StringArray(), {u"", u""}, 1},                                          // no elements: nothing stored
      {StringArray({u"a", u"b"}, 1), {u"", u""}, 1},                           // based above 0
      {StringArray({u"x", u"a", u"b", u"c"}, -1), {u"a", u"b"}, 2},            // based below 0: element 0 is column 0
      {StringArray({u"a"}, 0), {u"a", u""}, 1},
  };
  for (const Case& c : cases) {
    TestModel m;
    m.ColumnCount(2);
    StringArray given = c.given;
    EXPECT_EQ(m.InsertItem(given), kTrue);
    StringArray out;
    m.GetItem(0, out);
    EXPECT_EQ(out.Items, c.expect);
    EXPECT_EQ(ChainLength(m, m.FindRowNode(0)), c.chain);
  }
}

TEST(CellTexts, AnErrorWhileMeasuringEndsTheStoring) {
  TestModel m;
  m.ColumnCount(3);
  // The second text fails while its width is computed. InsertItem swallows that error and still
  // reports success: "a" is stored, column 1 gets no cell, and "c" is never reached although it
  // would have fitted.
  StringArray a{u"a", u"huge", u"c"};
  EXPECT_EQ(m.InsertItem(a), kTrue);  // the row stays, with what was stored before the error
  StringArray out;
  m.GetItem(0, out);
  EXPECT_EQ(out.Items, (std::vector<std::u16string>{u"a", u"", u""}));
  EXPECT_EQ(ChainLength(m, m.FindRowNode(0)), 1);
  std::u16string huge = u"huge";
  try {
    // The edit path differs from the insert path here: the error reaches the caller, and it comes
    // after the text was stored. A caller that catches it finds the new text already in place.
    m.EditItemCol(0, 0, huge);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kErrOverflow);
  }
  EXPECT_EQ(Column(m, 0), std::vector<std::u16string>{u"huge"});  // stored before it was measured
}

TEST(CellTexts, GetItemIntoAFixedArrayIsAnError) {
  TestModel m;
  Add(m, {u"a"});
  StringArray fixed{u"x"};
  fixed.Fixed = true;
  // The row is looked up before the array is touched, so a missing row is an ordinary kFalse even
  // for a fixed array. The error arises only when there is something to write and the array would
  // have to be resized.
  EXPECT_EQ(m.GetItem(5, fixed), kFalse);  // no row: no error
  try {
    m.GetItem(0, fixed);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kErrArrayFixed);
  }
}

TEST(CellTexts, StoringEmptyFreesTheBlockAndWidthsOnlyGrow) {
  TestModel m;
  Add(m, {u"a long text"});
  // Eleven units make 11 * 7 + 7 = 84. The later "x" needs only 14, but the column keeps 84, as
  // storing a shorter text does not lower the maximum.
  const std::int32_t wide = m.mColumns[0].MaxWidth;
  EXPECT_EQ(m.Store().LiveTexts(), 1u);
  std::u16string empty;
  EXPECT_EQ(m.EditItemCol(0, 0, empty), kTrue);
  EXPECT_EQ(m.Store().LiveTexts(), 0u);
  // An empty text takes no block at all: the reference in the row becomes kNone, and the old block
  // goes back to the store.
  EXPECT_EQ(m.Store().At(m.FindRowNode(0)).Text, kNone);
  std::u16string s = u"x";
  m.EditItemCol(0, 0, s);
  EXPECT_EQ(m.mColumns[0].MaxWidth, wide);
}

// ---------------------------------------------------------------------------
// Columns

TEST(Columns, CountChangesTrimCellsAndNotifyBetweenRepaints) {
  TestModel m;
  m.ColumnCount(4);
  // A change of the count repaints, notifies and repaints again, in that order. Several later
  // tests rely on this pair when they count repaints.
  EXPECT_EQ(m.calls, (std::vector<std::string>{"repaint", "changed ColumnCount", "repaint"}));
  Add(m, {u"a", u"b", u"c", u"d"});
  Add(m, {u"e", u"f"});
  m.SetColumnheaderWidth(3, 40);
  EXPECT_EQ(m.Store().LiveTexts(), 6u);
  m.ColumnCount(2);
  // Going from four columns to two frees "c" and "d" of the first row, so of six texts and six
  // nodes four remain. The second row was already short enough and loses nothing.
  EXPECT_EQ(m.Store().LiveTexts(), 4u);
  EXPECT_EQ(m.Store().LiveNodes(), 4u);
  EXPECT_EQ(ChainLength(m, m.FindRowNode(0)), 2);
  m.ColumnCount(4);
  EXPECT_EQ(Column(m, 2), (std::vector<std::u16string>{u"", u""}));
  // A column that was cut off and added again starts afresh. The width of 40 set earlier is gone
  // and the column reports -1, the value of one without a set width.
  EXPECT_EQ(m.GetColumnheaderWidth(3), -1);
  EXPECT_EQ(m.mColumns.size(), 4u);

  m.calls.clear();
  // Setting the count it already has is no change, so nothing is repainted or announced. Values
  // below 1 become 1, as the list keeps at least one column.
  m.ColumnCount(4);
  EXPECT_TRUE(m.calls.empty());
  for (int v : {0, -7}) {
    m.ColumnCount(v);
    EXPECT_EQ(m.ColumnCount(), 1);
  }
}

TEST(Columns, CountBeyondMemoryIsAnErrorAndKeepsTheCount) {
  TestModel m;
  m.ColumnCount(3);
  m.calls.clear();
  try {
    // The log must stay empty and the count and columns unchanged, which means that the memory has
    // to be obtained before the first repaint and before any state is altered.
    m.ColumnCount(INT32_MAX);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kErrOutOfMemory);
  }
  EXPECT_EQ(m.ColumnCount(), 3);
  EXPECT_EQ(m.mColumns.size(), 3u);
  EXPECT_TRUE(m.calls.empty());
}

TEST(Columns, RemoveColMovesEverythingAfterItDown) {
  TestModel m;
  m.ColumnCount(3);
  Add(m, {u"a0", u"a1", u"a2"});
  Add(m, {u"b0"});
  Add(m, {u"c0", u"c1"});
  m.SetColumnheaderValue(2, u"Two");
  m.SetColumnheaderWidth(2, 77);
  m.SetColumnPassword(2, kTrue);
  // Copied before the removal, since the entry at index 2 is about to move to index 1.
  const ColumnInfo moved = m.mColumns[2];
  m.calls.clear();
  m.repaints = 0;
  // Column 0 cannot be removed, because its text lives in the row node itself, and 3 is past the
  // last column. Both are refused without an effect.
  EXPECT_EQ(m.RemoveCol(0), kFalse);
  EXPECT_EQ(m.RemoveCol(3), kFalse);
  EXPECT_EQ(m.RemoveCol(1, kTrue), kTrue);
  EXPECT_EQ(m.ColumnCount(), 2);
  EXPECT_EQ(m.mColumns[1].HeaderValue, moved.HeaderValue);
  EXPECT_EQ(m.mColumns[1].Width, 77);
  EXPECT_EQ(m.GetColumnPassword(1), kTrue);
  EXPECT_EQ(Column(m, 1), (std::vector<std::u16string>{u"a2", u"", u""}));
  EXPECT_EQ(m.repaints, 1);
  // The rows had 3, 1 and 2 nodes. The first and the third each lose one and the second has no
  // cell there to lose, so 6 becomes 4.
  EXPECT_EQ(m.Store().LiveNodes(), 4u);
  EXPECT_EQ(m.calls, std::vector<std::string>{"repaint"});  // no notification
}

TEST(Columns, AutomaticWidthMeasuresTheHeaderInBold) {
  // The maximum is the wider of the bold header and the regular texts: 39 for "Name" against 21
  // for "ab", but 133 for the long text against 15 for "N". Column 0 with check boxes adds 2 + 13
  // and comes to 54. The 300-unit header gives 2407, which stays in MaxWidth while the width
  // itself stops at 2048.
  struct Case {
    int col;
    Bool16 check_box;
    std::u16string header, text;
    std::int32_t max_width, width;
  } cases[] = {
      {0, kTrue, u"Name", u"ab", 4 * 8 + 1 + 6, 4 * 8 + 1 + 6 + 2 + 13},
      {0, kFalse, u"Name", u"ab", 39, 39},
      {1, kTrue, u"Name", u"ab", 39, 39},
      {1, kTrue, u"N", u"a much longer text", 18 * 7 + 1 + 6, 18 * 7 + 1 + 6},
      {1, kTrue, std::u16string(300, u'h'), u"", 300 * 8 + 1 + 6, 2048},
  };
  for (bool bold_before : {false, true}) {
    for (const Case& c : cases) {
      TestModel m;
      m.mHasCheckBox = c.check_box;
      m.ColumnCount(2);
      Add(m, {c.text, c.text});
      // Set after the row was added, so the cell texts were measured in regular whichever way the
      // loop runs. The header setter must then leave the font as it found it, not simply switch
      // bold off.
      m.bold = bold_before;
      EXPECT_EQ(m.SetColumnheaderValue(c.col, c.header), kTrue);
      EXPECT_EQ(m.bold, bold_before);
      EXPECT_EQ(m.mColumns[static_cast<std::size_t>(c.col)].MaxWidth, c.max_width);
      EXPECT_EQ(m.GetColumnheaderWidth(c.col), c.width);
    }
  }
}

TEST(Columns, HeaderAndWidthSetters) {
  TestModel m;
  m.ColumnCount(2);
  EXPECT_EQ(m.SetColumnheaderWidth(1, 80), kTrue);
  // The column has a set width, so the header changes neither that width nor MaxWidth, which stays
  // 0 as nothing was measured.
  EXPECT_EQ(m.SetColumnheaderValue(1, u"A very long header"), kTrue);
  EXPECT_EQ(m.GetColumnheaderWidth(1), 80);
  EXPECT_EQ(m.mColumns[1].MaxWidth, 0);
  EXPECT_EQ(m.SetColumnheaderValue(0, u"two\r\nlines\n"), kTrue);
  // Unlike cell texts, which keep their line breaks, a header is stored as a single line: CR LF
  // becomes one space and the final LF another.
  EXPECT_EQ(m.GetColumnheaderValue(0), u"two lines ");
  struct Case { int px, expect; } widths[] = {{5000, 2048}, {0, 0}, {2048, 2048}, {17, 17}};
  for (const Case& c : widths) {
    EXPECT_EQ(m.SetColumnheaderWidth(1, c.px), kTrue);
    EXPECT_EQ(m.GetColumnheaderWidth(1), c.expect);
  }
  EXPECT_EQ(m.SetColumnheaderWidth(1), kTrue);  // automatic
  // Leaving out the width asks for the automatic one. The 18 units of the header stored earlier
  // are measured now, in bold: 18 * 8 + 7 = 151.
  EXPECT_EQ(m.GetColumnheaderWidth(1), 18 * 8 + 1 + 6);
  for (int bad : {-1, 2}) {
    EXPECT_EQ(m.SetColumnheaderValue(bad, u"x", kTrue), kFalse);
    EXPECT_EQ(m.SetColumnheaderWidth(bad, 5, kTrue), kFalse);
    EXPECT_EQ(m.SetColumnPassword(bad, kTrue, kTrue), kFalse);
    EXPECT_EQ(m.GetColumnheaderValue(bad), u"");
    EXPECT_EQ(m.GetColumnheaderWidth(bad), -1);
    EXPECT_EQ(m.GetColumnPassword(bad), kFalse);
  }
  // The refused calls inside the loop asked for a repaint and got none, and the successful ones
  // did not ask.
  EXPECT_EQ(m.repaints, 2);  // only the ColumnCount change
  EXPECT_EQ(m.SetColumnPassword(1, 1), kTrue);
  EXPECT_EQ(m.GetColumnPassword(1), 1);  // stored as given; only -1 masks
}

TEST(Columns, MaxWidthUpkeep) {
  TestModel m;
  m.ColumnCount(2);
  m.SetColumnheaderWidth(0, 10);
  m.SetColumnheaderWidth(1, 10);
  m.SetColumnheaderValue(0, u"Header");
  Add(m, {u"x", u"two\nlines!"});
  Add(m, {u"yy"});
  // Storing measures "two\nlines!" as one line of 10 units, giving 77. The refresh below measures
  // each line by itself and takes the widest, "lines!", with 49. The refreshed maximum can
  // therefore be smaller than the stored one.
  EXPECT_EQ(m.mColumns[1].MaxWidth, 10 * 7 + 1 + 6);  // stored texts measure as one line
  m.RefreshColumnsMaxWidth();
  EXPECT_EQ(m.mColumns[0].MaxWidth, 6 * 7 + 1 + 6);   // the header, not bold
  EXPECT_EQ(m.mColumns[1].MaxWidth, 6 * 7 + 1 + 6);   // the widest line
  EXPECT_EQ(m.GetColumnheaderWidth(0), 10);           // no width changes
  m.SetDefWidthAllCol(kTrue);
  EXPECT_EQ(m.GetColumnheaderWidth(0), 6 * 8 + 1 + 6 + 2 + 13);
  EXPECT_EQ(m.GetColumnheaderWidth(1), 6 * 7 + 1 + 6);
  // Two repaints come from the change to two columns and one from SetDefWidthAllCol.
  // RefreshColumnsMaxWidth adds none.
  EXPECT_EQ(m.repaints, 3);
  m.SetDefaultColsMaxWidth();
  EXPECT_EQ(m.mColumns[0].MaxWidth, 0);
  EXPECT_EQ(m.mColumns[1].MaxWidth, 0);
}

// ---------------------------------------------------------------------------
// Selection and check marks

TEST(Selection, SingleAndMultipleSelection) {
  TestModel m;
  Fill(m, 8);
  m.SetItemSelected(2, kTrue);
  m.SetItemSelected(5, kTrue);
  EXPECT_EQ(m.GetItemSelected(2), kFalse);
  EXPECT_EQ(m.GetItemSelected(5), kTrue);
  EXPECT_EQ(m.GetFirstSelectedItemID(), 5);
  // A value other than kTrue means deselect. In single selection this ends the selection
  // altogether, even though row 7 was not the selected one, which was row 5.
  m.SetItemSelected(7, 1);  // only -1 is True
  EXPECT_EQ(m.GetFirstSelectedItemID(), -1);
  EXPECT_EQ(m.mSelectedNode, kNone);
  // Single selection lives only in the remembered index and node and never sets the bit in a row's
  // flags.
  for (NodeRef r : Rows(m)) EXPECT_EQ(m.Store().At(r).Flags, 0);

  TestModel multi;
  multi.mMultiselect = kTrue;
  Fill(multi, 8);
  multi.SetItemSelected(2, kTrue);
  multi.SetItemSelected(5, kTrue, kTrue);
  // The remembered row is returned first, although row 2 is selected too and stands above it. Once
  // row 5 is deselected nothing is remembered, and the next call searches the rows for the bit and
  // finds row 2.
  EXPECT_EQ(multi.GetFirstSelectedItemID(), 5);
  multi.SetItemSelected(5, kFalse);
  // Must be checked before GetFirstSelectedItemID is called again, because that call remembers the
  // row it finds: the node check that follows depends on it.
  EXPECT_EQ(multi.mSelectedIndex, -1);
  EXPECT_EQ(multi.GetFirstSelectedItemID(), 2);
  EXPECT_EQ(multi.mSelectedNode, multi.FindRowNode(2));
  EXPECT_EQ(multi.GetItemSelected(2), kTrue);
  EXPECT_EQ(multi.GetItemSelected(5), kFalse);
  EXPECT_EQ(multi.repaints, 1);
  EXPECT_EQ(multi.SetItemSelected(8, kTrue, kTrue), kFalse);
  EXPECT_EQ(multi.GetItemSelected(-1), kFalse);

  TestModel empty;
  EXPECT_EQ(empty.GetFirstSelectedItemID(), -1);
  empty.mMultiselect = kTrue;
  EXPECT_EQ(empty.GetFirstSelectedItemID(), -1);
}

TEST(Selection, CheckMarks) {
  TestModel m;
  Fill(m, 3);
  // A repaint needs both the request and a real change of the mark, so the two calls that change
  // nothing leave the count at 1. Rows can be checked independently of each other, without
  // multiple selection.
  EXPECT_EQ(m.SetItemCheckbox(1, kTrue, kTrue), kTrue);
  EXPECT_EQ(m.repaints, 1);
  EXPECT_EQ(m.SetItemCheckbox(1, kTrue, kTrue), kTrue);  // already so: no repaint
  EXPECT_EQ(m.SetItemCheckbox(0, kFalse, kTrue), kTrue);
  EXPECT_EQ(m.repaints, 1);
  EXPECT_EQ(m.GetItemCheckbox(1), kTrue);
  EXPECT_EQ(m.SetItemCheckbox(1, 5, kTrue), kTrue);  // not -1: clears
  EXPECT_EQ(m.GetItemCheckbox(1), kFalse);
  EXPECT_EQ(m.SetItemCheckbox(3, kTrue), kFalse);
  EXPECT_EQ(m.GetItemCheckbox(3), kFalse);
}

TEST(Selection, SetAllStateCodes) {
  // Three rows with flags {0, 1, 3 | 0x01000000}; row 1 remembered as selected.
  struct Case {
    Bool16 multi;
    int sel, chk;
    Bool16 refresh;
    std::vector<std::int32_t> flags;
    int selected;  // mSelectedIndex afterwards
    int repaints;
  } cases[] = {
      {kTrue, 3, 3, kTrue, {3, 2, 0x01000000}, 0, 1},
      {kTrue, 9, 9, kFalse, {3, 2, 0x01000000}, 0, 0},
      {kTrue, 1, 0, kFalse, {1, 1, 0x01000003}, 0, 0},
      {kTrue, 2, 0, kFalse, {0, 0, 2}, -1, 0},
      {kTrue, 0, 2, kFalse, {0, 1, 1}, -1, 0},
      {kTrue, 0, 1, kFalse, {2, 3, 0x01000003}, -1, 0},
      {kTrue, 0, 0, kTrue, {0, 1, 0x01000003}, 1, 0},
      {kTrue, -1, 0, kTrue, {0, 1, 0x01000003}, -1, 1},  // below 0 is not 0: the rows are visited
      {kTrue, 3, 0, kFalse, {1, 0, 0x01000002}, 0, 0},
      {kFalse, 3, 3, kTrue, {2, 3, 0x01000001}, -1, 1},
      {kFalse, 0, 1, kFalse, {2, 3, 0x01000003}, -1, 0},
      {kFalse, 2, 0, kTrue, {0, 1, 0x01000003}, -1, 0},  // clears the selection, no repaint
      {kFalse, 1, 0, kTrue, {0, 1, 0x01000003}, 1, 0},   // code 1 selects nothing
      {1, 1, 0, kFalse, {1, 1, 0x01000003}, 0, 0},       // only False is single selection here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "multi=" << c.multi << " sel=" << c.sel << " chk=" << c.chk);
    TestModel m;
    m.mMultiselect = c.multi;
    Add(m, {u"a"}, -1, 0);
    Add(m, {u"b"}, -1, 1);
    Add(m, {u"c"}, -1, 0x01000003);
    // Flags given at insertion do not make a row the remembered one, so index and node are set by
    // hand. The two must name the same row.
    m.mSelectedIndex = 1;
    m.mSelectedNode = m.FindRowNode(1);
    m.SetAllItemSelectCheckbox(c.sel, c.chk, c.refresh);
    std::vector<std::int32_t> flags;
    for (NodeRef r : Rows(m)) flags.push_back(m.Store().At(r).Flags);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(m.mSelectedIndex, c.selected);
    EXPECT_EQ(m.mSelectedNode, c.selected < 0 ? kNone : m.FindRowNode(c.selected));
    EXPECT_EQ(m.repaints, c.repaints);
  }
}

TEST(Selection, TrackVisible) {
  TestModel m;
  Fill(m, 5);
  EXPECT_EQ(m.TrackVisible(5, kTrue), kFalse);
  EXPECT_EQ(m.TrackVisible(-1), kFalse);
  EXPECT_EQ(m.repaints, 0);
  EXPECT_EQ(m.TrackVisible(3), kTrue);
  // The row index itself becomes the scroll position. A row that does not exist changes nothing
  // and repaints nothing, even on request.
  EXPECT_EQ(m.mVScrollValue, 3);
  EXPECT_EQ(m.TrackVisible(0, kTrue), kTrue);
  EXPECT_EQ(m.mVScrollValue, 0);
  EXPECT_EQ(m.repaints, 1);
}

// ---------------------------------------------------------------------------
// Sort

TEST(Sort, OrderOfTheBucketRules) {
  const std::u16string L = u"\u0141";  // low byte 0x41, as "A"
  // Rows are ordered by the low byte of the key's first unit, then by units, and an empty key goes
  // in bucket 0. So U+0141 shares bucket 0x41 with "A" and sorts after it but before "B". Equal
  // keys come out in the reverse of their former order, in both directions: {x, x, y} gives 1, 0,
  // 2 ascending and 2, 1, 0 descending.
  struct Case {
    std::vector<std::u16string> keys;
    Bool16 inc;
    std::vector<int> order;  // original positions in their new order
  } cases[] = {
      {{u"b", u"B", u"a", u"A"}, kTrue, {3, 1, 2, 0}},
      {{u"b", u"B", u"a", u"A"}, kFalse, {0, 2, 1, 3}},
      {{u"10", u"9", u"100"}, kTrue, {0, 2, 1}},
      {{L, u"A", u"B"}, kTrue, {1, 0, 2}},            // same bucket as "A", after it
      {{L, u"A", u"B"}, kFalse, {2, 0, 1}},
      {{u"x", u"x", u"y"}, kTrue, {1, 0, 2}},         // equal keys reversed
      {{u"x", u"x", u"y"}, kFalse, {2, 1, 0}},
      {{u"a", u"", u"b", u""}, kTrue, {3, 1, 0, 2}},  // empty first ascending
      {{u"a", u"", u"b", u""}, kFalse, {2, 0, 3, 1}}, // and last descending
      {{u"a\0"s, u"a", u"a\0\0"s, u"a"}, kTrue, {3, 1, 0, 2}},  // a proper prefix is smaller
      {{u"a\0"s, u"a", u"a\0\0"s, u"a"}, kFalse, {2, 0, 3, 1}},
      {{u"\u0100", u"", u"\0"s, u"\u0200a"}, kTrue, {1, 2, 0, 3}},
      // Other IsIncrement values: buckets high to low; in one, groups of equal
      // keys by first appearance, each group reversed.
      {{L, u"A", L, u"A", u"B"}, 1, {4, 2, 0, 3, 1}},
      {{u"b", u"a", u"c", u"a", u"b"}, 2, {2, 4, 0, 3, 1}},
      {{u"", u"a", u""}, 1, {1, 2, 0}},
  };
  for (bool fallback : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "IsIncrement=" << c.inc << " fallback=" << fallback
                                      << " first key length=" << c.keys[0].size());
      TestModel m;
      m.ColumnCount(2);
      for (const std::u16string& k : c.keys) Add(m, {u"row", k});
      // Makes the sort's first request for scratch memory fail, after the rows are in place. The
      // sort then has to manage another way and must still produce exactly the same order.
      if (fallback) m.Store().FailScratchAllocations(1);
      m.SortByCol(1, c.inc);
      std::vector<int> order;
      for (std::int32_t s : Serials(m)) order.push_back(s);
      EXPECT_EQ(order, c.order);
    }
  }
}

// Texts kept a byte per unit (all units below U+0100) and as UTF-16 side by
// side: the sort orders them by their units whichever way each is kept, and
// find matches across the two ways.
TEST(Sort, TextsOfBothStoredFormsOrderByTheirUnits) {
  // U+0161 and U+0100 share buckets (low bytes 0x61 and 0x00) with "a" and the empty text.
  const char16_t alphabet[] = {u'a', u'b', u'\u00E9', u'\u00FF', u'\u0100', u'\u0161', u'\u00C9'};
  std::uint32_t seed = 7;
  // The comma expression advances the seed first and then returns bits 16 to 30, as the low bits
  // of such a generator repeat quickly. The starting seed is fixed, so each run sees the same
  // keys.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  TestModel m;
  m.ColumnCount(2);
  std::vector<std::u16string> keys;
  for (int r = 0; r < 3000; ++r) {
    std::u16string k;
    const bool wide = next() % 3 == 0;
    // The order of the alphabet matters: the first four units fit a byte, so keys drawn from them
    // alone can be kept a byte per unit, and the last three appear only in the wide third. The
    // length is drawn once, in the loop's first part, and ranges from 0 to 24.
    for (std::size_t n = next() % 25; k.size() < n;) k.push_back(alphabet[next() % (wide ? 7 : 4)]);
    keys.push_back(k);
    Add(m, {u"row", k});
  }
  for (Bool16 inc : {kTrue, kFalse}) {
    m.SortByCol(1, inc);
    const std::vector<std::u16string> sorted = Column(m, 1);
    auto before = [](const std::u16string& x, const std::u16string& y) {  // bucket, then units
      const unsigned bx = x.empty() ? 0 : x[0] & 0xFF, by = y.empty() ? 0 : y[0] & 0xFF;
      return bx != by ? bx < by : x < y;
    };
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      // Checks only that no neighbour is strictly out of order, so rows with equal keys may stand
      // either way here. Their reversed order is the concern of other tests.
      ASSERT_FALSE(inc == kTrue ? before(sorted[i], sorted[i - 1]) : before(sorted[i - 1], sorted[i]))
          << "IsIncrement=" << inc << " at " << i;
    }
  }
  const std::vector<std::u16string> shown = Column(m, 1);
  // The reference is a plain scan over the texts as shown, which by now are in descending order
  // from the last sort. The probe "zz" uses a letter absent from the alphabet and so has to miss.
  auto first_with = [&](const std::u16string& probe, bool whole) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      if (whole ? shown[i] == probe : shown[i].find(probe) != std::u16string::npos) return static_cast<std::int32_t>(i);
    }
    return -1;
  };
  // Probes a byte per unit and not, one of whose first unit fits a byte but not the rest.
  for (const std::u16string probe : {u"\u00E9", u"a\u00FF", u"\u0100", u"a\u0100", u"\u0161a", u"\u00FF\u00E9b",
                                      u"\u00E9\u0100\u0100", u"zz"}) {
    for (Bool16 whole : {kTrue, kFalse}) {
      SCOPED_TRACE(testing::Message() << "probe length " << probe.size() << " whole=" << whole);
      EXPECT_EQ(m.FindString(0, 1, probe, whole, 0), first_with(probe, whole == kTrue));
    }
  }
  // Without regard to case, a byte-kept text matches its capital (U+00C9 for U+00E9).
  std::int32_t lone = -1;
  for (std::size_t i = 0; i < shown.size() && lone < 0; ++i) {
    if (shown[i] == u"\u00E9" || shown[i] == u"\u00C9") lone = static_cast<std::int32_t>(i);
  }
  // The random keys must include a text that is just one of these two letters, or the checks below
  // would mean nothing. Either probe has to find the first such row, whichever of the two it
  // holds.
  ASSERT_GE(lone, 0);
  EXPECT_EQ(m.FindString(0, 1, u"\u00C9", kTrue, 1), lone);
  EXPECT_EQ(m.FindString(0, 1, u"\u00E9", kTrue, 1), lone);
}

TEST(Sort, RowsWithoutTheColumnSortAsEmpty) {
  TestModel m;
  m.ColumnCount(3);
  Add(m, {u"a", u"b", u"c"});
  Add(m, {u"d"});
  Add(m, {u"e", u"f", u""});
  m.SortByCol(2, kTrue);
  // The second row has no cell in column 2 and the third has an empty one, and both count as equal
  // empty keys, so their order is reversed. The descending sort starts from this result, not from
  // the original list, and reverses them back.
  EXPECT_EQ(Serials(m), (std::vector<std::int32_t>{2, 1, 0}));
  m.SortByCol(2, kFalse);
  EXPECT_EQ(Serials(m), (std::vector<std::int32_t>{0, 1, 2}));
}

// Each sort reverses rows with equal keys, so the sort is not stable, but two in the same
// direction bring them back to their first order. The rows 1, 3, 5 with "same" become 5, 3, 1 and
// then 1, 3, 5 again.
TEST(Sort, SecondSortRestoresTheOrderOfEqualKeys) {
  TestModel m;
  for (int i = 0; i < 6; ++i) Add(m, {i % 2 ? u"same" : u"other"});
  m.SortByCol(0);
  EXPECT_EQ(Serials(m), (std::vector<std::int32_t>{4, 2, 0, 5, 3, 1}));
  m.SortByCol(0);
  EXPECT_EQ(Serials(m), (std::vector<std::int32_t>{0, 2, 4, 1, 3, 5}));
}

TEST(Sort, LongCommonPrefixes) {
  // Keys that agree far beyond the first units, with duplicates.
  const std::u16string p(40, u'k');
  const std::vector<std::u16string> keys = {p + u"b", p, p + u"a", p + u"b", p + u"\0"s, p + u"a", p};
  for (Bool16 inc : {kTrue, kFalse}) {
    TestModel m;
    for (const std::u16string& k : keys) Add(m, {k});
    m.SortByCol(0, inc);
    std::vector<int> expect(keys.size());
    for (std::size_t i = 0; i < expect.size(); ++i) expect[i] = static_cast<int>(i);
    std::sort(expect.begin(), expect.end(), [&](int a, int b) {
      const int c = keys[static_cast<std::size_t>(a)].compare(keys[static_cast<std::size_t>(b)]);
      // The original position breaks ties, the later one first, which mirrors the reversal of
      // equal keys and leaves std::sort no freedom. All keys start with the same unit, so the
      // bucket plays no part.
      return c != 0 ? (inc == kTrue ? c < 0 : c > 0) : a > b;
    });
    std::vector<int> order;
    for (std::int32_t s : Serials(m)) order.push_back(s);
    EXPECT_EQ(order, expect);
  }
}

// Keys made to meet the sort's edges: lengths around each four-unit digit,
// many equal keys and equal prefixes, units that share a low byte, U+0000
// inside and at the end, prefixes long enough for the whole-text
// comparison; checked against a stable sort of the reversed list by
// (bucket, binary key), which is what the bucket rules give. The long
// list sorts in parts on several threads.
TEST(Sort, ManyKeysInTheOrderOfTheBucketRules) {
  std::uint64_t seed = 12345;
  auto next = [&](std::uint64_t bound) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (seed >> 33) % bound;
  };
  // "A", U+0141 and U+0241 share one low byte, and U+0100 and U+0000 share bucket 0 with empty
  // keys. Three draws in four below use only the first two letters, which makes duplicates and
  // shared prefixes frequent.
  const char16_t alphabet[] = {u'a', u'b', u'A', u'\u0141', u'\u0100', u'\0', u'\u0241', u'\uFFFF'};
  // In the long list half the keys fall in one group, larger than the cache
  // the sort splits such groups for.
  bool one_big_group = false;
  auto key = [&]() {
    std::u16string s;
    // Half the keys of the long list start with 4 to 12 times "k" and so fall into one large
    // group. Otherwise one key in six gets a run of 34 to 39 or of 44, and one in six starts with
    // "Juka"; a random tail of up to 9 units follows in every case.
    if (one_big_group && next(2) == 0) {
      s.assign(4 + next(9), u'k');
    } else if (const auto kind = next(6); kind == 0) {
      s.assign(next(3) == 0 ? 44 : 34 + next(6), u'k');  // long shared prefixes
    } else if (kind == 1) {
      s = u"Juka";
    }
    const std::size_t tail = next(10);
    for (std::size_t i = 0; i < tail; ++i) s += alphabet[next(next(4) == 0 ? 8 : 2)];
    return s;
  };
  for (int rows : {3000, 140000}) {
    one_big_group = rows > 100000;
    TestModel m;
    m.ColumnCount(2);
    std::vector<std::u16string> keys;
    for (int r = 0; r < rows; ++r) {
      // About one row in fifty has no cell in the sorted column. Its entry in keys is empty, which
      // keeps keys in step with the serials.
      if (next(50) == 0) {
        Add(m, {u"no second cell"});
        keys.emplace_back();
      } else {
        keys.push_back(key());
        Add(m, {u"row", keys.back()});
      }
    }
    // The short list ends with two ascending sorts in a row, so the reversal of equal keys is also
    // checked on a list already in order.
    const std::vector<Bool16> sorts = rows < 100000 ? std::vector<Bool16>{kTrue, kFalse, kTrue, kTrue}
                                                    : std::vector<Bool16>{kTrue, kFalse};
    for (Bool16 inc : sorts) {
      SCOPED_TRACE(testing::Message() << rows << " rows, IsIncrement=" << inc);
      // Taken before the sort, because equal keys are expected in the reverse of their present
      // order, not of the original one. Reversing the list and sorting it stably gives just that.
      // The serial indexes keys directly, since no row is ever removed.
      std::vector<std::int32_t> expect = Serials(m);
      std::reverse(expect.begin(), expect.end());
      std::stable_sort(expect.begin(), expect.end(), [&](std::int32_t a, std::int32_t b) {
        const std::u16string& x = keys[static_cast<std::size_t>(a)];
        const std::u16string& y = keys[static_cast<std::size_t>(b)];
        const int bx = x.empty() ? 0 : x[0] & 0xFF, by = y.empty() ? 0 : y[0] & 0xFF;
        if (bx != by) return inc == kTrue ? bx < by : bx > by;
        const int c = x.compare(y);
        return inc == kTrue ? c < 0 : c > 0;
      });
      m.SortByCol(1, inc);
      ASSERT_EQ(Serials(m), expect);
    }
  }
}

// Texts whose count no longer fits the block's 16 bits are stored, read,
// found and sorted as any other.
TEST(Sort, LongTextsAroundTheLongCount) {
  TestModel m;
  m.ColumnCount(2);
  std::vector<std::u16string> keys;
  // These lengths lie on both sides of the 16-bit limit, with a short text among them. The last
  // key then gets "y" as its final unit, so it differs from the third only at the very end.
  for (std::size_t len : {65536u, 65534u, 65535u, 3u, 65535u}) {
    keys.push_back(std::u16string(len, u'z'));
    Add(m, {u"r", keys.back()});
  }
  keys.back().back() = u'y';
  std::u16string changed = keys.back();
  ASSERT_EQ(m.EditItemCol(4, 1, changed), kTrue);
  EXPECT_EQ(Column(m, 1), keys);
  // By default the whole text must match. A search for a part would stop at row 0, whose 65536
  // units contain this key. The edited text is the only one with "zy" in it.
  EXPECT_EQ(m.FindString(0, 1, keys[2]), 2);
  EXPECT_EQ(m.FindString(0, 1, std::u16string(65536, u'z')), 0);
  EXPECT_EQ(m.FindString(0, 1, u"zy", kFalse), 4);
  m.SortByCol(1, kTrue);
  // The 65534-unit text is a prefix of the one ending in "y" and so comes before it, and "y" sorts
  // before "z" at the last unit, which puts row 4 before row 2.
  EXPECT_EQ(Serials(m), (std::vector<std::int32_t>{3, 1, 4, 2, 0}));
  m.SortByCol(1, kFalse);
  EXPECT_EQ(Serials(m), (std::vector<std::int32_t>{0, 2, 4, 1, 3}));
}

TEST(Sort, EndsSelectionAndCursorAndRepaintsOnRequest) {
  TestModel m;
  m.mMultiselect = kTrue;
  Fill(m, 4);
  m.SetItemSelected(1, kTrue);
  m.FindRowNode(2);
  m.SortByCol(0, kFalse, kTrue);
  EXPECT_EQ(m.mSelectedIndex, -1);
  EXPECT_EQ(m.mSelectedNode, kNone);
  EXPECT_EQ(m.mCursorIndex, -1);
  EXPECT_EQ(m.mCursorNode, kNone);
  // Row 1 ends up at index 2 in descending order. The sort forgets the remembered row but not the
  // bits, so this call searches, finds the row at its new place and remembers it, which is why the
  // loop below expects a selected index of 2.
  EXPECT_EQ(m.GetFirstSelectedItemID(), 2);  // multiple selection keeps the bits
  EXPECT_EQ(m.repaints, 1);

  const std::vector<std::int32_t> before = Serials(m);
  m.FindRowNode(1);
  // With one column, neither index exists. The order, cursor and selection stay, but the requested
  // repaint is still carried out, one for each call, so the count goes from 1 to 3.
  for (int col : {1, -1}) {
    m.SortByCol(col, kTrue, kTrue);
    EXPECT_EQ(Serials(m), before);
    EXPECT_EQ(m.mCursorIndex, 1);
    EXPECT_EQ(m.mSelectedIndex, 2);
  }
  EXPECT_EQ(m.repaints, 3);
  TestModel empty;
  empty.SortByCol(0, kTrue, kTrue);
  EXPECT_EQ(empty.repaints, 1);
  EXPECT_EQ(empty.mFirstNode, kNone);
}

// ---------------------------------------------------------------------------
// Find

TEST(Find, Cases) {
  TestModel m;
  m.ColumnCount(3);
  Add(m, {u"ABC", u"one"});
  Add(m, {u"", u"x marks"});
  Add(m, {u"abc"});
  Add(m, {u"q", u"", u"zx"});
  Add(m, {u"q", u"x"});
  // Column -1 searches all columns: from row 2, "x" is found in "zx" of row 3. Method 1 ignores
  // case. An empty text looks for cells that exist and are empty, so in column 1 the answer is row
  // 3, not row 2, which has no cell there.
  struct Case {
    int from, col;
    std::u16string text;
    Bool16 whole;
    int meth;
    int expect;
  } cases[] = {
      {0, 0, u"abc", kTrue, 1, 0},    {0, 0, u"abc", kTrue, 0, 2},   {0, 0, u"b", kTrue, 0, -1},
      {0, 0, u"b", kFalse, 0, 2},     {0, 0, u"B", 1, 0, 0},          // only -1 means the whole text
      {0, -1, u"x", kFalse, 0, 1},    {2, -1, u"x", kFalse, 0, 3},   {3, 1, u"x", kTrue, 0, 4},
      {0, 1, u"X", kFalse, 1, 1},     {0, 1, u"X", kFalse, 0, -1},
      {0, 1, u"", kFalse, 1, 3},      // empty: the whole (empty) text, rows without the node do not match
      {0, 2, u"", kTrue, 0, -1},      {0, 0, u"", kTrue, 0, 1},
      {-1, 0, u"q", kTrue, 0, -1},    {5, 0, u"q", kTrue, 0, -1},    {0, 3, u"q", kTrue, 0, -1},
      {4, 0, u"q", kTrue, 0, 4},      {0, 0, u"ABCD", kFalse, 0, -1},
  };
  for (std::int32_t per_part : {65536, 1}) {  // one walk; parts of one row each
    m.SetFindRowsPerPart(per_part);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "from=" << c.from << " col=" << c.col << " whole=" << c.whole
                                      << " meth=" << c.meth << " per_part=" << per_part);
      EXPECT_EQ(m.FindString(c.from, c.col, c.text, c.whole, c.meth), c.expect);
      if (c.expect >= 0) {
        EXPECT_EQ(m.mCursorIndex, c.expect);
        EXPECT_EQ(m.mCursorNode, Rows(m)[static_cast<std::size_t>(c.expect)]);
      } else if (c.from >= 0 && c.from < 5 && c.col < 3) {
        EXPECT_EQ(m.mCursorIndex, 4);  // the cursor followed the rows to the end
      }
    }
  }
}

// A list searched in parts gives what one walk gives, whether its rows lie
// in the order of their nodes or not: filled in order, with rows removed
// and inserted in the middle, sorted, and with nodes reused.
TEST(Find, InPartsAsInOneWalk) {
  TestModel m;
  m.ColumnCount(3);
  const int n = 600;
  for (int r = 0; r < n; ++r) {
    char a[32], b[32];
    // 37 and 600 have no common factor, so the keys are all the numbers from 0 to 599, each once
    // and in mixed order. Sorting by this column later rearranges the rows thoroughly.
    std::snprintf(a, sizeof a, "k%03d", (r * 37) % n);
    std::snprintf(b, sizeof b, "%s%d", r % 50 == 7 ? "Mark" : "name", r % 13);
    if (r % 3 == 0) {
      Add(m, {U(a), U(b)});
    } else {
      char t[8] = "txxxx";
      // Cuts the text to 1 to 5 units, so that the probe "txxxx" meets shorter texts that agree
      // with its beginning. Every third row has no third cell at all.
      t[1 + r % 5] = '\0';
      Add(m, {U(a), U(b), U(t)});
    }
  }
  // The same search as one plain walk over the rows' texts.
  auto reference = [&](const std::vector<NodeRef>& rows, std::int32_t from, std::int32_t col,
                       const std::u16string& text, Bool16 whole) {
    if (from < 0 || from >= m.ItemCount()) return -1;
    for (std::int32_t i = from; i < m.ItemCount(); ++i) {
      for (std::int32_t k = col < 0 ? 0 : col; k < (col < 0 ? 3 : col + 1); ++k) {
        const TextRef* field = m.Store().TextField(rows[static_cast<std::size_t>(i)], k);
        if (field == nullptr) continue;
        const std::u16string s = m.Store().Text(*field).Str();
        if (whole == kTrue ? s == text : s.find(text) != std::u16string_view::npos) return i;
      }
    }
    return -1;
  };
  // Whole-text probes that agree with some texts in length or first unit only, or start with U+0000.
  const std::u16string probes[] = {u"Mark7", u"ark",   u"k599", u"k000",          u"txxxx",
                                   u"none",  u"name12", u"a",   u"\0a"s, u"\0"s};
  auto check = [&](const char* state) {
    const std::vector<NodeRef> rows = Rows(m);
    for (std::int32_t per_part : {65536, 1, 7, 64}) {
      m.SetFindRowsPerPart(per_part);
      for (const std::u16string& probe : probes) {
        for (std::int32_t col : {-1, 0, 1, 2}) {
          for (Bool16 whole : {kTrue, kFalse}) {
            for (std::int32_t from : {0, 1, 299, n / 2 - 3, m.ItemCount() - 1}) {
              SCOPED_TRACE(testing::Message() << state << " per_part=" << per_part << " col=" << col
                                              << " whole=" << whole << " from=" << from);
              const std::int32_t want = reference(rows, from, col, probe, whole);
              ASSERT_EQ(m.FindString(from, col, probe, whole, 0), want);
              // The cursor must end on the match, or on the last row after a miss, however the
              // work was split. A search in parts has to put it there itself, even if a later part
              // was the first to finish.
              const std::int32_t at = want >= 0 ? want : m.ItemCount() - 1;
              EXPECT_EQ(m.mCursorIndex, at);
              EXPECT_EQ(m.mCursorNode, rows[static_cast<std::size_t>(at)]);
            }
          }
        }
      }
    }
  };
  check("in order");
  // Removing index 250 forty times takes out forty neighbouring rows, since the next one moves up
  // each time. The twenty rows inserted afterwards take nodes freed here, so row order and node
  // order no longer agree.
  for (int r = 0; r < 40; ++r) ASSERT_EQ(m.RemoveItem(250), kTrue);
  check("removed");
  for (int r = 0; r < 20; ++r) Add(m, {u"k599", u"Mark7"}, 100 + r);  // in the freed nodes
  check("inserted");
  m.SortByCol(0, kTrue);
  check("sorted");
  // Matches only at the first and at the last row.
  m.CLEAR(kFalse);
  // One row starts with U+0000, so the last two probes have a match, and "edge" stands only in the
  // first and last rows. The search from row 1 has to pass the first and go all the way to the
  // end.
  for (int r = 0; r < n; ++r) Add(m, {r == 5 ? u"\0a"s : u"a"s, r == 0 || r == n - 1 ? u"edge" : u"mid"});
  check("edges");
  EXPECT_EQ(m.FindString(1, 1, u"edge", kTrue, 0), n - 1);
}

// ---------------------------------------------------------------------------
// Allocation failure

TEST(AllocationFailure, NoRowNodeNoRow) {
  for (int at : {-1, 0, 1}) {
    TestModel m;
    Fill(m, 2);
    m.FindRowNode(1);
    const std::vector<std::int32_t> before = Serials(m);
    // The next node request fails, which is the one for the row itself. No serial is used up and
    // nothing is repainted, though a repaint was asked for.
    m.Store().FailNodeAllocations(1);
    StringArray a{u"x"};
    EXPECT_EQ(m.InsertItem(a, at, kTrue), kFalse);
    EXPECT_EQ(Serials(m), before);
    EXPECT_EQ(m.mLastRowSerial, 1);
    // The row to insert before is looked up ahead of the allocation, so a given position moves the
    // cursor even when the insert then fails. An append needs no lookup and leaves it on row 1.
    EXPECT_EQ(m.mCursorIndex, at < 0 ? 1 : at);
    EXPECT_EQ(m.repaints, 0);
    EXPECT_EQ(m.Store().LiveNodes(), 2u);
  }
}

TEST(AllocationFailure, NoTextBlockStoresEmpty) {
  TestModel m;
  m.ColumnCount(3);
  // The arguments are how many requests fail and how many succeed before that. Only "b" is lost:
  // the row is still reported as inserted, and "c" after it is stored.
  m.Store().FailTextAllocations(1, 1);  // the second text
  StringArray a{u"a", u"b", u"c"};
  EXPECT_EQ(m.InsertItem(a), kTrue);
  EXPECT_EQ(Column(m, 1), std::vector<std::u16string>{u""});
  EXPECT_EQ(Column(m, 2), std::vector<std::u16string>{u"c"});
  EXPECT_EQ(m.mColumns[1].MaxWidth, 7 + 1 + 6);  // measured all the same
  m.Store().FailTextAllocations(1);
  std::u16string s = u"new";
  EXPECT_EQ(m.EditItemCol(0, 2, s), kTrue);
  // The old text is not kept when the new one finds no memory: the cell ends up empty and the call
  // still reports success. Only "a" remains as a live text.
  EXPECT_EQ(Column(m, 2), std::vector<std::u16string>{u""});
  EXPECT_EQ(m.Store().LiveTexts(), 1u);
}

TEST(AllocationFailure, CellNodesAreTriedFourTimes) {
  // The row node counts as the first request, so after = 1 aims the failures at column 1. With
  // three failures the fourth try succeeds. With four the row ends there: the next request would
  // have worked, but no later column is attempted, since cells can only be added at the end of the
  // chain.
  struct Case {
    std::uint32_t fails, after;
    int chain;
    std::vector<std::u16string> expect;
  } cases[] = {
      {3, 1, 4, {u"a", u"b", u"c", u"d"}},   // three misses on column 1, then it works
      {4, 1, 1, {u"a", u"", u"", u""}},      // four misses: gives up at column 1
      {4, 2, 2, {u"a", u"b", u"", u""}},
      {7, 1, 1, {u"a", u"", u"", u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fails=" << c.fails << " after=" << c.after);
    TestModel m;
    m.ColumnCount(4);
    m.Store().FailNodeAllocations(c.fails, c.after);
    StringArray a{u"a", u"b", u"c", u"d"};
    EXPECT_EQ(m.InsertItem(a), kTrue);
    EXPECT_EQ(ChainLength(m, m.FindRowNode(0)), c.chain);
    StringArray out;
    m.GetItem(0, out);
    EXPECT_EQ(out.Items, c.expect);
  }
}

TEST(AllocationFailure, EditItemColTriesOnce) {
  TestModel m;
  m.ColumnCount(4);
  m.repaints = 0;
  Add(m, {u"a"});
  // Column 1's cell is made and column 2's fails at once, with no further try. The cell already
  // made stays, so the chain is 2 long, and the second call continues from there.
  m.Store().FailNodeAllocations(1, 1);  // column 2's empty cell
  std::u16string s = u"x";
  EXPECT_EQ(m.EditItemCol(0, 3, s, kTrue), kFalse);
  EXPECT_EQ(ChainLength(m, m.FindRowNode(0)), 2);
  EXPECT_EQ(m.repaints, 0);
  EXPECT_EQ(m.EditItemCol(0, 3, s, kTrue), kTrue);
  EXPECT_EQ(Column(m, 3), std::vector<std::u16string>{u"x"});
}

TEST(AllocationFailure, ExhaustedIndexSpace) {
  TestModel m;
  m.Store().LimitChunks(1, 2);  // one node chunk, one text chunk
  // A node chunk gives out one node fewer than its size, so this many one-column rows use it up
  // exactly.
  const std::int32_t capacity = RowStore::kNodesPerChunk - 1;
  for (std::int32_t i = 0; i < capacity; ++i) {
    // Only the first row takes a text block, which claims the single text chunk early. The other
    // rows are empty and need none.
    StringArray a{i == 0 ? u"t" : u""};  // the one text chunk
    ASSERT_EQ(m.InsertItem(a), kTrue);
  }
  StringArray a{u"x"};
  EXPECT_EQ(m.InsertItem(a), kFalse);
  EXPECT_EQ(m.ItemCount(), capacity);
  // Frees one node, so the next insert fails on its text alone. That counts as success with an
  // empty text, unlike a missing row node, which makes the insert fail.
  m.RemoveItem(0);
  StringArray big{std::u16string(400000, u'b')};  // needs a second text chunk
  EXPECT_EQ(m.InsertItem(big), kTrue);
  EXPECT_EQ(Column(m, 0).back(), u"");
  m.CLEAR();
  EXPECT_EQ(m.Store().ReservedBytes(), 0u);
}

// ---------------------------------------------------------------------------
// Row store

TEST(RowStore, TextsOfEverySizeRoundTripAndBlocksAreReused) {
  RowStore st;
  std::vector<std::pair<TextRef, std::u16string>> texts;
  // Around the granules, the exact classes' end (511, 512), the largest
  // class (32767) and the long count (65535 and on).
  for (std::size_t len : {1u, 2u, 3u, 10u, 500u, 511u, 512u, 2044u, 2045u, 32767u, 32768u, 65534u, 65535u, 65536u,
                          70000u, 200000u, 1u << 20}) {
    std::u16string s(len, u'a');
    // The units cover 0xD000 to 0xDFFF, surrogates included, so the store has to keep them as
    // plain numbers. The factor is odd, so 4096 units in a row are all different and a shifted or
    // truncated copy shows up.
    for (std::size_t i = 0; i < len; ++i) s[i] = static_cast<char16_t>(0xD000 + (i * 7919) % 4096);
    const TextRef ref = st.MakeText(s);
    ASSERT_NE(ref, kNone);
    texts.emplace_back(ref, s);
  }
  for (const auto& [ref, s] : texts) EXPECT_EQ(st.Text(ref), s);
  EXPECT_EQ(st.MakeText(u""), kNone);
  EXPECT_EQ(st.Text(kNone), u"");
  const std::size_t reserved = st.ReservedBytes();
  for (int round = 0; round < 3; ++round) {
    // The pairs are taken by reference so that the new reference replaces the freed one. The old
    // one must not be used after FreeText.
    for (auto& [ref, s] : texts) {
      st.FreeText(ref);
      ref = st.MakeText(s);
    }
  }
  EXPECT_EQ(st.ReservedBytes(), reserved);  // freed blocks served the same sizes again
  for (const auto& [ref, s] : texts) EXPECT_EQ(st.Text(ref), s);
  EXPECT_EQ(st.LiveTexts(), texts.size());
}

// Texts whose units all fit a byte are kept a byte each; one unit past
// U+00FF anywhere keeps the whole text as UTF-16. Both read back as made,
// around the inline and long-count lengths, and a block freed in one form
// serves a text of the other.
TEST(RowStore, TextsKeptAByteEachAndWideReadBackAlike) {
  RowStore st;
  struct Made {
    TextRef ref;
    std::u16string text;
    bool narrow;
  };
  std::vector<Made> made;
  for (std::size_t len : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 100u, 32766u, 32767u, 32768u, 70000u}) {
    std::u16string ascii(len, u'a'), latin(len, u'\u00FF');
    for (std::size_t i = 0; i < len; ++i) ascii[i] = static_cast<char16_t>(0x20 + (i * 13) % 95);
    for (std::size_t i = 0; i < len; i += 3) latin[i] = static_cast<char16_t>(0x80 + i % 128);
    std::vector<std::pair<std::u16string, bool>> forms = {{ascii, true}, {latin, true}};
    // For short lengths some of these positions coincide, which only adds the same text again.
    // Each length therefore always contributes five texts.
    for (std::size_t at : {std::size_t(0), len / 2, len - 1}) {  // one wide unit first, amid, last
      std::u16string w = ascii;
      w[at] = u'\u0100';
      forms.emplace_back(w, false);
    }
    for (const auto& [text, narrow] : forms) {
      const TextRef ref = st.MakeText(text);
      ASSERT_NE(ref, kNone);
      made.push_back({ref, text, narrow});
    }
  }
  auto check = [&] {
    for (const Made& m : made) {
      const TextSpan t = st.Text(m.ref);
      ASSERT_EQ(t.narrow(), m.narrow) << "length " << m.text.size();
      ASSERT_EQ(t.size(), m.text.size());
      ASSERT_EQ(t.Str(), m.text);
      ASSERT_TRUE(t == m.text);
      std::u16string scratch;
      ASSERT_EQ(t.View(scratch), m.text);
    }
  };
  check();
  // Compared across forms as their units are.
  for (std::size_t i = 0; i < made.size(); i += 5) {
    for (std::size_t j = 0; j < made.size(); j += 3) {
      const int want = std::u16string_view(made[i].text).compare(made[j].text);
      const int got = st.Text(made[i].ref).compare(st.Text(made[j].ref));
      ASSERT_EQ((got > 0) - (got < 0), (want > 0) - (want < 0)) << i << " against " << j;
      ASSERT_EQ(st.Text(made[i].ref) == st.Text(made[j].ref), want == 0);
    }
  }
  // Freed and made again the other way round: narrow texts where wide ones were.
  for (std::size_t i = 0; i + 1 < made.size(); i += 2) {
    // Both blocks are freed before either text is made again, so a block from the pair can serve
    // the other text. The expected form is swapped along with the text.
    st.FreeText(made[i].ref);
    st.FreeText(made[i + 1].ref);
    std::swap(made[i].text, made[i + 1].text);
    std::swap(made[i].narrow, made[i + 1].narrow);
    made[i].ref = st.MakeText(made[i].text);
    made[i + 1].ref = st.MakeText(made[i + 1].text);
  }
  check();
  EXPECT_EQ(st.LiveTexts(), made.size());
}

// The units depend only on the length and the seed, so neighbouring texts differ and a block
// overwritten by another text is noticed. They run from 0x20 to 0xD01F, which stays below the
// surrogates and gives both stored forms.
std::u16string Pattern(std::size_t len, std::size_t seed) {
  std::u16string s(len, u'a');
  for (std::size_t j = 0; j < len; ++j) s[j] = static_cast<char16_t>(0x20 + (seed * 31 + j * 7) % 0xD000);
  return s;
}

TEST(RowStore, ShortTextsOfEveryLengthRoundTripAcrossChunks) {
  RowStore st;
  std::vector<std::pair<TextRef, std::u16string>> texts;
  for (std::size_t i = 0; i < 150000; ++i) {  // about 6 MiB of blocks
    std::u16string s = Pattern(1 + i % 40, i);
    // MakeText has finished before the pair is built, and std::move by itself moves nothing, so
    // the text is still intact when it is stored, whichever argument is evaluated first.
    texts.emplace_back(st.MakeText(s), std::move(s));
    ASSERT_NE(texts.back().first, kNone);
  }
  // Every third text is replaced by one of another length, so freed blocks meet requests of a
  // different size while the texts around them must stay unchanged.
  for (std::size_t i = 0; i < texts.size(); i += 3) {
    st.FreeText(texts[i].first);
    texts[i].second = Pattern(1 + (i + 5) % 40, i + 1);
    texts[i].first = st.MakeText(texts[i].second);
  }
  for (const auto& [ref, s] : texts) ASSERT_EQ(st.Text(ref), s);
  EXPECT_EQ(st.LiveTexts(), texts.size());
}

// Chunks a store gives back are handed to the next store; one still in use never is.
TEST(RowStore, ChunksGivenBackServeOnlyLaterAllocations) {
  auto fill = [](RowStore& st, std::size_t seed, std::vector<std::pair<TextRef, std::u16string>>& texts,
                 std::vector<NodeRef>& nodes) {
    for (std::size_t i = 0; i < 60000; ++i) {
      std::u16string s = Pattern(1 + i % 23, seed + i);
      texts.emplace_back(st.MakeText(s), std::move(s));
      nodes.push_back(st.AllocNode());
      // Checked before the serial is written: a node must come out zeroed even when its chunk was
      // used by another store and still holds old data.
      EXPECT_EQ(st.At(nodes.back()).Serial, 0);
      st.At(nodes.back()).Serial = static_cast<std::int32_t>(seed + i);
    }
    for (std::size_t len : {std::size_t(524285), std::size_t(200000)}) {  // 1 MiB exactly, and larger than a class
      std::u16string s = Pattern(len, seed);
      texts.emplace_back(st.MakeText(s), std::move(s));
    }
  };
  auto check = [](RowStore& st, std::size_t seed, const std::vector<std::pair<TextRef, std::u16string>>& texts,
                  const std::vector<NodeRef>& nodes) {
    for (const auto& [ref, s] : texts) ASSERT_EQ(st.Text(ref), s);
    for (std::size_t i = 0; i < nodes.size(); ++i) ASSERT_EQ(st.At(nodes[i]).Serial, std::int32_t(seed + i));
  };
  RowStore kept, first;
  std::vector<std::pair<TextRef, std::u16string>> kept_texts, first_texts, second_texts;
  std::vector<NodeRef> kept_nodes, first_nodes, second_nodes;
  fill(kept, 1, kept_texts, kept_nodes);
  fill(first, 2, first_texts, first_nodes);
  // Reset makes every reference into this store invalid, so the lists are cleared before it is
  // filled again. The store named kept is never reset, and its contents are checked at the very
  // end to show that none of its chunks was handed on.
  first.Reset();
  EXPECT_EQ(first.ReservedBytes(), 0u);
  first_texts.clear();
  first_nodes.clear();
  fill(first, 3, first_texts, first_nodes);
  check(first, 3, first_texts, first_nodes);
  RowStore second;
  first.Reset();
  fill(second, 4, second_texts, second_nodes);
  check(kept, 1, kept_texts, kept_nodes);
  check(second, 4, second_texts, second_nodes);
}

// A store large enough to give each column its own chunks keeps every node
// and text whichever column it was made for, and reuses freed ones in any.
TEST(RowStore, ColumnLanesKeepAndReuseEverything) {
  RowStore st;
  std::vector<std::pair<TextRef, std::u16string>> texts;
  std::vector<NodeRef> nodes;
  const std::size_t count = 9 * RowStore::kNodesPerChunk;  // past the point where lanes start
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t lane = static_cast<std::uint32_t>(i % 6);
    Cell* p = nullptr;
    nodes.push_back(st.AllocCell(p, lane));
    ASSERT_NE(nodes.back(), kNone);
    // The pointer passed out and the returned reference must name the same cell, since the list
    // may fill a cell through either.
    ASSERT_EQ(p, &st.CellAt(nodes.back()));
    EXPECT_EQ(p->Text, kNone);
    EXPECT_EQ(p->NextCell, kNone);
    p->Text = static_cast<TextRef>(i);  // any payload: the store never reads a cell's fields
    std::u16string s = Pattern(1 + i % 19, i);
    texts.emplace_back(st.MakeText(s, lane), std::move(s));
    ASSERT_NE(texts.back().first, kNone);
  }
  for (std::size_t i = 0; i < count; i += 2) {
    st.FreeCell(nodes[i]);
    st.FreeText(texts[i].first);
  }
  for (std::size_t i = 0; i < count; i += 2) {
    Cell* p = nullptr;
    // Half the cells and texts are freed and then requested for another lane than before. All
    // other contents have to survive, and the live counts return to their former value.
    nodes[i] = st.AllocCell(p, static_cast<std::uint32_t>((i + 1) % 6));
    p->Text = static_cast<TextRef>(i);
    texts[i].second = Pattern(1 + (i + 3) % 19, i + 7);
    texts[i].first = st.MakeText(texts[i].second, static_cast<std::uint32_t>((i + 3) % 6));
  }
  for (std::size_t i = 0; i < count; ++i) {
    ASSERT_EQ(st.CellAt(nodes[i]).Text, static_cast<TextRef>(i));
    ASSERT_EQ(st.Text(texts[i].first), texts[i].second);
  }
  EXPECT_EQ(st.LiveNodes(), count);
  EXPECT_EQ(st.LiveTexts(), count);
  std::vector<NodeRef> sorted = nodes;
  std::sort(sorted.begin(), sorted.end());
  // Equal references would stand side by side after sorting, so one pass is enough to find a node
  // that was given out twice.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());  // no node handed out twice
}

// The same through the list: rows stored after the lanes start, edited,
// removed and found, read back as stored.
TEST(RowStore, ALongListReadsBackAcrossColumnLanes) {
  TestModel m;
  m.ColumnCount(5);
  auto cell = [](int r, int c) {
    char name[32];
    std::snprintf(name, sizeof name, "r%dc%d", r, c);
    return U(name);
  };
  const int rows = 120000;  // 600000 nodes: past the point where lanes start
  for (int r = 0; r < rows; ++r) {
    StringArray a({cell(r, 0), cell(r, 1), cell(r, 2), cell(r, 3), cell(r, 4)});
    ASSERT_EQ(m.InsertItem(a), kTrue);
  }
  // Before row r is removed, r / 1000 earlier rows are already gone, so its index is that much
  // lower: row 1000 is by then at index 999.
  for (int r = 0; r < rows; r += 1000) ASSERT_EQ(m.RemoveItem(r - r / 1000), kTrue);
  StringArray mid({u"m0", u"m1", u"m2", u"m3", u"m4"});
  ASSERT_EQ(m.InsertItem(mid, 5), kTrue);
  std::u16string edited = u"edited in column three";
  ASSERT_EQ(m.EditItemCol(7, 3, edited), kTrue);
  ASSERT_EQ(m.ItemCount(), rows - rows / 1000 + 1);
  // i is the present index and r the original row number. Rows divisible by 1000 are skipped, and
  // the inserted row at 5 uses up an index but no original number. So index 4 holds row 5, index 6
  // row 6 and index 7 row 7, the one that was edited.
  for (std::int32_t i = 0, r = 0; i < m.ItemCount(); ++i) {
    StringArray got;
    ASSERT_EQ(m.GetItem(i, got), kTrue);
    if (i == 5) {
      ASSERT_EQ(got.Items, mid.Items);
      continue;
    }
    if (r % 1000 == 0) ++r;  // removed
    for (int c = 0; c < 5; ++c) {
      const std::u16string want = i == 7 && c == 3 ? edited : cell(r, c);
      ASSERT_EQ(got.Items[static_cast<std::size_t>(c)], want) << "row " << i << " column " << c;
    }
    ++r;
  }
  EXPECT_EQ(m.FindString(0, 2, cell(rows - 1, 2)), m.ItemCount() - 1);
  EXPECT_EQ(m.FindString(0, 3, u"EDITED IN", kFalse, 1), 7);
}

TEST(RowStore, NodesAreReusedAndStayPut) {
  RowStore st;
  std::vector<NodeRef> refs;
  for (int i = 0; i < 70000; ++i) {
    refs.push_back(st.AllocNode());
    st.At(refs.back()).Serial = i;
  }
  // Taken once all nodes exist and compared after half of them were freed and handed out again: a
  // node's address must not change, so references kept by a caller stay good.
  const Node* first = &st.At(refs[0]);
  EXPECT_EQ(std::count(refs.begin(), refs.end(), kNone), 0);
  for (int i = 0; i < 70000; i += 2) st.FreeNode(refs[static_cast<std::size_t>(i)]);
  const std::size_t reserved = st.ReservedBytes();
  // As many nodes are requested as were freed, so no new memory may be reserved. The odd ones were
  // never freed and must keep their serials.
  for (int i = 0; i < 70000; i += 2) {
    const NodeRef r = st.AllocNode();
    EXPECT_EQ(st.At(r).Serial, 0);  // handed out zeroed
  }
  EXPECT_EQ(st.ReservedBytes(), reserved);
  EXPECT_EQ(&st.At(refs[0]), first);
  EXPECT_EQ(st.At(refs[1]).Serial, 1);
}

TEST(RowStore, MemoryPerCellStaysWithinBudget) {
  TestModel m;
  m.ColumnCount(5);
  std::size_t units = 0;
  // With five columns this makes 262140 nodes. ReservedBytes counts whole chunks, so a row count
  // that left a chunk mostly empty would raise the figure per cell without any change in the
  // store.
  const int rows = 52428;  // fills four node chunks
  for (int r = 0; r < rows; ++r) {
    std::vector<std::u16string> cells;
    for (int c = 0; c < 5; ++c) {
      cells.emplace_back(static_cast<std::size_t>(1 + (r * 7 + c * 3) % 17), u'x');
      units += cells.back().size();
    }
    StringArray a(cells);
    ASSERT_EQ(m.InsertItem(a), kTrue);
  }
  // What is reserved beyond two bytes per text unit is spread over all cells and may come to at
  // most 48 bytes each. A larger node or coarser text blocks would show up here.
  const double per_cell = (static_cast<double>(m.Store().ReservedBytes()) - 2.0 * units) / (rows * 5.0);
  EXPECT_LE(per_cell, 48.0);
}

}  // namespace
}  // namespace gm::model
