// The CSV reader: splitting, chunks and what they cut, marks, the header,
// flags, failures, and round trips through the writer.
#include <sys/stat.h>

#include <climits>

#include "csv/csv.h"
#include "csv/csv_test_util.h"
#include "platform/codepage.h"
#include "platform/file.h"

namespace gm::csv_test {
namespace {

using csv::LoadCSV;
using csv::SaveCSV;
using Fields = std::vector<std::u16string>;

class CsvReader : public ::testing::Test {
 protected:
  void TearDown() override {
    ASSERT_TRUE(platform::SetNarrowCodePage("WINDOWS-1252"));
    platform::SetReadObserver(nullptr);
    EXPECT_EQ(platform::OpenFileCount(), 0u) << "a file was left open";
  }
  // Loads `bytes` written to a file.
  Bool16 Load(TestModel& m, const std::string& bytes, std::int32_t buff = 32768, Bool16 unicode = kFalse) {
    const std::string file = dir_.Path("in.csv");
    WriteBytes(file, bytes);
    return LoadCSV(m, WideName(file), buff, unicode);
  }
  // Every row's texts and flags, one string per row, for comparing loads.
  static std::vector<std::u16string> Dump(TestModel& m) {
    std::vector<std::u16string> out;
    for (const std::u16string& h : m.Headers()) out.push_back(u"H:" + h);
    for (std::int32_t r = 0; r < m.ItemCount(); ++r) {
      std::u16string line = U16(std::to_string(m.Flags(r)));
      for (const std::u16string& t : m.Row(r)) line += u"|" + t;
      out.push_back(line);
    }
    return out;
  }
  ScratchDir dir_;
};

TEST(SplitCsvLine, EveryRuleAsATable) {
  struct Case {
    std::u16string line;
    Fields fields;
  } cases[] = {
      {u"a;b;", {u"a", u"b"}},  // a separator at the end makes no empty field
      {u"a;;b", {u"a", u"", u"b"}},
      {u";;", {u"", u""}},       // one empty field per separator
      {u";", {u""}},
      {u"a;  b ;c", {u"a", u"b ", u"c"}},  // spaces after a separator go, before one stay
      {u"  a;b", {u"  a", u"b"}},          // and at the start of the line
      {u"\"x\"y", {u"x", u"y"}},           // text after a closing quote is a field of its own
      {u"\"x\" ", {u"x", u" "}},
      {u"\"x\"y;z", {u"x", u"z"}},         // ... unless a separator follows: then it goes
      {u"\"a;b\";c", {u"a;b", u"c"}},      // separators inside quotes are text
      {u"\"a\"\"b\";c", {u"a\"b", u"c"}},  // doubled quotes are one
      {u"\"\"\"\"", {u"\""}},
      {u"\"\";x", {u"", u"x"}},
      {u"\"abc", {u"\"abc"}},              // no closing quote: all of it, the opening one too
      {u"\"a\"\"b", {u"a\"b"}},            // the scan runs to the end of the line
      {u"\"a\"\"", {u"a\""}},
      {u"\"a\"\"\"", {u"a\""}},
      {u"\"a\"\"\"\"\"", {u"a\"\""}},
      {u"\"a\";  \"b\";", {u"a", u"b"}},
      {u"x\"y\";z", {u"x\"y\"", u"z"}},     // quotes inside an unquoted field are text
      {u"a\rb\nc;d", {u"a\rb\nc", u"d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line.begin(), c.line.end()));
    StringArray f{u"old"};
    EXPECT_EQ(csv::SplitCsvLine(c.line, f, u";"), static_cast<std::int32_t>(c.fields.size()));
    EXPECT_EQ(f.Items, c.fields);
  }
  StringArray kept{u"old"};
  EXPECT_EQ(csv::SplitCsvLine(u"", kept, u";"), 0);
  EXPECT_EQ(csv::SplitCsvLine(u"a;b", kept, u""), 0);
  EXPECT_EQ(kept.Items, Fields{u"old"}) << "untouched";
  // A longer separator: the rest starts after its first unit.
  EXPECT_EQ(csv::SplitCsvLine(u"a||b", kept, u"||"), 2);
  EXPECT_EQ(kept.Items, (Fields{u"a", u"|b"}));
}

TEST_F(CsvReader, RowsFollowSplitCsvLineForAnyLine) {
  // Random lines of a, b, blanks, separators, quotes and lone CR and LF: each loaded row is
  // what SplitCsvLine makes of its line, cut to the three columns.
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const char16_t alphabet[] = {u'a', u'b', u' ', u' ', u';', u';', u';', u'"', u'\r', u'\n'};
  std::u16string text = u"\"c0\";\"c1\";\"c2\"\r\n";
  std::vector<std::u16string> lines;
  for (int r = 0; r < 3000; ++r) {
    std::u16string line;
    const std::size_t len = next() % 40;
    const bool quotes = next() % 3 == 0;
    for (std::size_t k = 0; k < len; ++k) {
      char16_t c = alphabet[next() % 10];
      if (c == u'"' && !quotes) c = u'a';
      if (c == u'\n' && !line.empty() && line.back() == u'\r') c = u'b';  // no line end inside
      line.push_back(c);
    }
    lines.push_back(line);
    text += line + u"\r\n";
  }
  for (Bool16 unicode : {kTrue, kFalse}) {
    TestModel m;
    ASSERT_EQ(Load(m, unicode == kTrue ? Le(text) : platform::ToNarrow(text), 128, unicode), kTrue);
    std::int32_t row = 0;
    for (const std::u16string& line : lines) {
      StringArray f;
      const std::int32_t count = csv::SplitCsvLine(line, f, u";");
      if (count == 0) continue;
      SCOPED_TRACE(std::string(line.begin(), line.end()));
      Fields want(3);
      for (std::int32_t k = 0; k < std::min(count, 3); ++k) want[static_cast<std::size_t>(k)] = f.Items[static_cast<std::size_t>(k)];
      ASSERT_LT(row, m.ItemCount());
      ASSERT_EQ(m.Row(row), want);
      ASSERT_EQ(m.Flags(row), 0);
      ++row;
    }
    EXPECT_EQ(row, m.ItemCount());
  }
}

TEST(CsvReaderRules, ChunkSizes) {
  struct Case { std::int32_t buff, chunk; } cases[] = {
      {0, 128}, {1, 128}, {127, 128}, {128, 128}, {129, 130}, {32768, 32768}, {32769, 32770},
      {1048576, 1048576}, {1048577, 1048576}, {5000000, 1048576}, {-5, 128}, {INT_MAX, 1048576}, {INT_MIN, 128},
  };
  for (const Case& c : cases) EXPECT_EQ(csv::ChunkSize(c.buff), c.chunk) << c.buff;
}

TEST_F(CsvReader, ReadsInChunksOfTheChosenSize) {
  std::string body = "\"A\";\"B\"\r\n";
  for (int r = 0; r < 200; ++r) {
    body += "r";
    body += std::to_string(r);
    body += ";";
    body.append(static_cast<std::size_t>(r % 50), 'x');
    body += ";1\r\n";
  }
  for (const auto& [buff, chunk] : {std::pair{0, 128u}, {1, 128u}, {129, 130u}, {5000000, 1048576u}}) {
    for (Bool16 unicode : {kFalse, kTrue}) {
      SCOPED_TRACE(testing::Message() << buff << " " << unicode);
      std::vector<std::uint32_t> asked;
      platform::SetReadObserver([&](std::uint32_t n, std::uint32_t) { asked.push_back(n); });
      TestModel m;
      ASSERT_EQ(Load(m, unicode ? std::string("\xFF\xFE") + Le(U16(body)) : body, buff, unicode), kTrue);
      platform::SetReadObserver(nullptr);
      EXPECT_EQ(m.ItemCount(), 200);
      EXPECT_EQ(m.Row(199), (Fields{u"r199", U16(std::string(49, 'x'))}));
      ASSERT_FALSE(asked.empty());
      std::size_t k = 0;
      if (unicode) {
        EXPECT_EQ(asked[k++], 2u) << "the mark is read on its own";
      }
      for (; k < asked.size(); ++k) EXPECT_EQ(asked[k], chunk);
    }
  }
}

TEST_F(CsvReader, EveryChunkBoundaryGivesTheSameList) {
  // Lines longer than a chunk, CR LF split across chunks, lone CR and LF,
  // quotes, and (in UTF-16) surrogate pairs, cut at every possible place.
  std::u16string text = u"\"Name\";\"Note\"\r\n";
  text += U16(std::string(700, 'L')) + u";long;5\r\n";
  text += u"lone\rcr;lone\nlf;3\r\n";
  text += u"\"q;\"\"uoted\"\"\";\U0001F600\u00e9;-2\r\n\r\n";
  for (int r = 0; r < 30; ++r) text += U16(std::string(static_cast<std::size_t>(r), 'a')) + u";\U0001F600;" + U16(std::to_string(r)) + u"\r\n";
  text += u"last;without;9";
  const std::string unicode_bytes = std::string("\xFF\xFE") + Le(text);
  TestModel ref;
  ASSERT_EQ(Load(ref, unicode_bytes, 1048576, kTrue), kTrue);
  const auto want = Dump(ref);
  ASSERT_EQ(ref.ItemCount(), 34);
  EXPECT_EQ(ref.Row(0)[0].size(), 700u);
  EXPECT_EQ(ref.Row(1), (Fields{u"lone\rcr", u"lone\nlf"}));
  EXPECT_EQ(ref.Flags(1), 3);
  EXPECT_EQ(ref.Row(2), (Fields{u"q;\"uoted\"", u"\U0001F600\u00e9"}));
  EXPECT_EQ(ref.Flags(2), -2);
  EXPECT_EQ(ref.Row(33), (Fields{u"last", u"without"}));
  EXPECT_EQ(ref.Flags(33), 9);
  for (std::int32_t buff = 128; buff <= 400; buff += 2) {
    TestModel m;
    ASSERT_EQ(Load(m, unicode_bytes, buff, kTrue), kTrue);
    ASSERT_EQ(Dump(m), want) << "chunk " << buff;
  }
  // The same text in the narrow code page, as UTF-8 (multi-byte characters cut by chunks).
  ASSERT_TRUE(platform::SetNarrowCodePage("UTF-8"));
  const std::string utf8 = platform::ToNarrow(text);
  for (std::int32_t buff = 128; buff <= 400; buff += 2) {
    TestModel m;
    ASSERT_EQ(Load(m, utf8, buff, kFalse), kTrue);
    ASSERT_EQ(Dump(m), want) << "chunk " << buff;
  }
}

TEST_F(CsvReader, ShiftJisCharactersCutByAChunkStayWhole) {
  ASSERT_TRUE(platform::SetNarrowCodePage("SHIFT_JIS"));
  std::u16string text = u"\"\u540d\u524d\"\r\n";
  for (int r = 0; r < 40; ++r) text += std::u16string(static_cast<std::size_t>(r % 7 + 1), u'\u65e5') + u"a;" + U16(std::to_string(r)) + u"\r\n";
  const std::string bytes = platform::ToNarrow(text);
  ASSERT_EQ(platform::FromNarrow(bytes), text);
  for (std::int32_t buff = 128; buff <= 160; buff += 2) {
    TestModel m;
    ASSERT_EQ(Load(m, bytes, buff), kTrue);
    ASSERT_EQ(m.ItemCount(), 40);
    for (int r = 0; r < 40; ++r)
      ASSERT_EQ(m.Row(r)[0], std::u16string(static_cast<std::size_t>(r % 7 + 1), u'\u65e5') + u"a") << buff;
  }
}

TEST_F(CsvReader, AStatefulCodePageKeepsItsShiftAcrossChunks) {
  // ISO-2022-JP switches to Japanese with an escape sequence; a chunk that
  // starts inside such a run must still be read as Japanese.
  ASSERT_TRUE(platform::SetNarrowCodePage("ISO-2022-JP"));
  std::u16string text = u"\"\u540d\"\r\n";
  text += std::u16string(200, u'\u65e5') + u";1\r\nab;2\r\n";
  const std::string bytes = platform::ToNarrow(text);
  ASSERT_EQ(platform::FromNarrow(bytes), text);
  for (std::int32_t buff = 128; buff <= 200; buff += 2) {
    TestModel m;
    ASSERT_EQ(Load(m, bytes, buff), kTrue);
    ASSERT_EQ(m.ItemCount(), 2);
    ASSERT_EQ(m.Row(0)[0], std::u16string(200, u'\u65e5')) << buff;
    ASSERT_EQ(m.Row(1)[0], u"ab");
  }
}

TEST_F(CsvReader, ByteOrderMarks) {
  const std::u16string text = u"\"A\"\r\n\u00e9x;1\r\n";
  struct Case {
    std::string bytes;
    Bool16 unicode;
    std::u16string header, cell;
  } cases[] = {
      {std::string("\xFF\xFE") + Le(text), kTrue, u"A", u"\u00e9x"},
      {std::string("\xFE\xFF") + Be(text), kTrue, u"A", u"\u00e9x"},
      {Le(text), kTrue, u"A", u"\u00e9x"},  // no mark: little-endian, the first two bytes are text
      {Le(u"B\r\nc;2\r\n"), kTrue, u"B", u"c"},
      {"\xEF\xBB\xBF\"A\"\r\nv;1\r\n", kFalse, u"\u00ef\u00bb\u00bf\"A\"", u"v"},  // narrow: a mark is text
      {"\xFF\xFE\"A\"\r\nv;1\r\n", kFalse, u"\u00ff\u00fe\"A\"", u"v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    TestModel m;
    ASSERT_EQ(Load(m, c.bytes, 32768, c.unicode), kTrue);
    EXPECT_EQ(m.Headers(), Fields{c.header});
    ASSERT_EQ(m.ItemCount(), 1);
    EXPECT_EQ(m.Row(0)[0], c.cell);
  }
}

TEST_F(CsvReader, AnOddLastByteOfUtf16IsAReplacementCharacter) {
  for (std::int32_t buff : {128, 32768}) {
    TestModel m;
    ASSERT_EQ(Load(m, std::string("\xFF\xFE") + Le(u"\"A\"\r\nab") + "c", buff, kTrue), kTrue);
    ASSERT_EQ(m.ItemCount(), 1);
    EXPECT_EQ(m.Row(0)[0], u"ab\uFFFD");
  }
  TestModel one;
  ASSERT_EQ(Load(one, "z", 32768, kTrue), kTrue);
  EXPECT_EQ(one.Headers(), Fields{u"\uFFFD"});
}

TEST_F(CsvReader, HeaderLineColumnsAndEmptyLines) {
  TestModel m;
  m.Columns({u"old0", u"old1", u"old2", u"old3"});
  m.SetColumnPassword(1, kTrue);
  m.SetColumnheaderWidth(0, 50);
  m.Add({u"gone"}, 0);
  m.repaints = 0;
  ASSERT_EQ(Load(m, "\r\n\r\n\"N\";\"M\";plain;\"\"\r\n"), kTrue);
  EXPECT_EQ(m.ItemCount(), 0) << "a header alone gives no rows";
  EXPECT_EQ(m.Headers(), (Fields{u"N", u"M", u"plain", u""}));
  for (std::int32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(m.mColumns[c].Width, -1);
    EXPECT_EQ(m.mColumns[c].MaxWidth, 0);
  }
  EXPECT_EQ(m.mColumns[1].IsPassword, kTrue) << "kept from before";
  EXPECT_EQ(m.repaints, 0) << "loading does not repaint";

  ASSERT_EQ(Load(m, "first;line\r\nsecond;x\r\n"), kTrue);  // data first: it is the header
  EXPECT_EQ(m.Headers(), (Fields{u"first", u"line"}));
  EXPECT_EQ(m.mColumnCount, 2);
  EXPECT_EQ(m.mColumns.size(), 2u);
  EXPECT_EQ(m.mColumns[1].IsPassword, kTrue);
  ASSERT_EQ(m.ItemCount(), 1);
  EXPECT_EQ(m.Row(0), (Fields{u"second", u"x"}));
  EXPECT_EQ(m.Flags(0), 0) << "no field after the columns";
  EXPECT_GT(m.mColumns[0].MaxWidth, 0) << "rows widen their columns as InsertItem does";
}

TEST_F(CsvReader, TheFlagsField) {
  struct Case {
    std::string field;
    std::int32_t flags;
  } cases[] = {
      {"3abc", 3}, {"abc", 0}, {"", 0},        {"-7", -7},          {"+4", 4},
      {"2.5", 2},  {"3.5", 4}, {"-2.5", -2},   {"1e3", 1000},       {"1e", 1},
      {".5x", 0},  {"1.5e1", 15}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"0012", 12}, {"  9", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    TestModel m;
    ASSERT_EQ(Load(m, "\"A\"\r\nv;" + c.field + ";99;ignored\r\n"), kTrue);
    ASSERT_EQ(m.ItemCount(), 1);
    EXPECT_EQ(m.Flags(0), c.flags);
  }
}

TEST_F(CsvReader, AFlagsFieldBeyondInt32StopsTheLoadWithFalse) {
  TestModel m;
  EXPECT_EQ(Load(m, "\"A\"\r\nkept;1\r\nv;99999999999\r\nnever;2\r\n"), kFalse);
  ASSERT_EQ(m.ItemCount(), 1) << "the rows before stay";
  EXPECT_EQ(m.Row(0)[0], u"kept");
}

TEST_F(CsvReader, NoMemoryForARowOrATextStopsTheLoadWithFalse) {
  const std::string file = "\"A\";\"B\"\r\nr0;x;1\r\nr1;y;1\r\nr2;z;1\r\n\"q\"\"\";w;1\r\n";
  struct Case {
    const char* what;
    std::uint32_t node_after, text_after;  // successful allocations before the failing one
    std::int32_t rows;                    // rows in the list afterwards
  } cases[] = {
      {"a row node", 4, 99, 2},    // rows 0 and 1 (a row node and a cell node each) stay
      {"a cell node", 3, 99, 2},   // row 1 is there, without its second text
      {"a text block", 99, 3, 2},  // row 1's second text
      {"the quoted row's text", 99, 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestModel m;
    m.Store().FailNodeAllocations(c.node_after == 99 ? 0 : 8, c.node_after);
    m.Store().FailTextAllocations(c.text_after == 99 ? 0 : 8, c.text_after);
    EXPECT_EQ(Load(m, file), kFalse);
    EXPECT_EQ(m.ItemCount(), c.rows);
    EXPECT_EQ(m.Row(0), (Fields{u"r0", u"x"}));
  }
}

TEST_F(CsvReader, FilesThatCannotBeLoaded) {
  TestModel m;
  m.Columns({u"A", u"B"});
  m.Add({u"x", u"y"}, 2);
  EXPECT_EQ(LoadCSV(m, WideName(dir_.Path("missing.csv"))), kFalse);
  EXPECT_EQ(Load(m, ""), kFalse) << "empty";
  EXPECT_EQ(LoadCSV(m, WideName(dir_.path())), kFalse) << "a folder";
  EXPECT_EQ(LoadCSV(m, u""), kFalse);
  EXPECT_EQ(LoadCSV(m, std::u16string(u"x\xDC00.csv")), kFalse);
  EXPECT_EQ(LoadCSV(m, u"/dev/null"), kFalse) << "no size";
  // The list is untouched by all of them.
  EXPECT_EQ(m.ItemCount(), 1);
  EXPECT_EQ(m.Headers(), (Fields{u"A", u"B"}));
  EXPECT_EQ(m.Flags(0), 2);
}

TEST_F(CsvReader, ANarrowNameFindsAFileTheWideNameDoesNot) {
  // A name stored in windows-1252 bytes (é = E9), which is not UTF-8.
  const std::string narrow_path = dir_.Path("caf\xE9.csv");
  WriteBytes(narrow_path, "\"A\"\r\nv;1\r\n");
  TestModel m;
  EXPECT_EQ(LoadCSV(m, WideName(dir_.path()) + u"/caf\u00e9.csv"), kTrue);
  EXPECT_EQ(m.ItemCount(), 1);
}

TEST_F(CsvReader, RoundTripsInBothEncodings) {
  struct Enc {
    Bool16 unicode, bom;
  };
  for (const Enc e : {Enc{kFalse, kFalse}, Enc{kTrue, kFalse}, Enc{kTrue, kTrue}}) {
    SCOPED_TRACE(testing::Message() << e.unicode << " " << e.bom);
    TestModel m;
    m.Columns({u"Na\"me", u"Size;s", u"", u"  sp"});
    m.Add({u"quote\"d", u"semi;colon", u"both\";", u"plain"}, 2);
    m.Add({u"  lead", u"  lead", u"\"  quoted lead\"", u"trail  "}, -5);
    m.Add({u"", u"", u"", u""}, 0);
    m.Add({u"short"}, 2147483647);
    m.Add({u"caf\u00e9 \u00fc", u"x"}, 1);
    if (e.unicode == kTrue) m.Add({u"\u65e5\u672c \U0001F600", u"\u0416"}, 3);
    m.Add({u"a\r\nb", u"c"}, 7);
    m.SetDefWidthAllCol();
    const std::string file = dir_.Path("rt.csv");
    ASSERT_EQ(SaveCSV(m, WideName(file), e.unicode, e.bom), kTrue);
    TestModel back;
    ASSERT_EQ(LoadCSV(back, WideName(file), 128, e.unicode), kTrue);
    EXPECT_EQ(back.Headers(), m.Headers());
    for (std::int32_t c = 0; c < 4; ++c) EXPECT_EQ(back.mColumns[c].Width, -1) << "widths become -1";
    const std::int32_t n = m.ItemCount();
    // The cell with CR LF comes back as two lines: "a" alone, then "b;c;7".
    ASSERT_EQ(back.ItemCount(), n + 1);
    for (std::int32_t r = 0; r < n - 1; ++r) {
      SCOPED_TRACE(r);
      Fields want = m.Row(r);
      // Later columns lose leading spaces unless they were written in quotes.
      if (r == 1) want[1] = u"lead", want[3] = u"trail  ";
      EXPECT_EQ(back.Row(r), want);
      EXPECT_EQ(back.Flags(r), m.Flags(r));
    }
    EXPECT_EQ(back.Row(n - 1), (Fields{u"a", u"", u"", u""}));
    EXPECT_EQ(back.Flags(n - 1), 0);
    EXPECT_EQ(back.Row(n), (Fields{u"b", u"c", u"", u""}));
    EXPECT_EQ(back.Flags(n), 7);
  }
}

}  // namespace
}  // namespace gm::csv_test
