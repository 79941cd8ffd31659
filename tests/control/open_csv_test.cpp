// OpenCSV against LoadCSV: two controls, one loaded (and shown: OpenCSV
// shows its first page itself) and one opened from the same file, take the same random member calls (some while the opened one
// is still reading) and must give the same results, in/out values, events,
// saved bytes and pixels. Also: files cut short and grown while open, and
// the RowsCounted events.
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "control/control.h"
#include "control/dispatch.h"
#include "gridmantle/accessibility.h"
#include "gridmantle/gridmantle.h"
#include "control/recording_host.h"
#include "csv/csv.h"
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
void WriteAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file's text: header, then rows with quotes, separators in quotes,
// short and long rows, blank lines, flags fields of every kind, leading
// spaces, lone CRs, a last line without CR LF.
std::u16string MakeText(std::mt19937& rng, int rows) {
  const std::u16string pieces[] = {u"a",  u"bc",      u" lead", u"x\"q\"y", u"\"in;side\"", u"\"dq\"\"x\"", u"",
                                   u"é",  u"日本",    u"\r",    u"long text of a cell that goes on", u"\"open",
                                   u"7",  u"-3.5",    u"2e1",   u"  12"};
  std::u16string t;
  const int cols = 1 + static_cast<int>(rng() % 4);
  if (rng() % 3 == 0) t += u"\r\n";  // blank lines before the header
  for (int c = 0; c < cols; ++c) {
    t += u"\"H";
    t += char16_t(u'0' + c);
    t += u"\";";
  }
  t += u"\r\n";
  for (int r = 0; r < rows; ++r) {
    if (rng() % 11 == 0) {
      t += u"\r\n";
      continue;
    }
    const int fields = static_cast<int>(rng() % (cols + 3));
    for (int f = 0; f < fields; ++f) {
      t += pieces[rng() % std::size(pieces)];
      if (f + 1 < fields) t += u';';
    }
    if (rng() % 2) {
      t += u';';
      t += char16_t(u'0' + rng() % 4);
    }
    t += u"\r\n";
  }
  if (rng() % 2) t += u"tail;no;end";
  return t;
}

std::string Encode(const std::u16string& t, bool unicode, int bom) {
  std::string out;
  if (unicode) {
    if (bom == 1) out += "\xFF\xFE";
    if (bom == 2) out += "\xFE\xFF";
    for (char16_t u : t) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      if (bom == 2) {
        out += hi;
        out += lo;
      } else {
        out += lo;
        out += hi;
      }
    }
  } else {
    for (char16_t u : t) out += u < 0x80 ? static_cast<char>(u) : static_cast<char>(0xE9);  // a high byte
  }
  return out;
}

std::string Describe(const V& v) {
  std::string s = std::to_string(static_cast<int>(v.type)) + ":" + std::to_string(v.i) + ":" + std::to_string(v.d) +
                  ":" + ToUtf8(v.s);
  for (const auto& x : v.arr.Items) s.append("|").append(ToUtf8(x));
  return s;
}

// A call's status and result, without its arguments.
std::string Outcome(const std::string& call) {
  const std::size_t from = call.find("->");
  return call.substr(from, call.find(" [") - from);
}

// A time bound for a count to end (a tick that brings nothing costs next to
// nothing, so ticks are no measure of it).
std::chrono::steady_clock::time_point Soon() { return std::chrono::steady_clock::now() + std::chrono::seconds(60); }

struct Side {
  test::RecordingHost host;
  std::shared_ptr<Control> c;
  fs::path saved;

  std::string Call(const char* name, K kind, std::vector<V> args) {
    V result;
    const std::size_t before = host.events.size();
    const std::int32_t status = InvokeByName(*c, name, kind, args, &result);
    std::string out = std::string(name) + " -> " + std::to_string(status) + " " + Describe(result);
    for (const V& a : args) out.append(" [").append(Describe(a)).append("]");
    for (std::size_t k = before; k < host.events.size(); ++k)
      if (host.events[k].id != EventId::kRowsCounted) out += std::string(" event ") + EventName(host.events[k].id);
    return out;
  }
  std::vector<std::uint32_t> Picture() {
    Call("Refresh", K::kMethod, {});  // a member: it waits for the rest first
    return c->PicMain.Pixels().pixels;
  }
};

class OpenCsv : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetFixedMetrics(true);
    dir = fs::temp_directory_path() / ("gm_open_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    csv::SetOpenAtOnce();
    csv::SetLoadThreads();
    platform::SetFixedMetrics(false);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Make(Side& s, const char* name) {
    s.c = Control::Create(s.host);
    s.c->SetExtent(320, 200);
    s.saved = dir / name;
  }
  fs::path dir;
};

TEST_F(OpenCsv, RandomMembersGiveWhatTheyGiveAfterLoadCsv) {
  std::mt19937 rng(20270105);
  int still_counting = 0;  // rounds whose members met a file not yet all read
  csv::SetOpenAtOnce(0);
  for (int round = 0; round < 48; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Half the rounds cut the lines on worker threads, in small batches.
    if (round % 2) csv::SetLoadThreads(2, 0, 64);
    else csv::SetLoadThreads(0);
    const bool unicode = round % 4 >= 2;
    const int bom = unicode ? static_cast<int>(rng() % 3) : 0;
    const fs::path file = dir / ("in" + std::to_string(round) + ".csv");
    // Some files span several blocks of the opened file's index.
    const int rows = 20 + static_cast<int>(rng() % (round % 3 == 0 ? 5000 : 400));
    WriteAll(file, Encode(MakeText(rng, rows), unicode, bom));
    Side a, b;
    Make(a, "a.csv");
    Make(b, "b.csv");
    const V fn = V::Str(file.u16string());
    const std::string la = a.Call("LoadCSV", K::kMethod, {fn, V::I4(32768), V::Boolean(unicode)});
    a.Call("Refresh", K::kMethod, {});  // as a host shows what it loaded; OpenCSV shows it itself
    const std::string lb = b.Call("OpenCSV", K::kMethod, {fn, V::Boolean(unicode)});
    EXPECT_EQ(Outcome(la), Outcome(lb));
    still_counting += b.c->Counting();
    for (int step = 0; step < 40; ++step) {
      if (rng() % 4 == 0) b.host.clock.Advance(15);  // part of the rest read in between
      const std::int32_t count = a.c->Model().ItemCount();
      const auto row = [&] { return V::I4(static_cast<std::int32_t>(rng() % (count + 3)) - 1); };
      const auto col = [&] { return V::I4(static_cast<std::int32_t>(rng() % 5) - 1); };
      const auto flag = [&] { return V::Boolean(rng() % 2 == 0); };
      std::string ra, rb;
      auto both = [&](const char* name, K kind, std::vector<V> args) {
        ra = a.Call(name, kind, args);
        rb = b.Call(name, kind, args);
      };
      switch (rng() % 24) {
        case 0: both("ItemCount", K::kGet, {}); break;
        case 1: both("GetItem", K::kMethod, {row(), V::Array({})}); break;
        case 2: both("GetItemCol", K::kMethod, {row(), col(), V::Str(u"")}); break;
        case 3: both("EditItemCol", K::kMethod, {row(), col(), V::Str(u"edited")}); break;
        case 4: both("InsertItem", K::kMethod, {V::Array({u"new", u"n;ew"}), row(), flag(), V::I4(2)}); break;
        case 5: both("RemoveItem", K::kMethod, {row()}); break;
        case 6: both("SetItemSelected", K::kMethod, {row(), flag()}); break;
        case 7: both("SetItemCheckbox", K::kMethod, {row(), flag()}); break;
        case 8: both("FindString", K::kMethod, {row(), col(), V::Str(u"bc"), flag(), V::I4(rng() % 2)}); break;
        case 9: both("SortByCol", K::kMethod, {col(), flag()}); break;
        case 10: both("GetColumnheaderWidth", K::kMethod, {col()}); break;
        case 11: both("Scroll_Vert", K::kMethod, {flag(), flag()}); break;
        case 12: {
          ra = a.Call("SaveCSV", K::kMethod, {V::Str(a.saved.u16string()), V::Boolean(unicode), V::Boolean(bom != 0)});
          rb = b.Call("SaveCSV", K::kMethod, {V::Str(b.saved.u16string()), V::Boolean(unicode), V::Boolean(bom != 0)});
          ra = Outcome(ra);
          rb = Outcome(rb);
          EXPECT_EQ(ReadAll(a.saved), ReadAll(b.saved));
          break;
        }
        case 13: both("SetAllItemSelectCheckbox", K::kMethod, {V::I4(rng() % 4), V::I4(rng() % 4), flag()}); break;
        case 14: both("SetColumnheaderWidth", K::kMethod, {col(), V::I4(-1), flag()}); break;
        case 15: both("SetDefWidthAllCol", K::kMethod, {flag()}); break;
        case 16: both("Multiselect", K::kPut, {flag()}); break;
        case 17: both("GetFirstSelectedItemID", K::kMethod, {}); break;
        case 18: both("TrackVisible", K::kMethod, {row(), flag()}); break;
        case 19: both("CopySelection", K::kMethod, {flag()}); break;
        case 20: both(rng() % 2 ? "RemoveCol" : "ColumnCount", rng() % 2 ? K::kMethod : K::kPut, {V::I4(rng() % 5)}); break;
        case 21: both("HasCheckBox", K::kPut, {flag()}); break;
        default: EXPECT_EQ(a.Picture(), b.Picture()) << "step " << step; break;
      }
      ASSERT_EQ(ra, rb) << "step " << step;
    }
    EXPECT_EQ(a.Picture(), b.Picture());
    EXPECT_FALSE(b.c->Counting());
  }
  EXPECT_GE(still_counting, 8);
}

// Sorts of an opened file order its rows by keys read from the file (in
// parts at once, over enough rows), the rows left in it: every column, both
// orders and the grouped one, keys with many ties, long shared prefixes,
// empty and missing cells, mixed with edits, inserts, removals, marks,
// reads and finds, and sorts of sorts (rows as runs of one in any order).
TEST_F(OpenCsv, SortsOfAnOpenedFileGiveWhatTheyGiveAfterLoadCsv) {
  std::mt19937 rng(29020105);
  csv::SetOpenAtOnce(0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool unicode = round == 1;
    std::u16string t = u"\"N\";\"Few\";\"Prefix\";\"Mixed\";\r\n";
    const std::u16string few[] = {u"b", u"a", u"", u"ab", u"a\u0100", u"B", u"\u00e9"};
    const int rows = 140000;
    for (int r = 0; r < rows; ++r) {
      t += u'r';
      t += char16_t(u'0' + r % 10);
      t += u'-';
      for (char c : std::to_string(rows - r)) t += char16_t(c);
      if (r % 97 == 0) {  // a short row: no cells past the first
        t += u"\r\n";
        continue;
      }
      t += u';';
      t += few[rng() % std::size(few)];
      t += u';';
      t += u"a shared prefix longer than the sorter's digits cover ";
      t += char16_t(u'a' + rng() % 3);
      t += u';';
      if (rng() % 5) {
        t += char16_t(unicode ? 0x4E00 + rng() % 4 : u'x' + rng() % 3);
        t += u"\"q\"";
      }
      t += u';';
      t += char16_t(u'0' + rng() % 4);
      t += u"\r\n";
    }
    const fs::path file = dir / ("sort" + std::to_string(round) + ".csv");
    WriteAll(file, Encode(t, unicode, unicode ? 1 : 0));
    Side a, b;
    Make(a, "a.csv");
    Make(b, "b.csv");
    const V fn = V::Str(file.u16string());
    ASSERT_EQ(Outcome(a.Call("LoadCSV", K::kMethod, {fn, V::I4(32768), V::Boolean(unicode)})),
              Outcome(b.Call("OpenCSV", K::kMethod, {fn, V::Boolean(unicode)})));
    std::string ra, rb;
    auto both = [&](const char* name, K kind, std::vector<V> args) {
      ra = a.Call(name, kind, args);
      rb = b.Call(name, kind, args);
    };
    both("Multiselect", K::kPut, {V::Boolean(true)});
    both("ItemCount", K::kGet, {});
    ASSERT_EQ(ra, rb);
    // A save elsewhere writes the rows as read from the file, keeping none.
    ASSERT_EQ(a.c->SaveCSV(a.saved.u16string(), model::ToBool16(unicode), model::kTrue), model::kTrue);
    ASSERT_EQ(b.c->SaveCSV(b.saved.u16string(), model::ToBool16(unicode), model::kTrue), model::kTrue);
    EXPECT_EQ(ReadAll(a.saved), ReadAll(b.saved));
    EXPECT_TRUE(b.c->Model().HasRuns());
    // The first sort leaves the rows in the file.
    both("SortByCol", K::kMethod, {V::I4(1), V::Boolean(true)});
    ASSERT_EQ(ra, rb);
    EXPECT_TRUE(b.c->Model().HasRuns());
    for (int step = 0; step < 60; ++step) {
      const std::int32_t count = a.c->Model().ItemCount();
      const auto row = [&] { return V::I4(static_cast<std::int32_t>(rng() % count)); };
      const auto flag = [&] { return V::Boolean(rng() % 2 == 0); };
      switch (rng() % 12) {
        case 0: both("EditItemCol", K::kMethod, {row(), V::I4(rng() % 4), V::Str(rng() % 2 ? u"a" : u"edited")}); break;
        case 1: both("InsertItem", K::kMethod, {V::Array({u"new", u"b", u""}), row(), flag(), V::I4(rng() % 4)}); break;
        case 2: both("RemoveItem", K::kMethod, {row()}); break;
        case 3: both("SetItemSelected", K::kMethod, {row(), V::Boolean(true)}); break;
        case 4: both("SetItemCheckbox", K::kMethod, {row(), flag()}); break;
        case 5: both("FindString", K::kMethod, {row(), V::I4(rng() % 4), V::Str(u"a"), flag(), V::I4(0)}); break;
        case 6: both("GetFirstSelectedItemID", K::kMethod, {}); break;
        case 7: both("SetAllItemSelectCheckbox", K::kMethod, {V::I4(rng() % 4), V::I4(rng() % 4), flag()}); break;
        default: {
          // Ascending and descending mostly, now and then grouped (neither True nor False).
          const V order = rng() % 8 == 0 ? V::I4(7) : flag();
          both("SortByCol", K::kMethod, {V::I4(static_cast<std::int32_t>(rng() % 5) - 1), order});
          break;
        }
      }
      ASSERT_EQ(ra, rb) << "step " << step;
      for (int k = 0; k < 8; ++k) {
        const V at = row();
        both("GetItem", K::kMethod, {at, V::Array({})});
        ASSERT_EQ(ra, rb) << "step " << step;
      }
      both("FocusedItem", K::kGet, {});
      ASSERT_EQ(ra, rb) << "step " << step;
      if (step % 10 == 0) {
        EXPECT_EQ(a.Picture(), b.Picture()) << "step " << step;
      }
    }
    EXPECT_EQ(a.Picture(), b.Picture());
    ASSERT_EQ(a.c->SaveCSV(a.saved.u16string(), model::ToBool16(unicode), model::kTrue), model::kTrue);
    ASSERT_EQ(b.c->SaveCSV(b.saved.u16string(), model::ToBool16(unicode), model::kTrue), model::kTrue);
    EXPECT_EQ(ReadAll(a.saved), ReadAll(b.saved));
  }
}

TEST_F(OpenCsv, CountsInTheBackgroundAndTellsTheHost) {
  // Enough rows that the first page comes before the rest.
  std::string bytes = "\"A\";\"B\";\r\n";
  for (int r = 0; r < 300000; ++r) bytes.append("row ").append(std::to_string(r)).append(";").append(std::to_string(r % 97)).append(";0\r\n");
  const fs::path file = dir / "big.csv";
  WriteAll(file, bytes);
  Side a, b;
  Make(a, "a.csv");
  Make(b, "b.csv");
  ASSERT_EQ(a.c->LoadCSV(file.u16string(), 32768, model::kFalse), model::kTrue);
  ASSERT_EQ(b.c->OpenCSV(file.u16string(), model::kFalse), model::kTrue);
  // The first page is in and on the screen while counting goes on.
  EXPECT_GT(b.c->Model().ItemCount(), 0);
  std::int32_t last = 0;
  bool done = false;
  for (const auto until = Soon(); std::chrono::steady_clock::now() < until && !done;) {
    b.host.clock.Advance(15);
    for (const auto& e : b.host.events) {
      if (e.id != EventId::kRowsCounted) continue;
      EXPECT_GE(e.args[0].i, last);
      last = static_cast<std::int32_t>(e.args[0].i);
      done = e.args[1].i != 0;
    }
    b.host.events.clear();
  }
  EXPECT_TRUE(done);
  EXPECT_EQ(last, 300000);
  EXPECT_FALSE(b.c->Counting());
  EXPECT_EQ(a.Picture(), b.Picture());
  // SaveCSV onto the opened file's own name: safe-saved, the rows unchanged.
  ASSERT_EQ(b.c->SaveCSV(file.u16string(), model::kFalse, model::kFalse), model::kTrue);
  ASSERT_EQ(a.c->SaveCSV(a.saved.u16string(), model::kFalse, model::kFalse), model::kTrue);
  EXPECT_EQ(ReadAll(file), ReadAll(a.saved));
}

TEST_F(OpenCsv, AMemberWaitsForTheRest) {
  std::string bytes = "\"A\";\r\n";
  for (int r = 0; r < 200000; ++r) bytes.append(std::to_string(r)).append(";1\r\n");
  const fs::path file = dir / "wait.csv";
  WriteAll(file, bytes);
  Side b;
  Make(b, "b.csv");
  ASSERT_EQ(b.c->OpenCSV(file.u16string(), model::kFalse),
            model::kTrue);
  V r;
  std::vector<V> none;
  ASSERT_EQ(InvokeByName(*b.c, "ItemCount", K::kGet, none, &r), 0);
  EXPECT_EQ(r.i, 200000);
  ASSERT_FALSE(b.host.events.empty());
  EXPECT_EQ(b.host.events.back().id, EventId::kRowsCounted);
  EXPECT_EQ(b.host.events.back().args[0].i, 200000);
  EXPECT_NE(b.host.events.back().args[1].i, 0);
}

// Every row is in the list (RowsCounted(Count, True)) before their widths
// are all measured: a member that needs the widths, called at once, waits
// for them and gives what it gives after LoadCSV. The widest texts are the
// last rows', so a width measured too early shows.
TEST_F(OpenCsv, AMemberThatNeedsTheWidthsRightAfterTheCountWaitsForThem) {
  for (const bool unicode : {false, true}) {
    std::string text = "\"A\";\"B\";\"C\"\r\n";
    for (int r = 0; r < 200000; ++r) text.append("r").append(std::to_string(r)).append(";x;").append(std::to_string(r % 7)).append("\r\n");
    text.append("\r\n").append(std::string(300, 'W')).append(";").append(std::string(120, 'm')).append(";z;1\r\n");
    const fs::path file = dir / (unicode ? "wide16.csv" : "wide.csv");
    WriteAll(file, Encode(std::u16string(text.begin(), text.end()), unicode, unicode ? 1 : 0));
    struct Case {
      const char* name;
      K kind;
      std::vector<V> args;
    };
    const std::vector<Case> cases = {
        {"SetColumnheaderWidth", K::kMethod, {V::I4(0), V::I4(-1), V::Boolean(false)}},
        {"SetColumnheaderWidth", K::kMethod, {V::I4(1), V::I4(-1), V::Boolean(true)}},
        {"SetDefWidthAllCol", K::kMethod, {V::Boolean(true)}},
        {"SetDefaultColsMaxWidth", K::kMethod, {}},
        {"RefreshColumnsMaxWidth", K::kMethod, {}},
        {"Scale", K::kPut, {V::R4(1.5)}},
        {"GetColumnheaderWidth", K::kMethod, {V::I4(0)}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (unicode ? " UTF-16" : " narrow"));
      Side a, b;
      Make(a, "a.csv");
      Make(b, "b.csv");
      const V fn = V::Str(file.u16string());
      a.Call("LoadCSV", K::kMethod, {fn, V::I4(32768), V::Boolean(unicode)});
      a.Call("Refresh", K::kMethod, {});
      b.Call("OpenCSV", K::kMethod, {fn, V::Boolean(unicode)});
      bool counted = false;
      for (const auto until = Soon(); std::chrono::steady_clock::now() < until && !counted;) {
        b.host.clock.Advance(15);
        for (const auto& e : b.host.events)
          if (e.id == EventId::kRowsCounted && e.args[1].i != 0) counted = true;
      }
      ASSERT_TRUE(counted);
      EXPECT_FALSE(b.c->Counting());
      EXPECT_EQ(b.c->Model().ItemCount(), 200001);
      const int told = b.host.Count(EventId::kRowsCounted);
      EXPECT_EQ(a.Call(c.name, c.kind, c.args), b.Call(c.name, c.kind, c.args));
      EXPECT_EQ(a.Picture(), b.Picture());
      for (int col = 0; col < 3; ++col) {
        EXPECT_EQ(a.Call("GetColumnheaderWidth", K::kMethod, {V::I4(col)}),
                  b.Call("GetColumnheaderWidth", K::kMethod, {V::I4(col)}));
        EXPECT_EQ(a.c->Model().mColumns[static_cast<std::size_t>(col)].MaxWidth,
                  b.c->Model().mColumns[static_cast<std::size_t>(col)].MaxWidth);
      }
      // Done was told once: the measuring raises no more.
      EXPECT_EQ(b.host.Count(EventId::kRowsCounted), told);
      ASSERT_EQ(a.c->SaveCSV(a.saved.u16string(), unicode, false), model::kTrue);
      ASSERT_EQ(b.c->SaveCSV(b.saved.u16string(), unicode, false), model::kTrue);
      EXPECT_EQ(ReadAll(a.saved), ReadAll(b.saved));
    }
  }
}

// The count finds rows by their lines' ends alone, in pieces read on
// several threads (small ones here, so lines span two): the lines it must
// cut (a flags field that overflows, with or without an exponent, one in
// quotes, quoted separators) and the ones that make no row give what
// LoadCSV gives, in the first piece and far into the file.
TEST_F(OpenCsv, TheCountsRowsAreLoadCsvsRows) {
  csv::SetOpenAtOnce(0);
  csv::SetLoadThreads(2, 0, 64);
  std::string filler;
  for (int r = 0; r < 3000; ++r) filler.append("f").append(std::to_string(r)).append(r % 3 ? ";a;1\r\n" : ";\"q;q\";0\r\n\r\n");
  const std::vector<std::string> tails = {
      "x;y;99999999999\r\nafter;1;0\r\n",
      "x;y;1e99\r\nafter\r\n",
      "x;y;\"2147483648\"\r\nafter\r\n",
      "x;\"y;z\";12345678901234\r\n",
      "x;y;1.5e3\r\n\r\n\r\nlast without its end",
      "lone\rcr;y;3\r\n\r\n",
      "x;y;2147483647;more;fields\r\n\"\"\r\n;\r\n",
  };
  int k = 0;
  for (const std::string& tail : tails) {
    for (const bool far : {false, true}) {
      for (const bool unicode : {false, true}) {
        SCOPED_TRACE(tail + (far ? " far" : " near") + (unicode ? " UTF-16" : ""));
        const std::string text = "\r\n\"A\";\"B\"\r\n" + (far ? filler : std::string("p;q;2\r\n")) + tail + filler;
        const fs::path file = dir / ("rows" + std::to_string(k++) + ".csv");
        WriteAll(file, Encode(std::u16string(text.begin(), text.end()), unicode, 0));
        Side a, b;
        Make(a, "a.csv");
        Make(b, "b.csv");
        const V fn = V::Str(file.u16string());
        const Bool16 loaded = a.c->LoadCSV(file.u16string(), 32768, unicode ? model::kTrue : model::kFalse);
        b.Call("OpenCSV", K::kMethod, {fn, V::Boolean(unicode)});
        for (const auto until = Soon(); std::chrono::steady_clock::now() < until && b.c->Counting();) b.host.clock.Advance(15);
        // Counted: the count and whether the file made rows to its end are known.
        EXPECT_EQ(a.c->Model().ItemCount(), b.c->Model().ItemCount());
        EXPECT_EQ(loaded == model::kTrue, b.c->OpenComplete());
        ASSERT_EQ(a.c->SaveCSV(a.saved.u16string(), unicode, false), model::kTrue);
        ASSERT_EQ(b.c->SaveCSV(b.saved.u16string(), unicode, false), model::kTrue);
        EXPECT_EQ(ReadAll(a.saved), ReadAll(b.saved));
        EXPECT_EQ(a.Picture(), b.Picture());
      }
    }
  }
}

TEST_F(OpenCsv, SavingOntoTheFileWhileCountingSavesEveryRowSafely) {
  std::string bytes = "\"A\";\"B\";\r\n";
  for (int r = 0; r < 250000; ++r) bytes.append("s").append(std::to_string(r)).append(";\"x\"\"y\";2\r\n");
  const fs::path file = dir / "self.csv", copy = dir / "copy.csv";
  WriteAll(file, bytes);
  Side a, b;
  Make(a, "a.csv");
  Make(b, "b.csv");
  ASSERT_EQ(a.c->LoadCSV(file.u16string(), 32768, model::kFalse), model::kTrue);
  ASSERT_EQ(a.c->SaveCSV(copy.u16string(), model::kFalse, model::kFalse), model::kTrue);
  ASSERT_EQ(b.c->OpenCSV(file.u16string(), model::kFalse), model::kTrue);
  EXPECT_TRUE(b.c->Counting());
  V r;
  std::vector<V> args = {V::Str(file.u16string()), V::Boolean(false), V::Boolean(false)};
  ASSERT_EQ(InvokeByName(*b.c, "SaveCSV", K::kMethod, args, &r), 0);
  EXPECT_EQ(r.i, -1);
  EXPECT_FALSE(b.c->Counting());
  EXPECT_EQ(ReadAll(file), ReadAll(copy));
  EXPECT_EQ(b.c->Model().ItemCount(), 250000);
}

TEST_F(OpenCsv, BadFilesGiveWhatLoadCsvGives) {
  const fs::path empty = dir / "empty.csv", overflow = dir / "overflow.csv";
  WriteAll(empty, "");
  WriteAll(overflow, "\"A\";\r\nx;1\r\ny;99999999999\r\nz;1\r\n");
  for (const fs::path& f : {dir / "missing.csv", empty, overflow}) {
    SCOPED_TRACE(f.string());
    Side a, b;
    Make(a, "a.csv");
    Make(b, "b.csv");
    for (Side* s : {&a, &b}) ASSERT_EQ(s->c->Model().InsertItem(model::StringArray({u"kept"})), model::kTrue);
    const Bool16 la = a.c->LoadCSV(f.u16string(), 32768, model::kFalse);
    const Bool16 lb = b.c->OpenCSV(f.u16string(), model::kFalse);
    b.c->Settle();
    if (la == model::kFalse && b.c->Model().ItemCount() == 1) {
      EXPECT_EQ(lb, model::kFalse);
    }
    EXPECT_EQ(a.c->Model().ItemCount(), b.c->Model().ItemCount());
    EXPECT_EQ(a.Picture(), b.Picture());
  }
}

TEST_F(OpenCsv, AFileCutShortOrGrownWhileOpenKeepsWhatWasRead) {
  std::string bytes = "\"A\";\"B\";\r\n";
  for (int r = 0; r < 400000; ++r) bytes.append("r").append(std::to_string(r)).append(";x;0\r\n");
  for (int change = 0; change < 3; ++change) {
    SCOPED_TRACE(change);
    const fs::path file = dir / ("changing" + std::to_string(change) + ".csv");
    WriteAll(file, bytes);
    Side b;
    Make(b, "b.csv");
    ASSERT_EQ(b.c->OpenCSV(file.u16string(), model::kFalse), model::kTrue);
    if (change == 0) fs::resize_file(file, bytes.size() / 3);
    if (change == 1) {
      std::ofstream grow(file, std::ios::binary | std::ios::app);
      grow << "more;y;0\r\n";
    }
    if (change == 2) {  // replaced by another file under the same name
      WriteAll(dir / "other.csv", "\"Z\";\r\nz;0\r\n");
      fs::rename(dir / "other.csv", file);
    }
    for (const auto until = Soon(); std::chrono::steady_clock::now() < until && b.c->Counting();) b.host.clock.Advance(15);
    const std::int32_t n = b.c->Model().ItemCount();
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 400001);
    std::u16string text;
    EXPECT_EQ(b.c->Model().GetItemCol(0, 0, text), model::kTrue);
    EXPECT_EQ(text, u"r0");
    if (change == 2) {
      EXPECT_EQ(n, 400000);  // the open file is the old one
    }
    b.Picture();
  }
}

// Selecting and checking every row changes the runs of rows not read yet as
// a whole (the file is not read into the list) and gives what it gives
// after LoadCSV.
TEST_F(OpenCsv, SelectingAndCheckingAllLeavesTheRowsInTheFile) {
  csv::SetOpenAtOnce(0);
  std::string bytes = "\"A\";\"B\";\r\n";
  for (int r = 0; r < 20000; ++r)
    bytes.append("r").append(std::to_string(r)).append(";x;").append(std::to_string(r % 7 == 3 ? 1 : r % 5 == 0 ? 2 : 0)).append("\r\n");
  const fs::path file = dir / "all.csv";
  WriteAll(file, bytes);
  const std::int32_t states[][2] = {{3, 0}, {0, 3}, {2, 1}, {1, 2}, {3, 3}, {2, 2}, {3, 0}, {1, 1}};
  for (int multi = 0; multi < 2; ++multi) {
    SCOPED_TRACE(multi);
    Side a, b;
    Make(a, "a.csv");
    Make(b, "b.csv");
    const V fn = V::Str(file.u16string());
    a.Call("LoadCSV", K::kMethod, {fn, V::I4(32768), V::Boolean(false)});
    b.Call("OpenCSV", K::kMethod, {fn, V::Boolean(false)});
    for (Side* s : {&a, &b}) s->Call("Multiselect", K::kPut, {V::Boolean(multi == 1)});
    for (const auto& st : states) {
      for (Side* s : {&a, &b}) s->Call("SetAllItemSelectCheckbox", K::kMethod, {V::I4(st[0]), V::I4(st[1]), V::Boolean(true)});
      EXPECT_TRUE(b.c->Model().HasRuns());
      EXPECT_EQ(a.Call("GetFirstSelectedItemID", K::kMethod, {}), b.Call("GetFirstSelectedItemID", K::kMethod, {}));
      for (std::int32_t r : {0, 1, 3, 5, 10, 1023, 1024, 4096, 19998, 19999}) {
        EXPECT_EQ(a.Call("GetItemSelected", K::kMethod, {V::I4(r)}), b.Call("GetItemSelected", K::kMethod, {V::I4(r)}));
        EXPECT_EQ(a.Call("GetItemCheckbox", K::kMethod, {V::I4(r)}), b.Call("GetItemCheckbox", K::kMethod, {V::I4(r)}));
      }
      EXPECT_EQ(a.Picture(), b.Picture());
    }
    EXPECT_TRUE(b.c->Model().HasRuns());
    for (Side* s : {&a, &b}) s->Call("SaveCSV", K::kMethod, {V::Str(s->saved.u16string()), V::Boolean(false), V::Boolean(false)});
    EXPECT_EQ(ReadAll(a.saved), ReadAll(b.saved));
  }
}

// The rows stay in the file: what a change to it does to rows not read yet.
TEST_F(OpenCsv, RowsNotReadYetOfAFileChangedAfterTheCountAreReadAsItIsNow) {
  csv::SetOpenAtOnce(0);
  std::string bytes = "\"A\";\"B\";\r\n";
  for (int r = 0; r < 100000; ++r) bytes.append("r").append(std::to_string(r)).append(";x;2\r\n");
  const std::string more = "grown;y;0\r\n";
  for (int change = 0; change < 3; ++change) {
    SCOPED_TRACE(change);
    const fs::path file = dir / ("after" + std::to_string(change) + ".csv");
    WriteAll(file, bytes);
    Side b;
    Make(b, "b.csv");
    ASSERT_EQ(b.c->OpenCSV(file.u16string(), model::kFalse), model::kTrue);
    b.Call("Refresh", K::kMethod, {});  // the count ends
    ASSERT_EQ(b.c->Model().ItemCount(), 100000);
    V r;
    std::vector<V> read_early = {V::I4(10), V::I4(0), V::Str(u"")};
    ASSERT_EQ(InvokeByName(*b.c, "GetItemCol", K::kMethod, read_early, &r), 0);
    EXPECT_EQ(read_early[2].s, u"r10");
    if (change == 0) fs::resize_file(file, bytes.size() / 2);
    if (change == 1) {
      std::ofstream grow(file, std::ios::binary | std::ios::app);
      grow << more;
    }
    if (change == 2) fs::resize_file(file, 0);
    // A row read before stays; one no longer in the file has no texts and flags 0.
    std::vector<V> late = {V::I4(99999), V::I4(0), V::Str(u"")};
    ASSERT_EQ(InvokeByName(*b.c, "GetItemCol", K::kMethod, late, &r), 0);
    EXPECT_EQ(r.i, -1);
    EXPECT_EQ(late[2].s, change == 1 ? u"r99999" : u"");
    std::vector<V> check = {V::I4(99999)};
    ASSERT_EQ(InvokeByName(*b.c, "GetItemCheckbox", K::kMethod, check, &r), 0);
    EXPECT_EQ(r.i, change == 1 ? -1 : 0);
    ASSERT_EQ(InvokeByName(*b.c, "GetItemCol", K::kMethod, read_early, &r), 0);
    EXPECT_EQ(read_early[2].s, u"r10");
    // The host hears of it once; the count stays.
    EXPECT_EQ(b.host.Count(EventId::kFileChanged), 1);
    EXPECT_EQ(b.c->Model().ItemCount(), 100000);
    for (int jump : {99990, 50000, 0, 99999}) {
      std::vector<V> to = {V::I4(jump), V::Boolean(true)};
      ASSERT_EQ(InvokeByName(*b.c, "TrackVisible", K::kMethod, to, &r), 0);
    }
    EXPECT_EQ(b.host.Count(EventId::kFileChanged), 1);
    // Saving writes what the list shows.
    ASSERT_EQ(b.c->SaveCSV(b.saved.u16string(), model::kFalse, model::kFalse), model::kTrue);
    const std::string saved = ReadAll(b.saved);
    EXPECT_NE(saved.find("r10;x;2\r\n"), std::string::npos);
    EXPECT_EQ(saved.size() >= 100000 * 4, true);
  }
}

// A file bigger than the address space the process may have, whose cells
// alone would not fit in it: the count keeps no row, and a row is read from
// where it lies. A sparse file of long rows (each a megabyte: a cell of a
// quarter of it, the rest a flags field, NULs but for their starts) makes
// it fast to write and to count.
TEST_F(OpenCsv, AFileOfFourAndAHalfGigabytesOpensUnderAOneGigabyteAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory needs more address space than the limit";
#endif
  constexpr std::int64_t kRow = 1 << 20, kRows = 4300, kCell = kRow / 4;
  const std::string header = "\"A\";\r\n";
  const std::int64_t size = static_cast<std::int64_t>(header.size()) + kRow * kRows;
  const fs::path file = fs::current_path() / ("gm_huge_" + std::to_string(::getpid()) + ".csv");
  const fs::space_info space = fs::space(fs::current_path());
  if (space.available < (std::uintmax_t(256) << 20)) GTEST_SKIP() << "less than 256 MB free in " << fs::current_path();
  {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    bool ok = ::ftruncate(fd, size) == 0 && ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size());
    for (std::int64_t r = 0; ok && r < kRows; ++r) {
      const std::int64_t at = static_cast<std::int64_t>(header.size()) + r * kRow;
      std::string start = "r";
      start.append(std::to_string(r));
      ok = ::pwrite(fd, start.data(), start.size(), at) == static_cast<ssize_t>(start.size()) &&
           ::pwrite(fd, ";0", 2, at + kCell) == 2 &&
           ::pwrite(fd, "\r\n", 2, at + kRow - 2) == 2;
    }
    ::close(fd);
    if (!ok) {
      fs::remove(file);
      GTEST_SKIP() << "cannot write a sparse file of " << size << " bytes in " << fs::current_path();
    }
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(120);
    struct rlimit limit = {rlim_t(1) << 30, rlim_t(1) << 30};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(10);
    csv::SetLoadThreads();
    csv::SetOpenAtOnce();
    test::RecordingHost host;
    std::shared_ptr<Control> c = Control::Create(host);
    c->SetExtent(640, 400);
    if (c->OpenCSV(file.u16string(), model::kFalse) != model::kTrue) ::_exit(11);
    while (c->Counting()) host.clock.Advance(15);
    if (!c->OpenComplete() || c->Model().ItemCount() != kRows) ::_exit(12);
    c->Settle();  // the widths measured too, as any member but the repaint waits for
    std::u16string text;
    for (std::int32_t row : {static_cast<std::int32_t>(kRows - 1), 0, 2150}) {
      std::u16string want = u"r";
      want.append(FromUtf8(std::to_string(row)));
      if (c->Model().GetItemCol(row, 0, text) != model::kTrue || text.size() != kCell || text.compare(0, want.size(), want) != 0)
        ::_exit(13);
      if (c->Model().TrackVisible(row, model::kTrue) != model::kTrue) ::_exit(14);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  fs::remove(file);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(OpenCsv, ASmallFileIsReadBeforeTheCallReturns) {
  const fs::path file = dir / "small.csv";
  WriteAll(file, "\"A\";\"B\";\r\nx;y;2\r\nz;w;0\r\n");
  Side b;
  Make(b, "b.csv");
  V r;
  std::vector<V> args = {V::Str(file.u16string())};
  ASSERT_EQ(InvokeByName(*b.c, "OpenCSV", K::kMethod, args, &r), 0);
  EXPECT_EQ(r.i, -1);
  EXPECT_FALSE(b.c->Counting());
  ASSERT_EQ(b.host.Count(EventId::kRowsCounted), 1);
  EXPECT_EQ(b.host.events.back().args[0].i, 2);
  EXPECT_EQ(b.host.events.back().args[1].i, -1);
  EXPECT_TRUE(b.c->OpenComplete());
  // By DISPID as by name.
  std::vector<V> again = {V::Str(file.u16string()), V::Boolean(false)};
  ASSERT_EQ(InvokeByDispid(*b.c, 0x60040010, K::kMethod, again, &r), 0);
  EXPECT_EQ(r.i, -1);
  EXPECT_EQ(b.c->Model().ItemCount(), 2);
}

TEST_F(OpenCsv, TheAccessibilityViewReadsAnOpenedFileAsALoadedOne) {
  std::string bytes = "\"A\";\"B\";\r\n";
  for (int r = 0; r < 300000; ++r) bytes.append("c").append(std::to_string(r)).append(";\"q;").append(std::to_string(r % 7)).append("\";1\r\n");
  const fs::path file = dir / "a11y.csv";
  WriteAll(file, bytes);
  test::RecordingHost ha, hb;
  std::shared_ptr<Gridmantle> a = Gridmantle::Create(ha), b = Gridmantle::Create(hb);
  a->SetExtent(320, 200);
  b->SetExtent(320, 200);
  ASSERT_EQ(a->LoadCSV(file.u16string(), 32768, model::kFalse), model::kTrue);
  ASSERT_EQ(b->OpenCSV(file.u16string(), model::kFalse), model::kTrue);
  std::unique_ptr<accessibility::Table> ta = accessibility::Table::Attach(a), tb = accessibility::Table::Attach(b);
  // While counting: the rows so far, each read as the loaded list reads it.
  const std::int32_t so_far = tb->RowCount();
  EXPECT_GT(so_far, 0);
  EXPECT_LE(so_far, 300000);
  for (std::int32_t r = 0; r < so_far; r += 97)
    for (std::int32_t col = 0; col < 2; ++col) ASSERT_EQ(tb->CellText(r, col), ta->CellText(r, col));
  EXPECT_EQ(tb->Checked(0), ta->Checked(0));
  while (b->Counting()) hb.clock.Advance(15);
  ASSERT_EQ(tb->RowCount(), ta->RowCount());
  for (std::int32_t r = 0; r < 300000; r += 1009)
    for (std::int32_t col = 0; col < 2; ++col) ASSERT_EQ(tb->CellText(r, col), ta->CellText(r, col));
  EXPECT_EQ(tb->CellText(299999, 1), u"q;0");  // 299999 % 7
}

}  // namespace
}  // namespace gm
