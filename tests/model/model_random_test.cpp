// Random sequences of list operations run against the list model and against
// a plain reference (a vector of rows, the rules followed literally, the
// sort as the bucket and insertion walk it describes), comparing every
// observable after every step. Allocation failures are injected into both in
// the same places.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/list_model.h"
#include "model/null_control.h"
#include "model/test_measure.h"
#include "platform/textcompare.h"

namespace gm::model {
namespace {

// Each RandomRun holds the model under test and a Reference and feeds both from one generator:
// Step picks an operation, draws its arguments once and applies them to both sides, then Compare
// checks the whole state. Arguments are drawn from the reference's current size and texts, so a
// seed replays the same run as long as the two sides agree. Rows carry an id in the reference,
// which Compare translates to the model's nodes to check the cursor and the selection. Injected
// failures stay armed across steps, so the reference must ask its schedules in the same order and
// number as the model allocates. The first mismatch ends the run with the last operations printed.
class TestModel : public test::NullControl, public ListModel {
 public:
  TestModel() : ListModel(static_cast<ModelServices&>(*this)) {
    InitRowsAndColumns();
    // Compare expects mListHeight to be 19 times the row count, so both numbers must change
    // together.
    mRowHeight = 19;
    // Has to agree with Reference::checkBox, for which AutoWidth adds 2 + 13 pixels to column 0.
    mHasCheckBox = kTrue;
  }
  int repaints = 0, notifications = 0;
  // The reference measures headers bold in AutoWidth and cells plain in Widen, so the model has to
  // switch this on for a header and back off again. Left on, it would reach the measuring of later
  // cells.
  bool bold = false;

 protected:
  std::int32_t MeasureWidth(std::u16string_view text) override { return FixedWidth(text, bold); }
  std::int32_t MeasureHeight(std::u16string_view) override { return 13; }
  bool SurfaceFontBold() override { return bold; }
  void SetSurfaceFontBold(bool b) override { bold = b; }
  void Repaint() override { ++repaints; }
  void PropertyChanged(std::u16string_view) override { ++notifications; }
};

// Failure schedule with the store's meaning: after `skip` successes, `fail` failures.
struct Schedule {
  std::uint32_t skip = 0, fail = 0;
  // With skip 2 and fail 1 the answers are false, false, true, then false from there on. Testing
  // fail first leaves an unarmed schedule unchanged.
  bool Fails() {
    if (fail == 0) return false;
    if (skip > 0) return --skip, false;
    return --fail, true;
  }
};

// Each replacement works on the result of the one before. The pair has to go first: u"a\r\nb" then
// becomes three units with one space, where replacing u"\r" first would leave two spaces and a
// wider text.
std::u16string SingleLine(std::u16string_view s) {
  std::u16string out(s);
  auto replace = [&](std::u16string_view from) {
    std::u16string r;
    for (std::size_t i = 0; i < out.size();) {
      if (out.compare(i, from.size(), from) == 0) {
        r += u' ';
        i += from.size();
      } else {
        r += out[i++];
      }
    }
    out = r;
  };
  replace(u"\r\n");
  replace(u"\r");
  replace(u"\n");
  return out;
}

// The plain model of the list. Its methods follow the order in which the model moves the cursor
// and allocates, because both show in Compare even when an operation returns kFalse.
struct Reference {
  struct Row {
    // Stands for the identity of the row's node: it stays with the row when sorting or inserting
    // changes its index, and is not handed out twice.
    int id;
    // In flags, bit 1 is the multi-selection mark and bit 2 the check mark. Higher bits given at
    // insertion are kept until SetAll clears a mark.
    std::int32_t serial, flags;
    std::vector<std::u16string> cells;  // one per node of the chain
  };
  std::vector<Row> rows;
  // There is at least one column at all times: SetColumnCount raises smaller counts to 1 and
  // RemoveCol refuses column 0.
  std::vector<ColumnInfo> cols = std::vector<ColumnInfo>(1);
  std::int32_t lastSerial = -1, selIndex = -1, cursorIndex = -1, vmax = 0, vvalue = 0;
  int selId = -1, cursorId = -1, nextId = 0, repaints = 0, notifications = 0;
  Bool16 multi = kFalse, checkBox = kTrue;
  Schedule nodes, texts;

  std::int32_t Count() const { return static_cast<std::int32_t>(rows.size()); }
  int ColCount() const { return static_cast<int>(cols.size()); }
  // Counts kTrue alone; another non-zero value asks for no repaint.
  void Paint(Bool16 a) { repaints += a == kTrue; }
  // A successful lookup moves the cursor, even for a method that only reads. A failed one leaves
  // it where it was, which is why callers test the column before they call this.
  bool Find(std::int32_t i) {
    if (i < 0 || i >= Count()) return false;
    cursorIndex = i;
    cursorId = rows[static_cast<std::size_t>(i)].id;
    return true;
  }
  // An empty text must not reach texts.Fails(), since it takes no block and would use up a
  // scheduled failure. A failed allocation stores an empty text and is not reported to the caller.
  std::u16string Stored(const std::u16string& s) { return s.empty() || texts.Fails() ? std::u16string() : s; }
  void Widen(int c, const std::u16string& s) {
    cols[static_cast<std::size_t>(c)].MaxWidth =
        std::max(cols[static_cast<std::size_t>(c)].MaxWidth, FixedWidth(SingleLine(s), false) + 6);
  }
  // Array index i is also the column. With LBound -1 column 0 takes Items[1] and Items[0] is
  // skipped; with LBound 1 the test at i = 0 returns before anything is stored. Existing cells are
  // overwritten and those past the array's end stay as they are.
  void CreateCols(Row& r, const StringArray& a) {
    if (a.Empty()) return;
    int tries = 0;
    for (int i = 0; i <= a.UBound() && i < ColCount();) {
      if (i < a.LBound) return;
      const std::u16string& s = a.Items[static_cast<std::size_t>(i - a.LBound)];
      // The column widens before the text is stored, so it keeps the new width even if the cell or
      // the text cannot be allocated.
      Widen(i, s);
      if (static_cast<std::size_t>(i) < r.cells.size()) {
        r.cells[static_cast<std::size_t>(i)] = Stored(s);
        ++i;
      } else if (nodes.Fails()) {
        // A miss retries the same column. Three misses in a row followed by a success still give
        // the cell; the fourth ends the row with the cells it has. A success starts the count
        // again.
        if (++tries == 4) return;
      } else {
        r.cells.push_back(Stored(s));
        tries = 0;
        ++i;
      }
    }
  }
  // An index outside 0..Count() - 1 appends, any other inserts before that row. The result depends
  // on the row's own node alone: missing cells or texts still give kTrue.
  Bool16 Insert(const StringArray& a, std::int32_t at, Bool16 refresh, std::int32_t check) {
    std::size_t pos;
    if (Count() == 0 || at >= Count() || at < 0) {
      if (nodes.Fails()) return kFalse;
      pos = rows.size();
    } else {
      // Comes before the allocation, so an insert that fails here still leaves the cursor on row
      // at.
      Find(at);
      if (nodes.Fails()) return kFalse;
      pos = static_cast<std::size_t>(at);
    }
    ++lastSerial;
    // The row starts with one empty cell because its own node is the cell of column 0; only
    // further columns cost more nodes.
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(pos), Row{nextId++, lastSerial, check, {u""}});
    CreateCols(rows[pos], a);
    cursorIndex = static_cast<std::int32_t>(pos);
    cursorId = rows[pos].id;
    vmax = Count() - 1;
    // The position test keeps appends out: with at = -1 and row 2 selected, selIndex >= at alone
    // would move the selection to 3.
    if (pos < rows.size() - 1 && selIndex >= at) ++selIndex;
    Paint(refresh);
    return kTrue;
  }
  Bool16 Remove(std::int32_t at, Bool16 refresh) {
    if (!Find(at)) return kFalse;
    cursorIndex = -1, cursorId = -1;
    const std::size_t p = static_cast<std::size_t>(at);
    if (at < selIndex) {
      --selIndex;
    } else if (at == selIndex || rows[p].id == selId) {
      selIndex = -1, selId = -1;
    }
    // After removing row 1 of three the cursor is on the row that takes its place, again at index
    // 1. Removing the first or the last row leaves no cursor. The id has to be read before the
    // erase.
    if (p > 0 && p + 1 < rows.size()) {
      cursorIndex = at, cursorId = rows[p + 1].id;
    } else if (rows.size() == 1) {
      lastSerial = -1;
    }
    rows.erase(rows.begin() + at);
    if (rows.empty()) {
      for (ColumnInfo& c : cols) c.MaxWidth = 0;
    }
    vmax = Count() - 1;
    // Removing the only row brings vmax to -1 and a value of 0 down to -1 as well, whereas Clear
    // sets both to 0.
    if (vvalue > Count() - 1) vvalue = Count() - 1;
    Paint(refresh);
    return kTrue;
  }
  // Keeps the columns with their headers and widths and resets just MaxWidth. It repaints on
  // request even if the list was already empty.
  void Clear(Bool16 refresh) {
    rows.clear();
    lastSerial = -1, cursorIndex = -1, cursorId = -1, selIndex = -1, selId = -1;
    for (ColumnInfo& c : cols) c.MaxWidth = 0;
    vmax = 0, vvalue = 0;
    Paint(refresh);
  }
  Bool16 Edit(std::int32_t at, const StringArray& a, Bool16 refresh) {
    if (!Find(at)) return kFalse;
    CreateCols(rows[static_cast<std::size_t>(at)], a);
    Paint(refresh);
    return kTrue;
  }
  Bool16 EditCol(std::int32_t at, int col, const std::u16string& s, Bool16 refresh) {
    if (col < 0 || col >= ColCount() || !Find(at)) return kFalse;
    Row& r = rows[static_cast<std::size_t>(at)];
    // Walks the chain and lengthens it on the way: for column 3 of a row with one cell it appends
    // three empty cells, then writes the last. If a node fails, the size stays put and the loop
    // ends with kFalse, keeping the cells already added, without widening or repainting.
    for (std::size_t k = 0; k < r.cells.size(); ++k) {
      if (static_cast<int>(k) == col) {
        r.cells[k] = Stored(s);
        Widen(col, s);
        Paint(refresh);
        return kTrue;
      }
      if (k + 1 == r.cells.size() && !nodes.Fails()) r.cells.push_back(u"");
    }
    return kFalse;
  }
  Bool16 GetCol(std::int32_t at, int col, std::u16string& out) {
    if (col < 0 || col >= ColCount() || !Find(at)) return kFalse;
    const Row& r = rows[static_cast<std::size_t>(at)];
    // A row may have fewer cells than there are columns; a missing one reads as an empty text and
    // is not created.
    out = static_cast<std::size_t>(col) < r.cells.size() ? r.cells[static_cast<std::size_t>(col)] : u"";
    return kTrue;
  }
  // Setting the current count does nothing. Fewer columns cut the longer rows, more columns add no
  // cells to existing rows. Any change costs two repaints and one notification.
  void SetColumnCount(int v) {
    v = std::max(v, 1);
    if (v == ColCount()) return;
    cols.resize(static_cast<std::size_t>(v));
    for (Row& r : rows) {
      if (r.cells.size() > static_cast<std::size_t>(v)) r.cells.resize(static_cast<std::size_t>(v));
    }
    repaints += 2;
    ++notifications;
  }
  Bool16 RemoveCol(int c, Bool16 refresh) {
    // Column 0 cannot go, since its cell is the row's own node.
    if (c <= 0 || c >= ColCount()) return kFalse;
    for (Row& r : rows) {
      if (static_cast<std::size_t>(c) < r.cells.size()) r.cells.erase(r.cells.begin() + c);
    }
    cols.erase(cols.begin() + c);
    Paint(refresh);
    return kTrue;
  }
  void AutoWidth(int c) {
    ColumnInfo& info = cols[static_cast<std::size_t>(c)];
    info.MaxWidth = std::max(info.MaxWidth, FixedWidth(info.HeaderValue, true) + 6);
    // The cap applies to Width alone. A MaxWidth of 50 gives 65 for column 0 with check boxes and
    // 50 for another column; a MaxWidth of 3000 stays 3000 with a Width of 2048.
    info.Width = std::min(2048, info.MaxWidth + (c == 0 && checkBox == kTrue ? 2 + 13 : 0));
  }
  bool Multi() const { return multi == kTrue; }
  Bool16 GetSelected(std::int32_t at) {
    if (!Find(at)) return kFalse;
    const Row& r = rows[static_cast<std::size_t>(at)];
    // The two modes keep separate state: flags in multi-selection, the remembered id otherwise. A
    // mark set in one mode survives a switch to the other and back.
    return ToBool16(Multi() ? (r.flags & 1) != 0 : r.id == selId);
  }
  Bool16 SetSelected(std::int32_t at, Bool16 on, Bool16 refresh) {
    if (!Find(at)) return kFalse;
    Row& r = rows[static_cast<std::size_t>(at)];
    if (Multi()) r.flags = on == kTrue ? (r.flags | 1) : (r.flags & ~1);
    // Turning off a row that is not the remembered one still forgets the remembered one. In
    // multi-selection, FirstSelected can find another marked row afterwards.
    if (on == kTrue) {
      selIndex = at, selId = r.id;
    } else {
      selIndex = -1, selId = -1;
    }
    Paint(refresh);
    return kTrue;
  }
  // A query that can change state: in multi-selection with nothing remembered it takes the lowest
  // marked row and remembers it. The cursor is not moved.
  std::int32_t FirstSelected() {
    if (!Multi() || selIndex >= 0) return selIndex;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].flags & 1) {
        selIndex = static_cast<std::int32_t>(i), selId = rows[i].id;
        return selIndex;
      }
    }
    return -1;
  }
  Bool16 SetCheck(std::int32_t at, Bool16 on, Bool16 refresh) {
    if (!Find(at)) return kFalse;
    Row& r = rows[static_cast<std::size_t>(at)];
    // No change means success without a repaint, though Find has already moved the cursor.
    if (((r.flags & 2) != 0) == (on == kTrue)) return kTrue;
    r.flags = on == kTrue ? (r.flags | 2) : (r.flags & ~2);
    Paint(refresh);
    return kTrue;
  }
  // For both arguments 1 sets, 2 clears, 3 and above toggle. A negative value changes no flag but
  // is not 0 either, so it passes the early return, drops the remembered selection and repaints.
  void SetAll(int sel, int chk, Bool16 refresh) {
    sel = std::min(sel, 3), chk = std::min(chk, 3);
    // Compares with kFalse instead of calling Multi(): if multi is 1, the flags are changed here
    // although GetSelected goes by the id. In single mode sel 2 with chk 0 drops the selection and
    // returns without a repaint.
    if (multi == kFalse) {
      if (sel > 1) selIndex = -1, selId = -1;
      sel = 0;
    }
    if (sel == 0 && chk == 0) return;
    selIndex = -1, selId = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      Row& r = rows[i];
      if (sel == 1) {
        // The selection was reset above, so the first row to get here is the lowest one and later
        // rows leave it alone.
        if (selId < 0) selIndex = static_cast<std::int32_t>(i), selId = r.id;
        r.flags |= 1;
      } else if (sel == 2) {
        // The mask also clears the top byte, unlike SetSelected: flags of 0x01000002 become
        // 0x00000002.
        r.flags &= 0x00FFFFFE;
      } else if (sel == 3) {
        r.flags ^= 1;
        if (selId < 0 && (r.flags & 1)) selIndex = static_cast<std::int32_t>(i), selId = r.id;
      }
      if (chk == 1) r.flags |= 2;
      if (chk == 2) r.flags &= 0x00FFFFFD;
      if (chk == 3) r.flags ^= 2;
    }
    Paint(refresh);
  }
  std::u16string Key(const Row& r, int c) const {
    return static_cast<std::size_t>(c) < r.cells.size() ? r.cells[static_cast<std::size_t>(c)] : u"";
  }
  void Sort(int c, Bool16 inc, Bool16 refresh) {
    if (c >= 0 && c < ColCount()) {
      std::vector<std::vector<Row>> buckets(256);
      for (const Row& r : rows) {
        const std::u16string key = Key(r, c);
        std::vector<Row>& b = buckets[key.empty() ? 0 : key[0] & 0xFF];
        std::size_t x = 0;
        for (; x < b.size(); ++x) {
          const int cmp = key.compare(Key(b[x], c));
          // Stopping at equality puts a later row before an equal earlier one, so rows with equal
          // keys come out in reversed order in both directions. If inc is neither kTrue nor
          // kFalse, a key goes in front of an equal one or else to the end of its bucket.
          if (inc == kTrue ? cmp <= 0 : inc == kFalse ? cmp >= 0 : cmp == 0) break;
        }
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(x), r);
      }
      rows.clear();
      for (int i = 0; i < 256; ++i) {
        for (const Row& r : buckets[static_cast<std::size_t>(inc == kTrue ? i : 255 - i)]) rows.push_back(r);
      }
      // Happens for a valid column alone, even if no row changed its place; the repaint below is
      // due for a bad column too.
      cursorIndex = -1, cursorId = -1, selIndex = -1, selId = -1;
    }
    Paint(refresh);
  }
  std::int32_t FindString(std::int32_t from, int c, const std::u16string& text, Bool16 whole, int meth) {
    if (c >= ColCount()) return -1;
    bool exact = whole == kTrue, nocase = meth == 1;
    // An empty text would be contained in every cell, so it is matched whole and finds just the
    // empty ones.
    if (text.empty()) exact = true, nocase = false;
    if (!Find(from)) return -1;
    for (std::int32_t i = from; i < Count(); ++i) {
      // Leaves the cursor on the row of the hit, or on the last row if there is none.
      Find(i);
      const Row& r = rows[static_cast<std::size_t>(i)];
      for (std::size_t k = 0; k < r.cells.size(); ++k) {
        // A negative c searches all columns. A row without a cell for c is passed over, even when
        // looking for an empty text.
        if (c >= 0 && static_cast<int>(k) != c) continue;
        const std::u16string& s = r.cells[k];
        const bool hit = nocase ? (exact ? platform::TextEqualNoCase(s, text) : platform::TextContainsNoCase(s, text))
                                : (exact ? s == text : s.find(text) != std::u16string::npos);
        if (hit) return i;
      }
    }
    return -1;
  }
};

class RandomRun {
 public:
  explicit RandomRun(std::uint32_t seed) : rng_(seed) {
    // Even seeds search in parts of 1 to 5 rows, seed 8 for example in parts of 4. The reference
    // knows nothing of parts, so they must not show in the result or the cursor.
    if (seed % 2 == 0) m_.SetFindRowsPerPart(static_cast<std::int32_t>(1 + seed % 5));  // FindString in parts
  }

  // The limits on op are cumulative percentages: 22 for inserting, 8 for removing, 1 for CLEAR, so
  // lists tend to grow. Random values go into locals first, because both sides need the same ones
  // and the order in which call arguments are evaluated is not fixed.
  void Step() {
    const int op = Pick(0, 99);
    std::ostringstream what;
    if (op < 22) {
      StringArray a = RandomArray();
      const std::int32_t at = RandomRow(true);
      const Bool16 refresh = RandomBool();
      // Now and then a bit in the top byte is set, which shows whether an operation keeps or
      // clears the upper flags.
      const std::int32_t check = Pick(0, 9) == 0 ? 0x01000002 : Pick(0, 3);
      what << "InsertItem(" << at << ")";
      Expect(what, m_.InsertItem(a, at, refresh, check), ref_.Insert(a, at, refresh, check));
    } else if (op < 30) {
      const std::int32_t at = RandomRow(false);
      const Bool16 refresh = RandomBool();
      what << "RemoveItem(" << at << ")";
      Expect(what, m_.RemoveItem(at, refresh), ref_.Remove(at, refresh));
    } else if (op < 36) {
      StringArray a = RandomArray();
      const std::int32_t at = RandomRow(false);
      const Bool16 refresh = RandomBool();
      what << "EditItem(" << at << ")";
      Expect(what, m_.EditItem(at, a, refresh), ref_.Edit(at, a, refresh));
    } else if (op < 44) {
      std::u16string s = RandomText();
      const std::int32_t at = RandomRow(false);
      const int col = Pick(-1, ref_.ColCount());
      const Bool16 refresh = RandomBool();
      what << "EditItemCol(" << at << ", " << col << ")";
      Expect(what, m_.EditItemCol(at, col, s, refresh), ref_.EditCol(at, col, s, refresh));
    } else if (op < 48) {
      const std::int32_t at = RandomRow(false);
      const int col = Pick(-1, ref_.ColCount());
      // Both start with the same marker, so a failing call that writes to its output on one side
      // is noticed.
      std::u16string a = u"?", b = u"?";
      what << "GetItemCol(" << at << ", " << col << ")";
      Expect(what, m_.GetItemCol(at, col, a), ref_.GetCol(at, col, b));
      EXPECT_TRUE(a == b) << what.str();
    } else if (op < 51) {
      const int v = Pick(-1, 6);
      what << "ColumnCount = " << v;
      m_.ColumnCount(v);
      ref_.SetColumnCount(v);
    } else if (op < 53) {
      const int col = Pick(-1, ref_.ColCount());
      const Bool16 refresh = RandomBool();
      what << "RemoveCol(" << col << ")";
      Expect(what, m_.RemoveCol(col, refresh), ref_.RemoveCol(col, refresh));
    } else if (op < 56) {
      ColumnOp(what);
    } else if (op < 63) {
      const std::int32_t at = RandomRow(false);
      // A plain 1 is not kTrue and has to deselect the row.
      const Bool16 on = Pick(0, 3) == 0 ? Bool16(1) : RandomBool();
      const Bool16 refresh = RandomBool();
      what << "SetItemSelected(" << at << ", " << on << ")";
      Expect(what, m_.SetItemSelected(at, on, refresh), ref_.SetSelected(at, on, refresh));
    } else if (op < 66) {
      const std::int32_t at = RandomRow(false);
      what << "GetItemSelected(" << at << ") / GetFirstSelectedItemID";
      Expect(what, m_.GetItemSelected(at), ref_.GetSelected(at));
      EXPECT_EQ(m_.GetFirstSelectedItemID(), ref_.FirstSelected()) << what.str();
    } else if (op < 70) {
      const std::int32_t at = RandomRow(false);
      const Bool16 on = RandomBool();
      const Bool16 refresh = RandomBool();
      what << "SetItemCheckbox(" << at << ", " << on << ")";
      Expect(what, m_.SetItemCheckbox(at, on, refresh), ref_.SetCheck(at, on, refresh));
    } else if (op < 73) {
      const int sel = Pick(-1, 5), chk = Pick(-1, 5);
      const Bool16 refresh = RandomBool();
      what << "SetAllItemSelectCheckbox(" << sel << ", " << chk << ")";
      m_.SetAllItemSelectCheckbox(sel, chk, refresh);
      ref_.SetAll(sel, chk, refresh);
    } else if (op < 75) {
      const Bool16 v = static_cast<Bool16>(Pick(-1, 1));
      what << "Multiselect = " << v;
      // Assigned directly on both sides, with no repaint and without touching flags or selection.
      // The value 1 tests code that takes any non-zero value as True.
      m_.mMultiselect = v;
      ref_.multi = v;
    } else if (op < 84) {
      const int col = Pick(-1, ref_.ColCount());
      const Bool16 inc = static_cast<Bool16>(Pick(0, 5) == 0 ? Pick(1, 2) : Pick(-1, 0));
      const Bool16 refresh = RandomBool();
      const bool fallback = Pick(0, 5) == 0;
      what << "SortByCol(" << col << ", " << inc << (fallback ? ", without the entry array" : "") << ")";
      if (fallback) m_.Store().FailScratchAllocations(1);
      m_.SortByCol(col, inc, refresh);
      // Disarmed at once, as a call that needs no scratch memory, such as one with a bad column,
      // would leave the failure to a later sort. The rows must come out the same with or without
      // the array.
      m_.Store().FailScratchAllocations(0);
      ref_.Sort(col, inc, refresh);
    } else if (op < 95) {
      const std::int32_t from = Pick(0, 3) == 0 ? RandomRow(false) : 0;
      const int col = Pick(-2, ref_.ColCount());
      std::u16string text = RandomExistingText();
      const Bool16 whole = static_cast<Bool16>(Pick(-1, 1));
      const int meth = Pick(0, 1);
      what << "FindString(" << from << ", " << col << ", len " << text.size() << ", " << whole << ", " << meth << ")";
      EXPECT_EQ(m_.FindString(from, col, text, whole, meth), ref_.FindString(from, col, text, whole, meth))
          << what.str();
    } else if (op < 97) {
      const std::uint32_t fail = static_cast<std::uint32_t>(Pick(1, 5)), skip = static_cast<std::uint32_t>(Pick(0, 6));
      what << "fail " << fail << " after " << skip;
      if (Pick(0, 1)) {
        m_.Store().FailNodeAllocations(fail, skip);
        // Schedule lists skip first while the store's call takes fail first; mixing them up would
        // make the two sides fail in different places.
        ref_.nodes = {skip, fail};
        what << " node allocations";
      } else {
        m_.Store().FailTextAllocations(fail, skip);
        ref_.texts = {skip, fail};
        what << " text allocations";
      }
    } else if (op < 98) {
      const std::int32_t at = RandomRow(false);
      what << "TrackVisible(" << at << ")";
      const bool valid = at >= 0 && at < ref_.Count();
      Expect(what, m_.TrackVisible(at), ToBool16(valid));
      // Only the scroll value moves: Compare then checks that the model left its cursor alone.
      if (valid) ref_.vvalue = at;
    } else if (op < 99) {
      const Bool16 refresh = RandomBool();
      what << "CLEAR";
      m_.CLEAR(refresh);
      ref_.Clear(refresh);
    } else {
      what << "RefreshColumnsMaxWidth";
      m_.RefreshColumnsMaxWidth();
      for (std::size_t c = 0; c < ref_.cols.size(); ++c) {
        // Starts over from the header, so widths can shrink here. Headers are measured plain, not
        // bold as in AutoWidth, and cells as stored, without turning line breaks into spaces.
        ref_.cols[c].MaxWidth = FixedWidth(ref_.cols[c].HeaderValue, false) + 6;
      }
      for (const Reference::Row& r : ref_.rows) {
        for (std::size_t k = 0; k < r.cells.size(); ++k) {
          ref_.cols[k].MaxWidth = std::max(ref_.cols[k].MaxWidth, FixedWidth(r.cells[k], false) + 6);
        }
      }
    }
    // Must come before Compare, which takes its message from the last entry.
    log_.push_back(what.str());
    Compare();
  }

  std::string Log() const {
    std::string out;
    for (std::size_t i = log_.size() > 12 ? log_.size() - 12 : 0; i < log_.size(); ++i) out += log_[i] + "\n";
    return out;
  }

 private:
  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  Bool16 RandomBool() { return Pick(0, 1) ? kTrue : kFalse; }
  // Yields -2 or -1, the count or one past it, or an existing row; inserting also gets extra
  // weight on row 0. Without the insert cases about half the indexes are out of range, so failing
  // calls are tested as often as working ones.
  std::int32_t RandomRow(bool for_insert) {
    const int n = ref_.Count();
    switch (Pick(0, for_insert ? 5 : 3)) {
      case 0: return Pick(-2, -1);
      case 1: return n + Pick(0, 1);
      case 4: return 0;
      default: return n == 0 ? 0 : Pick(0, n - 1);
    }
  }
  std::u16string RandomText() {
    static const char16_t alphabet[] = {u'a', u'A', u'b', u'B', u'x', u'\u0141', u'\u0100', u'\0', u'\r', u'\n', u' '};
    if (Pick(0, 9) == 0) {
      // Long shared prefixes, some past the sort's whole-text comparison.
      std::u16string s(static_cast<std::size_t>(Pick(0, 1) ? Pick(18, 24) : Pick(34, 40)), u'p');
      if (Pick(0, 1)) s += alphabet[Pick(0, 4)];
      return s;
    }
    // Lengths around the sort key's first digits (four units each).
    std::u16string s(static_cast<std::size_t>(Pick(0, 3) == 0 ? Pick(3, 9) : Pick(0, 4)), u'a');
    for (char16_t& c : s) c = alphabet[Pick(0, Pick(0, 3) == 0 ? 10 : 4)];
    return s;
  }
  std::u16string RandomExistingText() {
    if (ref_.rows.empty() || Pick(0, 3) == 0) return RandomText();
    const Reference::Row& r = ref_.rows[static_cast<std::size_t>(Pick(0, ref_.Count() - 1))];
    std::u16string s = r.cells[static_cast<std::size_t>(Pick(0, static_cast<int>(r.cells.size()) - 1))];
    // The tail of a stored text is likely to be found as a part but not as a whole, which tells
    // the two kinds of search apart.
    if (!s.empty() && Pick(0, 1)) s = s.substr(static_cast<std::size_t>(Pick(0, static_cast<int>(s.size()) - 1)));
    return s;
  }
  StringArray RandomArray() {
    // One item more than there are columns is possible, and the surplus must be ignored. One array
    // in ten may also be empty.
    std::vector<std::u16string> items(static_cast<std::size_t>(Pick(Pick(0, 9) == 0 ? 0 : 1, ref_.ColCount() + 1)));
    for (std::u16string& s : items) s = RandomText();
    const int kind = Pick(0, 9);
    return StringArray(std::move(items), kind == 0 ? -1 : kind == 1 ? 1 : 0);
  }
  void ColumnOp(std::ostringstream& what) {
    const int c = Pick(-1, ref_.ColCount());
    const bool valid = c >= 0 && c < ref_.ColCount();
    const Bool16 refresh = RandomBool();
    switch (Pick(0, 3)) {
      case 0: {
        const std::u16string v = RandomText();
        what << "SetColumnheaderValue(" << c << ")";
        Expect(what, m_.SetColumnheaderValue(c, v, refresh), ToBool16(valid));
        if (valid) {
          ref_.cols[static_cast<std::size_t>(c)].HeaderValue = SingleLine(v);
          // A negative width means that none was set yet. AutoWidth replaces it with a real one,
          // so later header texts leave the width alone.
          if (ref_.cols[static_cast<std::size_t>(c)].Width < 0) ref_.AutoWidth(c);
        }
        break;
      }
      case 1: {
        // Goes past the cap on purpose: 3000 has to be stored as 2048. A negative width is worked
        // out at once and not kept.
        const int px = Pick(0, 2) == 0 ? -1 : Pick(0, 3000);
        what << "SetColumnheaderWidth(" << c << ", " << px << ")";
        Expect(what, m_.SetColumnheaderWidth(c, px, refresh), ToBool16(valid));
        if (valid) {
          if (px < 0) {
            ref_.AutoWidth(c);
          } else {
            ref_.cols[static_cast<std::size_t>(c)].Width = std::min(px, 2048);
          }
        }
        break;
      }
      case 2: {
        const Bool16 p = static_cast<Bool16>(Pick(-1, 1));
        what << "SetColumnPassword(" << c << ", " << p << ")";
        Expect(what, m_.SetColumnPassword(c, p, refresh), ToBool16(valid));
        if (valid) ref_.cols[static_cast<std::size_t>(c)].IsPassword = p;
        break;
      }
      default:
        what << "SetDefWidthAllCol";
        m_.SetDefWidthAllCol(refresh);
        for (int k = 0; k < ref_.ColCount(); ++k) ref_.AutoWidth(k);
        ref_.Paint(refresh);
        // Returns early because the repaint below depends on c, which this operation does not use.
        return;
    }
    if (valid) ref_.Paint(refresh);
  }

  void Expect(const std::ostringstream& what, Bool16 got, Bool16 want) { EXPECT_EQ(got, want) << what.str(); }

  // An ASSERT leaves just this function; the test loop then sees the failure and stops. The size
  // checks come first so that the indexing after them stays in range.
  void Compare() {
    const std::string where = log_.back();
    ASSERT_EQ(m_.ItemCount(), ref_.Count()) << where;
    EXPECT_EQ(m_.mLastRowSerial, ref_.lastSerial) << where;
    EXPECT_EQ(m_.mListHeight, ref_.Count() * 19) << where;
    EXPECT_EQ(m_.mVScrollMax, ref_.vmax) << where;
    EXPECT_EQ(m_.mVScrollValue, ref_.vvalue) << where;
    EXPECT_EQ(m_.repaints, ref_.repaints) << where;
    EXPECT_EQ(m_.notifications, ref_.notifications) << where;
    ASSERT_EQ(m_.ColumnCount(), ref_.ColCount()) << where;
    ASSERT_EQ(m_.mColumns.size(), ref_.cols.size()) << where;
    for (std::size_t c = 0; c < ref_.cols.size(); ++c) {
      EXPECT_TRUE(m_.mColumns[c].HeaderValue == ref_.cols[c].HeaderValue) << where << " column " << c;
      EXPECT_EQ(m_.mColumns[c].Width, ref_.cols[c].Width) << where << " column " << c;
      EXPECT_EQ(m_.mColumns[c].MaxWidth, ref_.cols[c].MaxWidth) << where << " column " << c;
      EXPECT_EQ(m_.mColumns[c].IsPassword, ref_.cols[c].IsPassword) << where << " column " << c;
    }
    // The rows by their links, without touching the cursor.
    const RowStore& st = m_.Store();
    std::vector<NodeRef> nodes;
    std::size_t cells = 0, texts = 0;
    NodeRef prev = kNone;
    for (NodeRef r = m_.mFirstNode; r != kNone; r = st.At(r).Next) {
      // Ends the walk if the chain is longer than expected, or runs in a circle and would not end
      // by itself.
      ASSERT_LT(nodes.size(), ref_.rows.size()) << where;
      const Reference::Row& want = ref_.rows[nodes.size()];
      EXPECT_EQ(st.At(r).Prev, prev) << where;
      EXPECT_EQ(st.At(r).Serial, want.serial) << where;
      EXPECT_EQ(st.At(r).Flags, want.flags) << where;
      std::size_t k = 0;
      st.ForEachText(r, std::numeric_limits<std::int32_t>::max(), [&](TextSpan text) {
        if (k < want.cells.size()) {
          EXPECT_TRUE(text == want.cells[k]) << where << " row " << nodes.size() << " cell " << k;
        }
        texts += !text.empty();
        // Counts on past the expected cells, so a chain that is too long is reported below instead
        // of being read out of range.
        ++k;
      });
      EXPECT_EQ(k, want.cells.size()) << where << " row " << nodes.size();
      cells += k;
      nodes.push_back(r);
      prev = r;
    }
    ASSERT_EQ(nodes.size(), ref_.rows.size()) << where;
    EXPECT_EQ(m_.mLastNode, prev) << where;
    // Every cell is one node, the row's own included, and only non-empty texts hold a block. A
    // node or block not given back shows up here as a surplus.
    EXPECT_EQ(st.LiveNodes(), cells) << where;
    EXPECT_EQ(st.LiveTexts(), texts) << where;
    // An id of -1, or of a row that is gone, finds no match and gives kNone.
    auto node_of = [&](int id) {
      for (std::size_t i = 0; i < ref_.rows.size(); ++i) {
        if (ref_.rows[i].id == id) return nodes[i];
      }
      return kNone;
    };
    EXPECT_EQ(m_.mSelectedIndex, ref_.selIndex) << where;
    EXPECT_EQ(m_.mSelectedNode, node_of(ref_.selId)) << where;
    EXPECT_EQ(m_.mCursorIndex, ref_.cursorIndex) << where;
    EXPECT_EQ(m_.mCursorNode, node_of(ref_.cursorId)) << where;
  }

  std::mt19937 rng_;
  TestModel m_;
  Reference ref_;
  std::vector<std::string> log_;
};

#ifdef NDEBUG
constexpr std::uint32_t kSeeds = 3000;
#else
constexpr std::uint32_t kSeeds = 1000;  // the unoptimised sanitizer build
#endif

TEST(RandomSequences, MatchTheReference) {
  for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
    RandomRun run(seed);
    // Runs last from 20 steps (seed 7) to 110 (seed 6), so both short and longer histories are
    // covered.
    const int steps = 20 + static_cast<int>(seed % 7) * 15;
    for (int i = 0; i < steps; ++i) {
      run.Step();
      // Checked after each step, since EXPECT failures do not stop Step and one divergence would
      // bring many more after it.
      if (testing::Test::HasFailure()) {
        FAIL() << "seed " << seed << ", step " << i << "; last steps:\n" << run.Log();
      }
    }
  }
}

}  // namespace
}  // namespace gm::model
