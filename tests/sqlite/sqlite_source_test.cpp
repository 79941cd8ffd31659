// The SQLite row source on its own: cells as text, rowids with gaps, the
// opens that fail, ORDER BY, and finds that answer as the list's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "gridmantle/sqlite_source.h"
#include "platform/textcompare.h"
#include "sqlite/sqlite_db.h"

namespace gm::test {
namespace {

using sqlite::SqliteSource;

// EXPECT rather than ASSERT, since gtest's fatal checks can only return from a void function. A
// failed open is therefore reported here with its reason but still comes back as null, and callers
// have to ASSERT the result before using it.
std::unique_ptr<SqliteSource> OpenOk(const std::string& path, const std::string& table) {
  std::string why;
  auto s = SqliteSource::Open(path, table, &why);
  EXPECT_TRUE(s) << why;
  return s;
}

// The text starts as junk so that a CellText which leaves its output untouched shows up as a wrong
// cell. The checks for an empty string thus prove that the source cleared it.
std::u16string Cell(SqliteSource& s, std::int32_t row, std::int32_t col) {
  std::u16string out = u"junk";
  s.CellText(row, col, out);
  return out;
}

TEST(SqliteSource, CellsAreTheValuesAsSqliteWritesThem) {
  // Columns b and n keep the type each value was inserted with, so one column mixes blobs and
  // text, the other integers, reals and text. 9223372036854775807 is the largest 64-bit integer
  // and would lose digits if it went through a double. In X'68C3A9FF' the bytes 68 and C3 A9 are
  // "h" and "é"; FF cannot occur in UTF-8 and is expected as U+FFFD.
  const std::string db = MakeDb("cells.sqlite",
                                "CREATE TABLE t(i INTEGER, r REAL, s TEXT, b BLOB, n);"
                                "INSERT INTO t VALUES(42, 1.0, 'Grüße', X'68C3A9FF', NULL);"
                                "INSERT INTO t VALUES(-7, 0.1, '', X'', 3);"
                                "INSERT INTO t VALUES(9223372036854775807, 1e20, 'a;\"b\"', NULL, 2.5);"
                                "INSERT INTO t VALUES(NULL, -0.5, '😀 x', 'txt', 'n');");
  ASSERT_FALSE(db.empty());
  auto s = OpenOk(db, "T");  // the table's name in another case
  ASSERT_TRUE(s);
  // The spelling from CREATE TABLE is reported, not the one passed to Open.
  EXPECT_EQ(s->TableName(), "t");
  EXPECT_EQ(s->ColumnNames(), (std::vector<std::u16string>{u"i", u"r", u"s", u"b", u"n"}));
  ASSERT_EQ(s->RowCount(), 4);
  const std::u16string want[4][5] = {
      {u"42", u"1.0", u"Grüße", u"hé\uFFFD", u""},
      {u"-7", u"0.1", u"", u"", u"3"},
      {u"9223372036854775807", u"1.0e+20", u"a;\"b\"", u"", u"2.5"},
      {u"", u"-0.5", u"😀 x", u"txt", u"n"},
  };
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Cell(*s, r, c), want[r][c]) << r << "," << c;
  // Outside the table: empty.
  EXPECT_EQ(Cell(*s, 4, 0), u"");
  EXPECT_EQ(Cell(*s, -1, 0), u"");
  EXPECT_EQ(Cell(*s, 0, 5), u"");
}

TEST(SqliteSource, RowidsWithGapsKeepTheirOrder) {
  // Rowids run 3, 6, ... 3000, then multiples of 7 go (21, 42, ...), which leaves 858 of the 1000.
  // The row inserted last has rowid -5 and so must come first: row numbers follow rowid order, not
  // insertion order.
  const std::string db = MakeDb("gaps.sqlite",
                                "CREATE TABLE t(v TEXT);"
                                "WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 1000)"
                                "  INSERT INTO t(rowid, v) SELECT x * 3, 'v' || (x * 3) FROM k;"
                                "DELETE FROM t WHERE rowid % 7 = 0;"
                                "INSERT INTO t(rowid, v) VALUES(-5, 'first');");
  ASSERT_FALSE(db.empty());
  auto s = OpenOk(db, "t");
  ASSERT_TRUE(s);
  std::vector<std::int32_t> ids;
  // The same rule as the DELETE, worked out without the database. With row 0 taken by rowid -5,
  // ids[k] is expected at row k + 1.
  for (int x = 1; x <= 1000; ++x)
    if ((x * 3) % 7 != 0) ids.push_back(x * 3);
  ASSERT_EQ(s->RowCount(), static_cast<std::int32_t>(ids.size()) + 1);
  EXPECT_EQ(Cell(*s, 0, 0), u"first");
  // Every row, and the last ones read before the first ones again (other pages).
  for (std::size_t k = 0; k < ids.size(); ++k) {
    std::u16string want = u"v";
    for (char c : std::to_string(ids[k])) want += static_cast<char16_t>(c);
    ASSERT_EQ(Cell(*s, static_cast<std::int32_t>(k) + 1, 0), want) << k;
  }
  // Goes back to the start after the walk has ended at row 858.
  EXPECT_EQ(Cell(*s, 1, 0), u"v3");
}

TEST(SqliteSource, OpensThatFailSayWhy) {
  const std::string db = MakeDb("fails.sqlite",
                                "CREATE TABLE t(a); CREATE VIEW v AS SELECT a FROM t;"
                                "CREATE TABLE w(k PRIMARY KEY, x) WITHOUT ROWID;");
  ASSERT_FALSE(db.empty());
  const std::string text = TestPath("not-a-db.sqlite");
  std::FILE* f = std::fopen(text.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("name;city\r\nnot a database at all, but long enough to have a header's room\r\n", f);
  std::fclose(f);
  // `why` is only a piece of the expected message, so the rest of the wording may change without
  // breaking the test.
  struct Case {
    std::string path, table, why;
  } cases[] = {
      {TestPath("missing.sqlite"), "t", "unable to open"},
      {text, "t", "not a database"},
      {db, "nope", "no table named 'nope'"},
      {db, "v", "is a view"},
      {db, "w", "has no rowid"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(SqliteSource::Open(c.path, c.table, &why), nullptr) << c.table;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  std::vector<std::string> tables;
  std::string why;
  ASSERT_TRUE(SqliteSource::Tables(db, &tables, &why)) << why;
  // The view is left out, while w is listed even though Open refuses it for having no rowid.
  EXPECT_EQ(tables, (std::vector<std::string>{"t", "w"}));
  EXPECT_FALSE(SqliteSource::Tables(text, &tables, &why));
}

// A column named rowid does not hide the table's own rowid.
TEST(SqliteSource, AColumnNamedRowid) {
  // The columns take the names rowid and oid, which leaves _rowid_ as the one alias that still
  // reaches the real rowid. A source that selected "rowid" would get 'b' and 'a' here instead of
  // 10 and 20.
  const std::string db = MakeDb("rowid-col.sqlite",
                                "CREATE TABLE t(rowid TEXT, oid INT);"
                                "INSERT INTO t(_rowid_, rowid, oid) VALUES(10, 'b', 2), (20, 'a', 1);");
  ASSERT_FALSE(db.empty());
  auto s = OpenOk(db, "t");
  ASSERT_TRUE(s);
  ASSERT_EQ(s->RowCount(), 2);
  EXPECT_EQ(Cell(*s, 0, 0), u"b");
  EXPECT_EQ(Cell(*s, 1, 1), u"1");
  std::vector<std::int32_t> order;
  ASSERT_TRUE(s->Sort(0, true, order));
  // Sort gives row numbers, not rowids: 'a' is in row 1 and 'b' in row 0.
  EXPECT_EQ(order, (std::vector<std::int32_t>{1, 0}));
}

// The database's order: NULL, numbers by value, texts, blobs; ties in rowid
// order both ways; the same with and without an index on the column.
TEST(SqliteSource, SortIsTheDatabasesOrder) {
  for (const bool indexed : {false, true}) {
    const std::string db = MakeDb(indexed ? "sort-index.sqlite" : "sort.sqlite",
                                  std::string("CREATE TABLE t(v, w TEXT COLLATE NOCASE);") +
                                      (indexed ? "CREATE INDEX tv ON t(v); CREATE INDEX tw ON t(w);" : "") +
                                      "INSERT INTO t VALUES('b', 'b'), (10, 'B'), (9, 'a'), (NULL, 'A'),"
                                      " ('a', 'c'), (9, 'C'), (X'00', 'b'), (2.5, NULL);");
    ASSERT_FALSE(db.empty());
    auto s = OpenOk(db, "t");
    ASSERT_TRUE(s);
    std::vector<std::int32_t> order;
    ASSERT_TRUE(s->Sort(0, true, order));
    EXPECT_EQ(order, (std::vector<std::int32_t>{3, 7, 2, 5, 1, 4, 0, 6})) << indexed;
    ASSERT_TRUE(s->Sort(0, false, order));
    // Not the ascending list reversed: the two 9s, rows 2 and 5, stay in that order. Merely
    // walking an index backwards would give 5 before 2.
    EXPECT_EQ(order, (std::vector<std::int32_t>{6, 0, 4, 1, 2, 5, 7, 3})) << indexed;
    // The column's own collation.
    ASSERT_TRUE(s->Sort(1, true, order));
    // NOCASE makes 'a' and 'A' equal, so rows 2 and 3 tie and fall back to rowid order, as do 0,
    // 1, 6 and 4, 5.
    EXPECT_EQ(order, (std::vector<std::int32_t>{7, 2, 3, 0, 1, 6, 4, 5})) << indexed;
    EXPECT_FALSE(s->Sort(2, true, order));
    // The source's rows are not renumbered.
    EXPECT_EQ(Cell(*s, 0, 0), u"b");
  }
}

// The list's own comparisons, as FindString makes them.
RowSource::CellMatch ListMatch(const std::u16string& text, bool whole, bool text_compare) {
  // The lambdas capture the text by value, so the matcher stays valid after the argument is gone.
  if (!text_compare) {
    if (whole) return [text](std::u16string_view s) { return s == text; };
    return [text](std::u16string_view s) { return s.find(text) != std::u16string_view::npos; };
  }
  auto m = std::make_shared<platform::NoCaseMatcher>(text);
  if (whole) return [m](std::u16string_view s) { return m->Equal(s); };
  return [m](std::u16string_view s) { return m->Contains(s); };
}

// Every find, from every row, in every mode, gives what a walk over the
// cells with the list's comparison gives: the database's narrowing never
// leaves out a row the list would find (case folding beyond ASCII, LIKE's
// own characters, numbers, NULL, blobs).
TEST(SqliteSource, FindAnswersAsTheListsFind) {
  const std::string db = MakeDb("find.sqlite",
                                "CREATE TABLE t(a TEXT, b);"
                                "INSERT INTO t VALUES('Straße', 12), ('STRASSE', 1.5), ('ſtop', NULL), ('stop', 'x'),"
                                " ('\u212Aelvin', 'kelvin'), ('İstanbul', 'istanbul'), ('50%_off', '50%'),"
                                " ('a\\b', 'A\\B'), ('', 120), ('ﬁne', 'fine'), ('Ǆ', 'ǆ'), (NULL, ''),"
                                " ('100', 100), (X'6869', 'hi'), ('STOP', '5_0');");
  ASSERT_FALSE(db.empty());
  auto s = OpenOk(db, "t");
  ASSERT_TRUE(s);
  const std::int32_t rows = s->RowCount();
  ASSERT_EQ(rows, 15);
  // The needles mix LIKE's wildcards, letters whose case folding leaves ASCII, numbers stored as
  // numbers, and a lone surrogate, which has no valid UTF-8 form.
  const std::u16string needles[] = {u"stop", u"STOP", u"s", u"ss", u"strasse", u"kelvin", u"K", u"i", u"istanbul",
                                    u"50%", u"%", u"_", u"5_0", u"a\\b", u"\\", u"fi", u"fine", u"ǆ", u"Ǆ", u"12",
                                    u"1.5", u"100", u"0", u"hi", u"", u"x", std::u16string(1, char16_t(0xD800)), u"\uFFFD"};
  int found_some = 0;
  for (const std::u16string& needle : needles) {
    for (const bool whole : {true, false}) {
      for (const bool text_compare : {false, true}) {
        if (needle.empty() && (!whole || text_compare)) continue;  // FindString makes these whole and binary
        const auto match = ListMatch(needle, whole, text_compare);
        // -1 searches both columns; a row then matches if either cell does.
        for (const std::int32_t col : {-1, 0, 1}) {
          // Runs up to and including `rows`, so a start just past the last row is tried too and
          // must miss.
          for (std::int32_t from = 0; from <= rows; from += 1) {
            std::int32_t want = -1;
            // The reference answer is the first matching row at or after `from`. For "x", whole
            // and binary in column 1, that is row 3 for starts 0 to 3 and -1 from 4 on.
            for (std::int32_t r = from; r < rows && want < 0; ++r) {
              for (std::int32_t c = col < 0 ? 0 : col; c <= (col < 0 ? 1 : col); ++c)
                if (match(Cell(*s, r, c))) {
                  want = r;
                  break;
                }
            }
            // Neither a row nor the -1 of a miss, so a Find that returns true without setting its
            // result fails the comparison.
            std::int32_t got = -2;
            ASSERT_TRUE(s->Find(from, col, needle, whole, text_compare, match, got));
            // The needle's index comes from its address, which works only because the loop takes
            // it by reference.
            ASSERT_EQ(got, want) << "needle #" << (&needle - needles) << " whole " << whole << " text "
                                 << text_compare << " col " << col << " from " << from;
            found_some += got >= 0;
          }
        }
      }
    }
  }
  EXPECT_GT(found_some, 500);  // the cases find rows, not only miss
  std::int32_t got = 0;
  // False means the source does not answer the question at all; a search without a hit returns
  // true with -1.
  EXPECT_FALSE(s->Find(0, 2, u"", true, false, ListMatch(u"", true, false), got));  // no such column: the list's
  EXPECT_TRUE(s->Find(rows, 0, u"x", true, false, ListMatch(u"x", true, false), got));
  EXPECT_EQ(got, -1);
}

// A table changed by another process: Reload reads it again and tells the list.
TEST(SqliteSource, ReloadReadsTheTableAgain) {
  const std::string db = MakeDb("reload.sqlite", "CREATE TABLE t(a); INSERT INTO t VALUES('one'), ('two');");
  ASSERT_FALSE(db.empty());
  auto s = OpenOk(db, "t");
  ASSERT_TRUE(s);
  struct Counting : RowSource::Listener {
    int resets = 0;
    void RowsInserted(std::int32_t, std::int32_t) override {}
    void RowsRemoved(std::int32_t, std::int32_t) override {}
    void RowsChanged(std::int32_t, std::int32_t) override {}
    void RowsReset() override { ++resets; }
  } listener;
  s->SetListener(&listener);
  // Read before the change, so that a page of old cells kept by the source would be noticed after
  // Reload.
  EXPECT_EQ(Cell(*s, 1, 0), u"two");
  std::FILE* shell = popen(("sqlite3 '" + db + "'").c_str(), "w");
  ASSERT_TRUE(shell);
  std::fputs("UPDATE t SET a = 'TWO' WHERE a = 'two'; INSERT INTO t VALUES('three');", shell);
  // pclose waits for the shell to exit, so its writes are finished before Reload. They have to
  // succeed while the source still has the database open.
  ASSERT_EQ(pclose(shell), 0);
  std::string why;
  ASSERT_TRUE(s->Reload(&why)) << why;
  // One reset stands for both the changed and the added row; the other notifications are ignored
  // by this listener.
  EXPECT_EQ(listener.resets, 1);
  ASSERT_EQ(s->RowCount(), 3);
  EXPECT_EQ(Cell(*s, 1, 0), u"TWO");
  EXPECT_EQ(Cell(*s, 2, 0), u"three");
}

}  // namespace
}  // namespace gm::test
