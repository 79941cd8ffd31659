// The list over a host's rows (SetRowSource) against the same rows inserted:
// random member calls give the same results, saved bytes and pixels, with
// a source that leaves sort and find to the list and with one that finds by
// itself. Also: the read-only members, the source's notifications, and a
// million-row SQLite table read where it lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/dispatch.h"
#include "control/recording_host.h"
#include "gridmantle/sqlite_source.h"
#include "sqlite/sqlite_db.h"
#include "text/text_engine.h"

namespace gm {
namespace {

using V = Variant;
using K = MemberKind;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Rows in memory; the find, where it is on, walks them with the list's comparison.
class VectorSource : public RowSource {
 public:
  std::vector<std::vector<std::u16string>> rows;
  std::vector<std::int32_t> flags;
  bool finds = false, sorts = false;
  int cells_read = 0;
  int sorted = 0;  // sorts done here

  std::int32_t RowCount() override { return static_cast<std::int32_t>(rows.size()); }
  void CellText(std::int32_t row, std::int32_t col, std::u16string& out) override {
    ++cells_read;
    const auto& r = rows[static_cast<std::size_t>(row)];
    out = static_cast<std::size_t>(col) < r.size() ? r[static_cast<std::size_t>(col)] : std::u16string();
  }
  std::int32_t RowFlags(std::int32_t row) override { return flags[static_cast<std::size_t>(row)]; }
  bool Find(std::int32_t from, std::int32_t col, const std::u16string&, bool, bool, const CellMatch& match,
            std::int32_t& found) override {
    if (!finds) return false;
    found = -1;
    for (std::int32_t r = from; r < RowCount() && found < 0; ++r) {
      std::u16string text;
      CellText(r, col, text);
      if (match(text)) found = r;
    }
    return true;
  }
  // By the column's text, ties in row order.
  bool Sort(std::int32_t col, bool ascending, std::vector<std::int32_t>& order) override {
    if (!sorts) return false;
    ++sorted;
    order.resize(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
      const auto& x = rows[static_cast<std::size_t>(a)][static_cast<std::size_t>(col)];
      const auto& y = rows[static_cast<std::size_t>(b)][static_cast<std::size_t>(col)];
      return ascending ? x < y : y < x;
    });
    return true;
  }
  RowSource::Listener* Listener() const { return listener_; }
};

struct Side {
  test::RecordingHost host;
  std::shared_ptr<Control> c;
  fs::path saved;

  std::string Call(const char* name, K kind, std::vector<V> args) {
    V result;
    const std::int32_t status = InvokeByName(*c, name, kind, args, &result);
    std::string out = std::to_string(status) + " " + std::to_string(static_cast<int>(result.type)) + ":" +
                      std::to_string(result.i) + ":" + ToUtf8(result.s);
    for (const V& a : args) {
      out.append(" [").append(ToUtf8(a.s));
      for (const auto& x : a.arr.Items) out.append("|").append(ToUtf8(x));
      out.append("]");
    }
    return out;
  }
  std::vector<std::uint32_t> Picture() {
    Call("Refresh", K::kMethod, {});
    return c->PicMain.Pixels().pixels;
  }
};

class RowSourceList : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetFixedMetrics(true); }
  void TearDown() override { platform::SetFixedMetrics(false); }
  void Make(Side& s, const char* name, std::int32_t columns) {
    s.c = Control::Create(s.host);
    s.c->SetExtent(320, 200);
    s.saved = test::TestPath(name);
    s.c->Model().ColumnCount(columns);
    for (std::int32_t k = 0; k < columns; ++k) {
      std::u16string h = u"Col ";
      h += static_cast<char16_t>(u'A' + k);
      s.c->Model().SetColumnheaderValue(k, h);
    }
  }
};

TEST_F(RowSourceList, RandomMembersGiveWhatTheSameRowsInsertedGive) {
  std::mt19937 rng(20270105);
  const std::u16string pieces[] = {u"a", u"bc", u"BC", u"", u"é", u"É", u"日本", u"x bc y", u"long text of a cell",
                                   u"7", u"ſ", u"s", u"Straße", u"strasse"};
  const std::u16string needles[] = {u"bc", u"s", u"", u"é", u"SS", u"7", u"x"};
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::int32_t columns = 1 + static_cast<std::int32_t>(rng() % 4);
    VectorSource src;
    src.finds = round % 2 == 1;
    const int n = 5 + static_cast<int>(rng() % 300);
    for (int r = 0; r < n; ++r) {
      std::vector<std::u16string> row;
      for (std::int32_t c = 0; c < columns; ++c) row.push_back(pieces[rng() % std::size(pieces)]);
      src.rows.push_back(row);
      src.flags.push_back(static_cast<std::int32_t>(rng() % 4 == 0 ? rng() % 4 : 0));
    }
    Side a, b;
    Make(a, "inserted.csv", columns);
    Make(b, "source.csv", columns);
    for (int r = 0; r < n; ++r) {
      StringArray cols;
      cols.Items = src.rows[static_cast<std::size_t>(r)];
      a.c->Model().InsertItem(cols, -1, model::kFalse, src.flags[static_cast<std::size_t>(r)]);
    }
    b.c->Model().SetRowSource(&src);
    if (n > 50) {
      EXPECT_LT(src.cells_read, n * columns) << "the rows are read as they are touched";
    }
    a.c->Model().SetDefWidthAllCol(model::kTrue);
    b.c->Model().SetDefWidthAllCol(model::kTrue);
    for (std::int32_t k = 0; k < columns; ++k)
      EXPECT_EQ(a.c->Model().GetColumnheaderWidth(k), b.c->Model().GetColumnheaderWidth(k)) << k;
    EXPECT_EQ(a.Picture(), b.Picture());
    for (int step = 0; step < 60; ++step) {
      const auto row = [&] { return V::I4(static_cast<std::int32_t>(rng() % (n + 3)) - 1); };
      const auto col = [&] { return V::I4(static_cast<std::int32_t>(rng() % (columns + 2)) - 1); };
      const auto flag = [&] { return V::Boolean(rng() % 2 == 0); };
      std::string ra, rb, what;
      auto both = [&](const char* name, K kind, std::vector<V> args) {
        what = name;
        for (const V& v : args) what += " " + std::to_string(v.i) + ":" + ToUtf8(v.s);
        ra = a.Call(name, kind, args);
        rb = b.Call(name, kind, args);
      };
      switch (rng() % 12) {
        case 0: both("ItemCount", K::kGet, {}); break;
        case 1: both("GetItem", K::kMethod, {row(), V::Array({})}); break;
        case 2: both("GetItemCol", K::kMethod, {row(), col(), V::Str(u"")}); break;
        case 3: both("SetItemSelected", K::kMethod, {row(), flag()}); break;
        case 4: both("SetItemCheckbox", K::kMethod, {row(), flag()}); break;
        case 5:
        case 6:
          both("FindString", K::kMethod,
               {row(), col(), V::Str(needles[rng() % std::size(needles)]), flag(), V::I4(static_cast<std::int32_t>(rng() % 2))});
          break;
        case 7: both("SortByCol", K::kMethod, {col(), rng() % 5 == 0 ? V::I4(3) : flag()}); break;
        case 8: both("GetFirstSelectedItemID", K::kMethod, {}); break;
        case 9: both("Scroll_Vert", K::kMethod, {flag(), flag()}); break;
        case 10: {
          ra = a.Call("SaveCSV", K::kMethod, {V::Str(a.saved.u16string()), V::Boolean(true), V::Boolean(true)});
          rb = b.Call("SaveCSV", K::kMethod, {V::Str(b.saved.u16string()), V::Boolean(true), V::Boolean(true)});
          ra = ra.substr(0, ra.find(" ["));
          rb = rb.substr(0, rb.find(" ["));
          EXPECT_EQ(ReadAll(a.saved), ReadAll(b.saved));
          break;
        }
        default: EXPECT_EQ(a.Picture(), b.Picture()) << "step " << step; break;
      }
      ASSERT_EQ(ra, rb) << "step " << step << ": " << what;
      // Type-ahead's search, which no member reaches by name.
      const std::u16string prefix = needles[rng() % std::size(needles)];
      const std::int32_t from = static_cast<std::int32_t>(rng() % (n + 2)) - 1;
      ASSERT_EQ(a.c->Model().FindPrefix(from, 0, prefix), b.c->Model().FindPrefix(from, 0, prefix))
          << "step " << step << ": prefix " << ToUtf8(prefix) << " from " << from;
    }
    EXPECT_EQ(a.Picture(), b.Picture());
  }
}

// Read-only: the members that would change the rows give False and change
// nothing; CLEAR takes the source off.
TEST_F(RowSourceList, TheRowsAreReadOnly) {
  VectorSource src;
  src.rows = {{u"one", u"1"}, {u"two", u"2"}};
  src.flags = {0, 2};
  Side b;
  Make(b, "ro.csv", 2);
  b.c->Model().SetRowSource(&src);
  const auto before = b.Picture();
  struct Case {
    const char* name;
    std::vector<V> args;
  } cases[] = {
      {"InsertItem", {V::Array({u"new"}), V::I4(-1)}},
      {"InsertItem", {V::Array({u"new"}), V::I4(0)}},
      {"RemoveItem", {V::I4(0)}},
      {"EditItem", {V::I4(1), V::Array({u"x", u"y"})}},
      {"EditItemCol", {V::I4(0), V::I4(1), V::Str(u"x")}},
      {"RemoveCol", {V::I4(1)}},
  };
  for (Case& c : cases) {
    V result = V::Boolean(true);
    EXPECT_EQ(InvokeByName(*b.c, c.name, K::kMethod, c.args, &result), 0) << c.name;
    EXPECT_EQ(result.type, V::Type::kBool) << c.name;
    EXPECT_EQ(result.i, 0) << c.name;
  }
  EXPECT_EQ(b.Picture(), before);
  EXPECT_EQ(b.c->Model().ItemCount(), 2);
  EXPECT_EQ(b.c->Model().GetItemCheckbox(1), model::kTrue);  // the source's flags
  std::u16string text;
  b.c->Model().GetItemCol(1, 1, text);
  EXPECT_EQ(text, u"2");
  ASSERT_NE(src.Listener(), nullptr);
  b.c->Model().CLEAR();
  EXPECT_EQ(src.Listener(), nullptr);
  EXPECT_EQ(b.c->Model().Source(), nullptr);
  EXPECT_EQ(b.c->Model().InsertItem(StringArray{u"mine"}), model::kTrue);
}

// The source's notifications: changed rows are read again, an insert puts
// the new rows in, a reset gives the source's rows anew.
TEST_F(RowSourceList, TheSourceTellsTheListOfChanges) {
  VectorSource src;
  src.rows = {{u"a"}, {u"b"}, {u"c"}};
  src.flags = {0, 0, 0};
  Side b;
  Make(b, "changes.csv", 1);
  b.c->Model().SetRowSource(&src);
  std::u16string text;
  b.c->Model().GetItemCol(1, 0, text);
  EXPECT_EQ(text, u"b");
  const std::int64_t paints = b.c->PaintCount();
  src.rows[1][0] = u"B!";
  src.Listener()->RowsChanged(1, 1);
  EXPECT_GT(b.c->PaintCount(), paints);
  b.c->Model().GetItemCol(1, 0, text);
  EXPECT_EQ(text, u"B!");
  src.rows.insert(src.rows.begin(), {u"new first"});
  src.flags.push_back(0);
  src.Listener()->RowsInserted(0, 1);
  EXPECT_EQ(b.c->Model().ItemCount(), 4);
  b.c->Model().GetItemCol(0, 0, text);
  EXPECT_EQ(text, u"new first");
  b.c->Model().GetItemCol(3, 0, text);
  EXPECT_EQ(text, u"c");
  // Emptied: no rows, no height, nothing to scroll.
  src.rows.clear();
  src.flags.clear();
  src.Listener()->RowsReset();
  EXPECT_EQ(b.c->Model().ItemCount(), 0);
  EXPECT_EQ(b.c->Model().mListHeight, 0);
  EXPECT_EQ(b.c->Model().FindString(0, 0, u"a", model::kTrue, 0), -1);
  b.c->Model().SetRowSource(nullptr);
  EXPECT_EQ(b.c->Model().ItemCount(), 0);
  EXPECT_EQ(src.Listener(), nullptr);
}

// A source's inserts, removals and changes against a plain list doing the
// same InsertItem, RemoveItem and EditItemCol: the same rows, selection,
// check marks, focus and pixels, in the source's order and after a sort
// (where new rows go before the row that follows them in the source, or
// after the one before them when they are the last), with sources that
// leave the find to the list and that find by themselves.
TEST_F(RowSourceList, InsertsAndRemovalsGiveWhatInsertItemAndRemoveItemGive) {
  std::mt19937 rng(5012027);
  const std::u16string pieces[] = {u"a", u"bc", u"BC", u"", u"é", u"日本", u"x;y", u"q\"q", u"long text of a cell", u"7"};
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::int32_t columns = 2 + static_cast<std::int32_t>(rng() % 2);
    VectorSource src;
    src.finds = round % 2 == 1;
    // Sorted by the source: by column 0, whose names both orders agree on.
    src.sorts = round % 4 == 3;
    std::int32_t next_id = 0;
    // Column 0 names the row, so the plain list's rows can be told apart.
    auto new_row = [&] {
      std::vector<std::u16string> row{u"r" + FromUtf8(std::to_string(next_id++))};
      for (std::int32_t c = 1; c < columns; ++c) row.push_back(pieces[rng() % std::size(pieces)]);
      return row;
    };
    const int n0 = round % 4 == 0 ? 0 : 1 + static_cast<int>(rng() % 200);
    for (int r = 0; r < n0; ++r) {
      src.rows.push_back(new_row());
      src.flags.push_back(rng() % 5 == 0 ? 2 : 0);
    }
    Side a, b;
    Make(a, "plain.csv", columns);
    Make(b, "mutable.csv", columns);
    for (int r = 0; r < n0; ++r) {
      StringArray cols;
      cols.Items = src.rows[static_cast<std::size_t>(r)];
      a.c->Model().InsertItem(cols, -1, model::kFalse, src.flags[static_cast<std::size_t>(r)]);
    }
    b.c->Model().SetRowSource(&src);
    a.Call("Multiselect", K::kPut, {V::Boolean(round % 3 != 0)});
    b.Call("Multiselect", K::kPut, {V::Boolean(round % 3 != 0)});
    a.c->Model().SetDefWidthAllCol(model::kTrue);
    b.c->Model().SetDefWidthAllCol(model::kTrue);
    model::ListModel& pa = a.c->Model();
    // The plain list's row that shows source row `r`.
    auto place_of = [&](std::size_t r) {
      for (std::int32_t i = 0; i < pa.ItemCount(); ++i) {
        std::u16string t;
        pa.GetItemCol(i, 0, t);
        if (t == src.rows[r][0]) return i;
      }
      ADD_FAILURE() << "no row " << r;
      return -1;
    };
    for (int step = 0; step < 50; ++step) {
      const auto n = static_cast<std::int32_t>(src.rows.size());
      std::string what;
      switch (rng() % 9) {
        case 0:
        case 1: {  // rows added
          const std::int32_t at = static_cast<std::int32_t>(rng() % (n + 1));
          const std::int32_t count = 1 + static_cast<std::int32_t>(rng() % 4);
          what = "insert " + std::to_string(at) + "+" + std::to_string(count);
          const std::int32_t place = n == 0 ? 0 : at < n ? place_of(static_cast<std::size_t>(at)) : place_of(static_cast<std::size_t>(n - 1)) + 1;
          for (std::int32_t k = 0; k < count; ++k) {
            const std::int32_t flags = rng() % 3 == 0 ? 2 : 0;
            src.rows.insert(src.rows.begin() + at + k, new_row());
            src.flags.insert(src.flags.begin() + at + k, flags);
            StringArray cols;
            cols.Items = src.rows[static_cast<std::size_t>(at + k)];
            pa.InsertItem(cols, place + k, model::kFalse, flags);
          }
          src.Listener()->RowsInserted(at, count);
          break;
        }
        case 2:
        case 3: {  // rows gone
          if (n == 0) break;
          const std::int32_t at = static_cast<std::int32_t>(rng() % n);
          const std::int32_t count = 1 + static_cast<std::int32_t>(rng() % std::min<std::int32_t>(n - at, 6));
          what = "remove " + std::to_string(at) + "+" + std::to_string(count);
          std::vector<std::int32_t> places;
          for (std::int32_t k = 0; k < count; ++k) places.push_back(place_of(static_cast<std::size_t>(at + k)));
          std::sort(places.rbegin(), places.rend());
          for (std::int32_t p : places) pa.RemoveItem(p, model::kFalse);
          src.rows.erase(src.rows.begin() + at, src.rows.begin() + at + count);
          src.flags.erase(src.flags.begin() + at, src.flags.begin() + at + count);
          src.Listener()->RowsRemoved(at, count);
          break;
        }
        case 4: {  // a cell changed
          if (n == 0) break;
          const auto r = static_cast<std::size_t>(rng() % n);
          const std::int32_t col = 1 + static_cast<std::int32_t>(rng() % (columns - 1));
          what = "change " + std::to_string(r);
          src.rows[r][static_cast<std::size_t>(col)] = pieces[rng() % std::size(pieces)];
          pa.EditItemCol(place_of(r), col, src.rows[r][static_cast<std::size_t>(col)]);
          src.Listener()->RowsChanged(static_cast<std::int32_t>(r), 1);
          break;
        }
        case 5: {
          const std::int32_t row = n == 0 ? 0 : static_cast<std::int32_t>(rng() % n);
          const bool on = rng() % 3 != 0;
          what = "select/check/focus " + std::to_string(row);
          for (Side* s : {&a, &b}) {
            s->c->Model().SetItemSelected(row, model::ToBool16(on));
            s->c->Model().SetItemCheckbox((row * 7) % std::max(n, 1), model::ToBool16(!on));
            s->c->Model().SetFocusedIndex(row);
          }
          break;
        }
        case 6: {
          const auto col = V::I4(src.sorts ? 0 : static_cast<std::int32_t>(rng() % columns));
          const auto dir = V::Boolean(rng() % 2 == 0);
          what = "sort";
          EXPECT_EQ(a.Call("SortByCol", K::kMethod, {col, dir}), b.Call("SortByCol", K::kMethod, {col, dir}));
          break;
        }
        case 7: {
          const auto from = V::I4(static_cast<std::int32_t>(rng() % (n + 1)));
          const auto needle = V::Str(pieces[rng() % std::size(pieces)]);
          what = "find";
          EXPECT_EQ(a.Call("FindString", K::kMethod, {from, V::I4(-1), needle, V::Boolean(false), V::I4(1)}),
                    b.Call("FindString", K::kMethod, {from, V::I4(-1), needle, V::Boolean(false), V::I4(1)}));
          break;
        }
        default: {
          what = "scroll";
          const auto down = V::Boolean(rng() % 3 != 0);
          a.Call("Scroll_Vert", K::kMethod, {down, V::Boolean(true)});
          b.Call("Scroll_Vert", K::kMethod, {down, V::Boolean(true)});
          break;
        }
      }
      SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
      model::ListModel& pb = b.c->Model();
      ASSERT_EQ(pa.ItemCount(), pb.ItemCount());
      ASSERT_EQ(pb.ItemCount(), static_cast<std::int32_t>(src.rows.size()));
      ASSERT_EQ(pa.FocusedIndex(), pb.FocusedIndex());
      ASSERT_EQ(a.Call("GetFirstSelectedItemID", K::kMethod, {}), b.Call("GetFirstSelectedItemID", K::kMethod, {}));
      ASSERT_EQ(pa.mSelectedIndex, pb.mSelectedIndex);
      for (std::int32_t i = 0; i < pa.ItemCount(); ++i) {
        ASSERT_EQ(pa.GetItemSelected(i), pb.GetItemSelected(i)) << i;
        ASSERT_EQ(pa.GetItemCheckbox(i), pb.GetItemCheckbox(i)) << i;
        if (i % 17 == step % 17) {
          StringArray ra, rb;
          pa.GetItem(i, ra);
          pb.GetItem(i, rb);
          ASSERT_EQ(ra.Items, rb.Items) << i;
        }
      }
      ASSERT_EQ(a.Picture(), b.Picture());
    }
    if (src.sorts) {
      EXPECT_GT(src.sorted, 0);
    }
    // Another column: the rows are read again with it, in the order they
    // have, with their marks and the focus.
    {
      model::ListModel& pb = b.c->Model();
      auto marks = [&] {
        std::vector<std::string> out;
        for (std::int32_t i = 0; i < pb.ItemCount(); ++i) {
          std::u16string t;
          pb.GetItemCol(i, 0, t);
          out.push_back(ToUtf8(t) + (pb.GetItemSelected(i) == model::kTrue ? " s" : "") +
                        (pb.GetItemCheckbox(i) == model::kTrue ? " c" : ""));
        }
        out.push_back("focus " + std::to_string(pb.FocusedIndex()));
        return out;
      };
      const std::vector<std::string> had = marks();
      pb.ColumnCount(columns + 1);
      const std::vector<std::string> now = marks();
      ASSERT_EQ(now.size(), had.size());
      for (std::size_t i = 0; i < had.size(); ++i) EXPECT_EQ(now[i], had[i]) << i;
      pb.ColumnCount(columns);
    }
    ASSERT_EQ(a.Call("SaveCSV", K::kMethod, {V::Str(a.saved.u16string()), V::Boolean(true), V::Boolean(false)}).substr(0, 6),
              b.Call("SaveCSV", K::kMethod, {V::Str(b.saved.u16string()), V::Boolean(true), V::Boolean(false)}).substr(0, 6));
    EXPECT_EQ(ReadAll(a.saved), ReadAll(b.saved));
  }
}

// The source's sort lays the rows out in its order; each row keeps its
// selection and check mark, the focus stays on its row, and finds answer in
// the new order.
TEST_F(RowSourceList, TheSourcesSortKeepsEachRowsMarks) {
  VectorSource src;
  src.sorts = src.finds = true;
  for (int r = 0; r < 500; ++r) {
    std::u16string key;
    for (char ch : std::to_string((r * 7) % 500 + 1000)) key += static_cast<char16_t>(ch);
    src.rows.push_back({key, u"row " + std::u16string(1, static_cast<char16_t>(u'a' + r % 26))});
    src.flags.push_back(r % 50 == 3 ? 2 : 0);
  }
  Side b;
  Make(b, "sorted.csv", 2);
  model::ListModel& m = b.c->Model();
  m.mMultiselect = model::kTrue;
  m.SetRowSource(&src);
  const auto key = [&](std::int32_t row) {
    std::u16string t;
    m.GetItemCol(row, 0, t);
    return t;
  };
  m.SetItemSelected(10, model::kTrue);
  m.SetItemSelected(400, model::kTrue);
  m.SetItemCheckbox(11, model::kTrue);
  m.SetFocusedIndex(400);
  const std::u16string selected[2] = {key(10), key(400)}, checked = key(11), focused = key(400);
  m.SortByCol(0, model::kTrue);
  std::vector<std::u16string> keys;
  for (std::int32_t r = 0; r < 500; ++r) keys.push_back(key(r));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  int n_selected = 0, n_checked = 0;
  for (std::int32_t r = 0; r < 500; ++r) {
    if (m.GetItemSelected(r) == model::kTrue) {
      ++n_selected;
      EXPECT_TRUE(keys[static_cast<std::size_t>(r)] == selected[0] || keys[static_cast<std::size_t>(r)] == selected[1]);
    }
    if (m.GetItemCheckbox(r) == model::kTrue) {
      ++n_checked;
      const std::size_t source_row = static_cast<std::size_t>(std::stoi(ToUtf8(keys[static_cast<std::size_t>(r)])) - 1000);
      // (r * 7) % 500 == source_row's key: the source's own checks, and the one set here.
      EXPECT_TRUE(keys[static_cast<std::size_t>(r)] == checked || src.flags[(source_row * 143) % 500] == 2) << r;
    }
  }
  EXPECT_EQ(n_selected, 2);
  EXPECT_EQ(n_checked, 11);
  ASSERT_GE(m.FocusedIndex(), 0);
  EXPECT_EQ(key(m.FocusedIndex()), focused);
  // Finds in the sorted order, through the source.
  const std::int32_t at = m.FindString(0, 0, focused, model::kTrue, 0);
  EXPECT_EQ(at, m.FocusedIndex());
  EXPECT_EQ(m.FindString(0, 1, u"row c", model::kTrue, 0), m.FindString(0, 1, u"ROW C", model::kTrue, 1));
  std::int32_t first_c = -1;
  for (std::int32_t r = 0; r < 500 && first_c < 0; ++r) {
    std::u16string t;
    m.GetItemCol(r, 1, t);
    if (t == u"row c") first_c = r;
  }
  EXPECT_EQ(m.FindString(0, 1, u"row c", model::kTrue, 0), first_c);
  // Type-ahead in the sorted order, round past the end.
  EXPECT_EQ(m.FindPrefix(0, 1, u"ROW C"), first_c);
  EXPECT_EQ(m.FindPrefix(499, 1, u"row c"), first_c);
}

// The process's private memory in kB; under AddressSanitizer, whose freed
// memory waits in quarantine, 0 (the counts of stored texts tell the same).
long StatusKb(const char* key) {
#if defined(__SANITIZE_ADDRESS__)
  (void)key;
  return 0;
#endif
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string k = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.compare(0, k.size(), k) == 0) return std::stol(line.substr(k.size()));
  return -1;
}

// A million rows of a real database, read where they lie: the count, cells
// at the top, middle and end, a sort through the table's index, finds, and
// the memory the list takes for it, which is far below a copy.
TEST_F(RowSourceList, AMillionRowSqliteTable) {
  const std::string db = test::MakeDb(
      "million.sqlite",
      "CREATE TABLE people(id INTEGER PRIMARY KEY, name TEXT, city TEXT, score REAL);"
      "WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 1000000)"
      "  INSERT INTO people SELECT x, 'name-' || x, 'city-' || ((x * 7919) % 1000), x / 4.0 FROM k;"
      "CREATE INDEX people_city ON people(city);");
  ASSERT_FALSE(db.empty());
  std::string why;
  std::unique_ptr<sqlite::SqliteSource> src = sqlite::SqliteSource::Open(db, "people", &why);
  ASSERT_TRUE(src) << why;
  Side b;
  Make(b, "million.csv", 4);
  model::ListModel& m = b.c->Model();
  const long anon_before = StatusKb("RssAnon");
  m.SetRowSource(src.get());
  ASSERT_EQ(m.ItemCount(), 1000000);
  auto cell = [&](std::int32_t row, std::int32_t col) {
    std::u16string t;
    m.GetItemCol(row, col, t);
    return ToUtf8(t);
  };
  EXPECT_EQ(cell(0, 1), "name-1");
  EXPECT_EQ(cell(0, 3), "0.25");
  EXPECT_EQ(cell(499999, 0), "500000");
  EXPECT_EQ(cell(499999, 3), "125000.0");
  EXPECT_EQ(cell(999999, 1), "name-1000000");
  EXPECT_EQ(cell(999999, 2), "city-" + std::to_string((1000000LL * 7919) % 1000));
  b.Picture();
  // In the source's order the list holds one run and the rows it read.
  EXPECT_LT(StatusKb("RssAnon") - anon_before, 16 * 1024) << "kB of private memory for a million rows";
  // Finds through the database, while the rows are in its order.
  EXPECT_EQ(m.FindString(0, 1, u"name-777777", model::kTrue, 0), 777776);
  EXPECT_EQ(m.FindString(0, 1, u"NAME-77777", model::kTrue, 1), 77776);
  EXPECT_EQ(m.FindString(100000, -1, u"E-77777", model::kFalse, 1), 777769);
  EXPECT_EQ(m.FindString(777780, -1, u"E-77777", model::kFalse, 1), -1);
  EXPECT_EQ(m.FindString(5, -1, u"CITY-7", model::kTrue, 1), 752);  // 753 * 7919 % 1000 == 7
  EXPECT_EQ(m.FindString(5, -1, u"125000.0", model::kTrue, 0), 499999);
  EXPECT_EQ(m.FindString(0, 2, u"city-1000", model::kTrue, 0), -1);
  // Saved from the database as it is read, nothing kept: the lines are
  // those of the same rows inserted.
  // The file's lines (UTF-16, CR LF): how many, and those asked for (line 0 the header).
  auto lines_of = [](const fs::path& p, std::vector<std::size_t> wanted, std::vector<std::string>& got) {
    // Read at once into memory of its size (no growing copies left behind
    // in the heap to count against the list).
    std::string all(static_cast<std::size_t>(fs::file_size(p)), '\0');
    std::ifstream(p, std::ios::binary).read(all.data(), static_cast<std::streamsize>(all.size()));
    std::size_t n = 0;
    for (std::size_t at = 0; at < all.size(); ++n) {
      std::size_t end = all.find(std::string_view("\r\0\n\0", 4), at);
      while (end != std::string::npos && end % 2 != 0) end = all.find(std::string_view("\r\0\n\0", 4), end + 1);
      if (end == std::string::npos) end = all.size();
      if (std::find(wanted.begin(), wanted.end(), n) != wanted.end()) got.push_back(all.substr(at, end - at));
      at = end + 4;
    }
    return n;
  };
  auto save = [](Side& s) {
    std::vector<V> args{V::Str(s.saved.u16string()), V::Boolean(true), V::Boolean(false)};
    V result;
    return InvokeByName(*s.c, "SaveCSV", K::kMethod, args, &result) == 0 && result.i != 0;
  };
  // (The rows' cells and flags and their saved lines, checked at the end
  // against a list of those rows inserted, which would weigh on the memory
  // measured here.)
  struct Saved {
    StringArray cols;
    std::int32_t flags;
    std::string line;
  };
  std::vector<Saved> saved;
  std::string header;
  auto save_from_source = [&](std::vector<std::int32_t> rows) {
    const std::size_t texts = m.Store().LiveTexts();
    const long anon = StatusKb("RssAnon");
    ASSERT_TRUE(save(b));
    EXPECT_EQ(m.Store().LiveTexts(), texts) << "no row is stored to be saved";
    EXPECT_LT(StatusKb("RssAnon") - anon, 8 * 1024) << "kB of private memory for the save";
    std::vector<std::size_t> wanted{0};
    for (std::int32_t r : rows) wanted.push_back(static_cast<std::size_t>(r) + 1);
    std::vector<std::string> lines;
    EXPECT_EQ(lines_of(b.saved, wanted, lines), 1000001u);  // the header and the rows
    fs::remove(b.saved);
    ASSERT_EQ(lines.size(), wanted.size());  // (rows given in order)
    header = lines[0];
    for (std::size_t k = 0; k < rows.size(); ++k) {
      Saved one;
      m.GetItem(rows[k], one.cols);
      one.flags = m.GetItemCheckbox(rows[k]) == model::kTrue ? 2 : 0;
      one.line = lines[k + 1];
      saved.push_back(std::move(one));
    }
  };
  m.SetItemCheckbox(3, model::kTrue);
  save_from_source({0, 3, 4, 499999, 999999});
  // Sorted by the index on city, ties in rowid order.
  m.SortByCol(2, model::kTrue);
  EXPECT_EQ(cell(0, 2), "city-0");
  EXPECT_EQ(cell(0, 0), "1000");
  EXPECT_EQ(cell(1, 0), "2000");
  EXPECT_EQ(cell(999999, 2), "city-999");
  // Finds in the sorted order: the database's matches placed in it.
  EXPECT_EQ(m.FindString(0, 1, u"name-5000", model::kTrue, 0), 4);  // city-0: ids 1000, 2000, ...
  const std::int32_t at = m.FindString(0, -1, u"NAME-5001", model::kTrue, 1);
  ASSERT_GE(at, 0);
  EXPECT_EQ(cell(at, 1), "name-5001");
  EXPECT_EQ(m.FindString(at + 1, 1, u"name-5001", model::kTrue, 0), -1);
  m.SortByCol(2, model::kFalse);
  EXPECT_EQ(cell(0, 2), "city-999");
  save_from_source({0, 1, 777777, 999999});
  // Sorted, the rows are runs in the source's order (most of one row):
  // still no texts but those read.
  EXPECT_LT(m.Store().LiveTexts(), 20000u);
  EXPECT_LT(StatusKb("RssAnon") - anon_before, 100 * 1024) << "kB of private memory for a million sorted rows";
  // The widths need every row once; nothing is kept of them.
  m.SetDefWidthAllCol();
  EXPECT_GT(m.GetColumnheaderWidth(1), 0);
  EXPECT_LT(m.Store().LiveTexts(), 20000u);
  // The saved lines are those of the same rows inserted and saved.
  Side a;
  Make(a, "million-few.csv", 4);
  for (const Saved& one : saved) a.c->Model().InsertItem(one.cols, -1, model::kFalse, one.flags);
  ASSERT_TRUE(save(a));
  std::vector<std::size_t> every(saved.size() + 1);
  for (std::size_t k = 0; k < every.size(); ++k) every[k] = k;
  std::vector<std::string> few;
  EXPECT_EQ(lines_of(a.saved, every, few), saved.size() + 1);
  ASSERT_EQ(few.size(), saved.size() + 1);
  EXPECT_EQ(few[0], header);
  for (std::size_t k = 0; k < saved.size(); ++k) EXPECT_EQ(few[k + 1], saved[k].line) << k;
}

}  // namespace
}  // namespace gm
