/// @file
/// Rows of an SQLite table shown where they lie: a gm::RowSource that reads
/// the table a page at a time (Gridmantle::SetRowSource). Its own small
/// library, Gridmantle::sqlite; the control itself knows nothing of SQLite.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gridmantle/row_source.h"

namespace gm::sqlite {

/// One table (with a rowid) of an SQLite database, opened read-only.
///
/// Rows are the table's rows in rowid order; pages of them are read as the
/// list asks, through a small cache, and the table is never read whole into
/// memory (a table whose rowids have gaps keeps one 8-byte rowid per row).
///
/// A cell's text is the value as SQLite converts it to text, which is what
/// `sqlite3 -csv` prints: an integer in decimal, a real as SQLite writes it
/// (`1.0`, `0.1`, `1.0e+20`), a text as it is, NULL as the empty text and a
/// blob's bytes read as UTF-8 (a byte that is not, as U+FFFD).
///
/// Sort: the database's ORDER BY on the column (its declared collation;
/// NULL first, then numbers by value, then texts, then blobs), ties in
/// rowid order both ways, through the column's index where it has one.
/// Find: through the database, as the list's own find would answer it
/// (see Find()).
///
/// The source is read-only: the list's EditItem, EditItemCol, InsertItem
/// and RemoveItem return kFalse on it. A database changed by another
/// process while it is shown is not followed: call Reload(), which tells
/// the list to read everything again.
class SqliteSource : public RowSource {
 public:
  /// Opens a table of a database file read-only.
  /// @param path the database file (UTF-8)
  /// @param table the table's name (UTF-8), as the schema spells it or in another case
  /// @param why set to a one-line reason when the open fails
  /// @return the source, or nullptr (no such file, not a database, no such
  ///   table, a view or a table without rowid, more than 2^31 - 1 rows)
  static std::unique_ptr<SqliteSource> Open(const std::string& path, const std::string& table, std::string* why);
  /// The tables of a database file, for a message that names them.
  /// @param path the database file (UTF-8)
  /// @param names set to the tables' names in the schema's order
  /// @param why set to a one-line reason on failure
  /// @return whether the file could be read as a database
  static bool Tables(const std::string& path, std::vector<std::string>* names, std::string* why);
  ~SqliteSource() override;
  SqliteSource(const SqliteSource&) = delete;             ///< not copyable
  SqliteSource& operator=(const SqliteSource&) = delete;  ///< not copyable

  /// @return the table's column names, in the table's order (UTF-16)
  const std::vector<std::u16string>& ColumnNames() const;
  /// @return the table's name as the schema spells it (UTF-8)
  const std::string& TableName() const;

  std::int32_t RowCount() override;
  void CellText(std::int32_t row, std::int32_t col, std::u16string& out) override;
  /// ORDER BY the column; false (the list sorts) for a column the table does not have.
  /// @param col the column
  /// @param ascending the direction
  /// @param order set to every row in the sorted order
  /// @return whether the database sorted
  bool Sort(std::int32_t col, bool ascending, std::vector<std::int32_t>& order) override;
  /// Through the database: a query narrows the rows to those that can
  /// match (`=` and `instr` for the binary comparison, LIKE for ASCII
  /// needles under the text comparison, every row with a non-ASCII text
  /// besides, since SQLite folds case for ASCII only), and `match`, the
  /// list's own comparison, decides on each of them; so the answer is
  /// always the list's.
  /// @param from the first row to look at
  /// @param col the column, or -1 for any
  /// @param text what to look for
  /// @param whole true: the whole cell; false: contained in it
  /// @param text_compare true: text comparison (case folded); false: binary
  /// @param match the list's comparison of one cell's text
  /// @param found the first row found, or -1
  /// @return true; false (the list then finds by itself) for a column the
  ///   table does not have or when the database fails
  bool Find(std::int32_t from, std::int32_t col, const std::u16string& text, bool whole, bool text_compare,
            const CellMatch& match, std::int32_t& found) override;

  /// Reads the table's rows again (another process changed it) and tells the
  /// list (RowsReset).
  /// @param why set to a one-line reason when the table cannot be read any more
  /// @return whether the table was read
  bool Reload(std::string* why);
  /// @return how many pages of rows were read from the database so far (for tests of the cache)
  std::int64_t PagesRead() const;

 private:
  struct Impl;
  explicit SqliteSource(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace gm::sqlite
